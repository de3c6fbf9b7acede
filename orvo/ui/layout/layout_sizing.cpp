/*
 * Works out how wide and tall an element wants to be before boxes are placed. Width questions
 * enter through fitWidth, autoMinWidth or intrinsic and end in contentWidth, which measures leaves
 * directly and flex boxes through intrinsic of their children. Heights need a width first:
 * heightAt clamps what naturalHeight finds, and contentHeight runs a non-final box layout for
 * boxes with children. Answers are kept in the element's measuredCache, with intrOK marking which
 * intrinsic widths are valid.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "orvo/internal/text/layout.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/layout/layout_extras.h"

namespace orvo::ui {
namespace {

// A base that is not finite or is negative is indefinite (-1).
float definite(float base) { return std::isfinite(base) && base >= 0 ? base : -1; }

// Scales the picture to the inner width: 200 x 100 at width 50 is 25 high. An intrinsic width that
// is not positive gives 0, which also avoids dividing by zero.
float imageAspectHeight(node& e, float innerW) {
  engine& rt = *e.c->rt;
  if (!rt.hooks.intrinsicSize) return 0;
  auto [iw, ih] = rt.hooks.intrinsicSize(e);
  if (!(iw > 0)) return 0;
  return innerW * ih / iw;
}

float iconWidth(node& e) {
  engine& rt = *e.c->rt;
  if (!rt.hooks.intrinsicSize) return 0;
  return rt.hooks.intrinsicSize(e).first;
}

// The intrinsic width of a flex container's content.
float flexIntrinsic(node& e, bool max) {
  float sum = 0;
  float widest = 0;
  int count = 0;
  for (node* c = e.first; c != nullptr; c = c->next) {
    // A toolbar's overflow button shows only when the toolbar is too narrow.
    if (isAbsolute(*c) || c->hidden || (e.rare().overflow != nullptr && c == e.last)) continue;
    float v = intrinsic(*c, max);
    // A points basis bounds the contribution. With basis 80 and an automatic minimum of 30,
    // content of 120 counts as 80 if the child cannot grow, and content of 50 is raised to 80 if
    // it cannot shrink.
    if (e.row && c->basis.u == kPoints) {
      float b = clampW(*c, c->basis.v, Auto);
      if (c->grow == 0) v = std::max(std::min(v, b), autoMinWidth(*c));
      if (c->shrink == 0) v = std::max(v, b);
    }
    v += marginX(*c);
    sum += v;
    widest = std::max(widest, v);
    count++;
  }
  // Scrolled content may overflow, so it sets no minimum; measureIntrinsic still adds padding and
  // border.
  if (!max && scrolls(e)) return 0;
  // At its minimum a wrapping row can break after each child, so the widest child decides, as in a
  // column.
  bool summed = e.row && (max || !e.wrap);
  if (!summed) return widest;
  if (count >= 2) sum += e.gapX * static_cast<float>(count - 1);
  return sum;
}

float measureIntrinsic(node& e, bool max) {
  if (e.kind != Kind::kBox) {
    // A leaf's own padding and border are part of its width as much as a
    // box's: without them a padded label is laid out narrower than its text
    // and wraps.
    auto [maxW, minW] = leafWidths(e);
    return (max ? maxW : minW) + padBorderX(e);
  }
  float content = 0;
  if (e.grid) {
    content = !max && scrolls(e) ? 0 : gridIntrinsic(e, max);
  } else {
    content = flexIntrinsic(e, max);
  }
  return content + padBorderX(e);
}

}  // namespace

// Returns the offset before the first item and the extra space between neighbours. With 30 free
// and 3 items, space-between gives 0 and 15, space-around 5 and 10, space-evenly 7.5 and 7.5. A
// negative free is not clamped, so centring then starts before the edge.
spread distribute(Align a, float free, size_t count) {
  auto n = static_cast<float>(count);
  switch (a) {
    case kAlignCenter:
      return {free / 2, 0};
    case kAlignEnd:
      return {free, 0};
    case kAlignSpaceBetween:
      return {0, count > 1 ? free / (n - 1) : 0};
    case kAlignSpaceAround:
      return count > 0 ? spread{free / n / 2, free / n} : spread{};
    case kAlignSpaceEvenly:
      return {free / (n + 1), free / (n + 1)};
    default:
      return {};
  }
}

// True for positive infinity alone, since every finite float lies below double's maximum. Such a
// margin must be left out of sums, or they become infinite.
bool isAutoMargin(float m) { return static_cast<double>(m) > std::numeric_limits<double>::max(); }

float padBorderX(const node& e) { return e.pad[1] + e.pad[3] + e.border[1] + e.border[3]; }
float padBorderY(const node& e) { return e.pad[0] + e.pad[2] + e.border[0] + e.border[2]; }

float marginX(const node& e) {
  float sum = 0;
  if (!isAutoMargin(e.margin[1])) sum += e.margin[1];
  if (!isAutoMargin(e.margin[3])) sum += e.margin[3];
  return sum;
}

float marginY(const node& e) {
  float sum = 0;
  if (!isAutoMargin(e.margin[0])) sum += e.margin[0];
  if (!isAutoMargin(e.margin[2])) sum += e.margin[2];
  return sum;
}

bool scrolls(const node& e) { return (e.flags & (kFlagScrollX | kFlagScrollY)) != 0; }
bool isRTL(const node& e) { return (e.dir & kDirRTL) != 0; }
bool isAbsolute(const node& e) { return (e.flags & kFlagAbsolute) != 0; }

// A percentage of an indefinite base counts as unset, not as 0; a base of 0 is definite and gives
// 0.
std::optional<float> resolveLength(const length& l, float base) {
  if (l.u == kPoints) return l.v;
  if (l.u != kPercent) return std::nullopt;
  base = definite(base);
  if (base < 0) return std::nullopt;
  return base * (l.v / 100);
}

// The order settles conflicts, with the later rule winning: width 250 with maximum 200 and minimum
// 300 becomes 200, then 300. Padding and border are the last floor.
float clampW(const node& e, float w, float base) {
  base = definite(base);
  float bound = 0;
  const nodeExtra& sizes = e.extra();
  if (resolveBound(sizes.maxW, base, /*isMin=*/false, &bound)) w = std::min(w, bound);
  if (resolveBound(sizes.minW, base, /*isMin=*/true, &bound)) w = std::max(w, bound);
  return std::max(w, padBorderX(e));
}

float clampH(const node& e, float h, float base) {
  base = definite(base);
  float bound = 0;
  const nodeExtra& sizes = e.extra();
  if (resolveBound(sizes.maxH, base, /*isMin=*/false, &bound)) h = std::min(h, bound);
  if (resolveBound(sizes.minH, base, /*isMin=*/true, &bound)) h = std::max(h, bound);
  return std::max(h, padBorderY(e));
}

// Opposite insets do not add up: left beats right unless the element is right-to-left and both
// resolve, and top beats bottom. A percentage without a definite base counts as absent, so the
// opposite side can take over.
std::pair<float, float> relative(const node& e, float w, float h) {
  if (e.sticky && !isAbsolute(e)) return {0, 0};
  const std::array<length, 4>& in = e.extra().inset;  // top, right, bottom, left
  std::optional<float> top = resolveLength(in[0], h);
  std::optional<float> right = resolveLength(in[1], w);
  std::optional<float> bottom = resolveLength(in[2], h);
  std::optional<float> left = resolveLength(in[3], w);
  float dx = 0;
  if (left && !(isRTL(e) && right)) {
    dx = *left;
  } else if (right) {
    dx = -*right;
  }
  float dy = 0;
  if (top) {
    dy = *top;
  } else if (bottom) {
    dy = -*bottom;
  }
  return {dx, dy};
}

// Returns (maximum, minimum) without padding and border, which measureIntrinsic adds. The minimum
// of 0 lets pictures and inputs shrink, while an icon keeps its width.
std::pair<float, float> leafWidths(node& e) {
  switch (e.kind) {
    case Kind::kText: {
      if (e.text.empty()) return {0, 0};
      if (const measuredCache& m = measuredOf(e); m.leafOK) return {m.leaf[0], m.leaf[1]};
      auto [maxW, minW] = textWidths(e);
      measuredCache& m = measuredToWrite(e);
      m.leaf = {maxW, minW};
      m.leafOK = true;
      return {maxW, minW};
    }
    case Kind::kImage: {
      engine& rt = *e.c->rt;
      float w = rt.hooks.intrinsicSize ? rt.hooks.intrinsicSize(e).first : 0;
      return {w, 0};
    }
    case Kind::kTextInput:
      return {200, 0};
    case Kind::kIcon: {
      float w = iconWidth(e);
      return {w, w};
    }
    case Kind::kBox:
      break;
  }
  return {0, 0};
}

// The cached width includes padding and border. Bit 0x1 of intrOK vouches for the maximum in
// intr[0] and bit 0x2 for the minimum in intr[1], so either can be valid alone.
float contentWidth(node& e, bool max) {
  int index = max ? 0 : 1;
  uint8_t bit = static_cast<uint8_t>(1 << index);
  if ((e.intrOK & bit) != 0) return measuredOf(e).intr[index];
  // Both steps run on a cache miss, ahead of the measurement; placed after it, they would leave a
  // width in the cache that was taken before they ran.
  if (e.rare().colFit != nullptr) e.rare().colFit->apply();
  if (e.rare().form != nullptr) alignLabels(*e.rare().form);
  float v = measureIntrinsic(e, max);
  measuredToWrite(e).intr[index] = v;
  e.intrOK |= bit;
  return v;
}

float intrinsic(node& e, bool max) {
  if (e.width.u == kPoints) return clampW(e, e.width.v, Auto);
  return clampW(e, contentWidth(e, max), Auto);
}

// A minimum in points replaces the content-based one. Elements that scroll on either axis or clip
// horizontally may shrink to their padding and border.
float autoMinWidth(node& e) {
  float pb = padBorderX(e);
  if (const bound& least = e.extra().minW; (least.set & 0x1) != 0) return std::max(least.px, pb);
  if (scrolls(e) || (e.flags & kFlagClipX) != 0) return pb;
  float v = intrinsic(e, /*max=*/false);
  if (e.width.u == kPoints) v = std::min(v, e.width.v);
  return std::max(v, pb);
}

// A resolved width comes first, then aspect ratio times a points height, then the maximum content
// width if space is unlimited. Otherwise it shrinks to fit: with maximum 300 and minimum 80, 200
// available gives 200, 50 gives 80 and 400 gives 300.
float fitWidth(node& e, float available, float base) {
  if (std::optional<float> w = resolveLength(e.width, base)) return clampW(e, *w, base);
  if (e.aspect > 0 && e.height.u == kPoints) return clampW(e, e.aspect * e.height.v, base);
  if (!std::isfinite(available)) return clampW(e, intrinsic(e, /*max=*/true), base);
  float shrunk =
      std::min(intrinsic(e, /*max=*/true), std::max(available, intrinsic(e, /*max=*/false)));
  return clampW(e, shrunk, base);
}

float heightAt(node& e, float width, float base) {
  return clampH(e, naturalHeight(e, width, base), base);
}

// Left unclamped because percentage bounds depend on base, which is not part of the cache key;
// heightAt clamps afterwards.
float naturalHeight(node& e, float width, float base) {
  if (std::optional<float> h = resolveLength(e.height, base)) return *h;
  if (e.aspect > 0) return width / e.aspect;
  const measuredCache& kept = measuredOf(e);
  for (int i = 0; i < kept.nmeasure; i++) {
    if (kept.measures[i].availW == width) return kept.measures[i].h;
  }
  float h = contentHeight(e, width - padBorderX(e)) + padBorderY(e);
  measuredCache& m = measuredToWrite(e);
  // Once the slots are full nothing is evicted, and further widths are measured again on each
  // call.
  if (m.nmeasure < static_cast<int>(m.measures.size())) m.measures[m.nmeasure++] = {width, h};
  return h;
}

float contentHeight(node& e, float innerW) {
  switch (e.kind) {
    case Kind::kText: {
      // Padding can use up the whole width, so text is laid out at no less than 1.
      std::shared_ptr<const text::Layout> l = textLayout(e, std::max(innerW, 1.0f));
      return l != nullptr ? l->Height : 0;
    }
    case Kind::kImage:
    case Kind::kIcon:
      return imageAspectHeight(e, innerW);
    case Kind::kTextInput: {
      engine& rt = *e.c->rt;
      return rt.hooks.inputHeight ? rt.hooks.inputHeight(e, innerW) : 0;
    }
    case Kind::kBox:
      break;
  }
  if (e.first == nullptr) return 0;
  return boxLayout(e, /*final=*/false, innerW, Auto).second;
}

// Walks towards the root, and the nearest setter of each property wins. If the element sets size
// (0x2) and its parent size and colour (0x12), the parent adds just 0x10. The walk ends early once
// all 21 bits are taken.
textStyle resolvedText(const node& e) {
  constexpr uint32_t kAll = 0x1FFFFF;
  textStyle out;
  for (const node* n = &e; n != nullptr && out.set != kAll; n = n->parent) {
    const textBase& s = n->ts;
    uint32_t take = s.set & ~out.set;
    if (take == 0) continue;
    if ((take & 0x1) != 0) out.family = s.family;
    if ((take & 0x2) != 0) out.size = s.size;
    if ((take & 0x4) != 0) out.weight = s.weight;
    if ((take & 0x8) != 0) out.italic = s.italic;
    if ((take & 0x10) != 0) out.color = s.color;
    if ((take & 0x20) != 0) {
      out.lineHeight = s.lineHeight;
      out.fixedLine = s.fixedLine;
    }
    if ((take & 0x40) != 0) out.align = s.align;
    if ((take & 0x200) != 0) out.spacing = s.spacing;
    if ((take & 0x400) != 0) out.features = s.features;
    if ((take & 0x8000) != 0) out.lang = s.lang;
    if ((take & 0x80000) != 0) out.tabSize = s.tabSize;
    out.set |= take;
    if ((take & kTextDecorBits) == 0) continue;
    // Whoever set one of these wrote its rare block.
    const textDecor& d = n->rare().decor;
    if ((take & 0x80) != 0) {
      out.underline = d.underline;
      out.wavy = d.wavy;
      out.dotted = d.dotted;
      out.solid = d.solid;
    }
    if ((take & 0x100) != 0) out.strike = d.strike;
    if ((take & 0x800) != 0) out.decoColor = d.decoColor;
    if ((take & 0x1000) != 0) out.decoThick = d.decoThick;
    if ((take & 0x2000) != 0) out.background = d.background;
    if ((take & 0x4000) != 0) out.selection = d.selection;
    if ((take & 0x10000) != 0) {
      out.decoOffset = d.decoOffset;
      out.decoOffsetSet = true;  // an explicit 0 puts the line on the baseline
    }
    if ((take & 0x20000) != 0) out.caret = d.caret;
    if ((take & 0x40000) != 0) {
      out.strokeWidth = d.strokeWidth;
      out.strokeColor = d.strokeColor;
    }
    if ((take & 0x100000) != 0) out.shadow = d.shadow;
  }
  return out;
}

}  // namespace orvo::ui
