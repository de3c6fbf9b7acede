// Flex layout: one main axis (a row or a column), optionally wrapping into
// lines, with grow, shrink and basis per child, auto margins, justification,
// cross-axis alignment with stretching and baselines, line distribution,
// reversal and right-to-left mirroring. Nothing here rounds: snapping to
// device pixels happens when painting.
//
// The item and line records live in the engine's scratch lists, which nested
// layouts (of the children) grow behind this call's records; so a record is
// always reached by index again after any call that may lay out a child.

#include <algorithm>
#include <cmath>

#include "orvo/internal/text/layout.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"

namespace orvo::ui {
namespace {

// Truncates the scratch back to its lengths at entry on every return.
class scratchScope {
 public:
  // The lengths at entry are also the indices of this call's first item and line; records below
  // them belong to enclosing layouts.
  explicit scratchScope(flexScratch& s) : s_(s), items_(s.items.size()), lines_(s.lines.size()) {}
  ~scratchScope() {
    s_.items.resize(items_);
    s_.lines.resize(lines_);
  }
  scratchScope(const scratchScope&) = delete;
  scratchScope& operator=(const scratchScope&) = delete;

  size_t items() const { return items_; }
  size_t lines() const { return lines_; }

 private:
  flexScratch& s_;
  size_t items_;
  size_t lines_;
};

Align effective(Align self, Align containerAlign) {
  return self == kAlignUnset ? containerAlign : self;
}

// The bound of an axis, when it resolves.
std::optional<float> boundOf(const bound& b, float base, bool isMin) {
  float v = 0;
  if (!resolveBound(b, std::isfinite(base) && base >= 0 ? base : -1, isMin, &v))
    return std::nullopt;
  return v;
}

// Shares space among the items in rounds: each splits what is left by factor, clamps, and freezes
// items whose clamp went the way of the total violation. With space 300, two bases of 100, equal
// grow and a maximum of 120 on the first, round one offers 150 each and freezes the first at 120;
// round two gives the second 100 + 80 = 180.
void resolveFlexible(flexScratch& s, size_t from, size_t to, bool grow, float space) {
  for (size_t i = from; i < to; i++) {
    flexItem& it = s.items[i];
    it.frozen = false;
    // Shrinking is weighted by the base without padding and border, so large items give up more:
    // unpadded bases of 200 and 100 with shrink 1 in a space of 240 lose 40 and 20.
    it.factor = grow ? it.e->grow : it.e->shrink * std::max(it.base - it.pad, 0.0f);
    // An item already capped below its base cannot grow, and one already raised above it cannot
    // shrink; both keep hyp and take no part.
    bool clampedAway = grow ? it.hyp < it.base : it.base < it.hyp;
    if (it.factor == 0 || clampedAway) {
      it.main = it.hyp;
      it.frozen = true;
    }
  }
  // A round that does not return freezes at least one item, so one round per item is enough.
  for (size_t round = from; round < to; round++) {
    float used = 0;
    float factors = 0;
    for (size_t i = from; i < to; i++) {
      const flexItem& it = s.items[i];
      used += (it.frozen ? it.main : it.base) + it.marginMain;
      if (!it.frozen) factors += it.factor;
    }
    if (factors == 0) return;
    // Factors are ratios: factors adding up to less than 1 still share all
    // of the free space.
    float free = space - used;
    float violations = 0;
    for (size_t i = from; i < to; i++) {
      flexItem& it = s.items[i];
      if (it.frozen) continue;
      float unclamped = it.base + it.factor * free / factors;
      float clamped = std::max(it.minMain, std::min(unclamped, it.maxMain));
      it.main = clamped;
      it.violation = clamped - unclamped;
      violations += it.violation;
    }
    if (violations == 0) return;
    for (size_t i = from; i < to; i++) {
      flexItem& it = s.items[i];
      if (it.frozen) continue;
      // A positive sum means the minimums added more than the maximums took away, so only items
      // held up by a minimum are frozen; the rest get a new share next round.
      if ((violations > 0 && it.violation > 0) || (violations < 0 && it.violation < 0))
        it.frozen = true;
    }
  }
}

}  // namespace

// Tells whether alignment and margins let the child stretch along axis 0 (horizontal) or 1
// (vertical). It does not look at a set width or height; crossOf and flexLayout test that
// themselves.
bool stretches(const node& child, Align containerAlign, int axis) {
  if (effective(child.self, containerAlign) != kAlignStretch || child.kind == Kind::kIcon)
    return false;
  if (axis == 0) return !isAutoMargin(child.margin[1]) && !isAutoMargin(child.margin[3]);
  return !isAutoMargin(child.margin[0]) && !isAutoMargin(child.margin[2]);
}

bool byBaseline(const node& child, Align containerAlign, const node& container) {
  if (effective(child.self, containerAlign) != kAlignBaseline || container.wrapReverse)
    return false;
  if (container.row || container.grid)
    return !isAutoMargin(child.margin[0]) && !isAutoMargin(child.margin[2]);
  return !isAutoMargin(child.margin[1]) && !isAutoMargin(child.margin[3]);
}

// Width of a child in a column: its own if it resolves, the full width if it stretches, else a
// fitted one. In a wrapping column the line's width is not known yet, so a stretching child is
// fitted here and resized in step 7.
float crossOf(node& child, Align containerAlign, bool wraps, float w) {
  if (std::optional<float> width = resolveLength(child.width, w)) return clampW(child, *width, w);
  if (stretches(child, containerAlign, 0) && isLimited(w) && !wraps)
    return clampW(child, w - marginX(child), w);
  return fitWidth(child, w - marginX(child), w);
}

// Distance from the top of e to its baseline, or nothing if it has none. For boxes it reads the
// children's y and h, so e has to be laid out first.
std::optional<float> boxBaseline(node& e) {
  switch (e.kind) {
    case Kind::kText:
      if (e.tl == nullptr || e.tl->Lines.empty()) return std::nullopt;
      return e.border[0] + e.pad[0] + e.tl->Lines.front().Baseline;
    case Kind::kImage:
    case Kind::kIcon:
      return std::nullopt;
    case Kind::kTextInput: {
      engine& rt = *e.c->rt;
      if (!rt.hooks.inputBaseline) return std::nullopt;
      return rt.hooks.inputBaseline(e);
    }
    case Kind::kBox:
      break;
  }
  Align a = e.align == kAlignUnset ? kAlignStretch : e.align;
  node* chosen = nullptr;
  for (node* c = e.first; c != nullptr; c = c->next) {
    if (isAbsolute(*c) || c->hidden) continue;
    if (chosen == nullptr) chosen = c;
    // In a row the first baseline-aligned child beats an earlier one; otherwise the first child in
    // flow decides.
    if (e.row && !e.grid && byBaseline(*c, a, e)) {
      chosen = c;
      break;
    }
  }
  if (chosen == nullptr) return std::nullopt;
  std::optional<float> own = boxBaseline(*chosen);
  return own.value_or(chosen->h) + chosen->y;
}

// Lays out e's children in a content box of w by h and returns the content's width and height,
// without e's padding or border. When final is false it stops before placement, though a row still
// lays out its baseline-aligned children in step 4.
std::pair<float, float> flexLayout(node& e, bool final, float w, float h) {
  engine& rt = *e.c->rt;
  flexScratch& s = rt.flex;
  scratchScope scope(s);
  const size_t first = scope.items();
  const size_t firstLine = scope.lines();
  const bool row = e.row;
  const float M = row ? w : h;
  const float C = row ? h : w;
  const float mainGap = row ? e.gapX : e.gapY;
  const float crossGap = row ? e.gapY : e.gapX;
  const Align A = e.align == kAlignUnset ? kAlignStretch : e.align;
  const bool rtl = isRTL(e);
  bool baselines = A == kAlignBaseline;

  // 1. Items.
  for (node* c = e.first; c != nullptr; c = c->next) {
    if (isAbsolute(*c) || c->hidden) continue;
    if (c->self == kAlignBaseline) baselines = true;
    // The item stays a local until its sizes are known, because measuring a child can run a nested
    // layout that pushes to and truncates the same list.
    flexItem it;
    it.e = c;
    it.marginMain = row ? marginX(*c) : marginY(*c);
    it.marginCr = row ? marginY(*c) : marginX(*c);
    if (std::optional<float> b = resolveLength(c->basis, M)) {
      it.base = *b;
    } else if (row) {
      std::optional<float> width = resolveLength(c->width, w);
      it.base = width ? *width : contentWidth(*c, /*max=*/true);
    } else {
      std::optional<float> height = resolveLength(c->height, h);
      it.base = height ? *height : naturalHeight(*c, crossOf(*c, A, e.wrap, w), h);
    }
    const nodeExtra& sizes = c->extra();
    it.maxMain =
        boundOf(row ? sizes.maxW : sizes.maxH, row ? w : h, /*isMin=*/false).value_or(Auto);
    // A given minimum wins. Scrolling or clipped children, and growing ones in a column, may
    // shrink down to padding and border; others stop at their content, or at a smaller declared
    // size: content 80 with width 50 gives 50.
    if (std::optional<float> m =
            boundOf(row ? sizes.minW : sizes.minH, row ? w : h, /*isMin=*/true)) {
      it.minMain = *m;
    } else if (scrolls(*c) || (c->flags & (row ? kFlagClipX : kFlagClipY)) != 0 ||
               (!row && c->grow != 0)) {
      it.minMain = 0;
    } else if (row) {
      it.minMain = std::min(intrinsic(*c, /*max=*/false), it.maxMain);
      if (std::optional<float> width = resolveLength(c->width, w))
        it.minMain = std::min(it.minMain, *width);
    } else {
      it.minMain = std::min(heightAt(*c, crossOf(*c, A, e.wrap, w), Auto), it.maxMain);
      if (std::optional<float> height = resolveLength(c->height, h))
        it.minMain = std::min(it.minMain, *height);
    }
    it.pad = row ? padBorderX(*c) : padBorderY(*c);
    it.base = std::max(it.base, it.pad);
    it.minMain = std::max(it.minMain, it.pad);
    it.maxMain = std::max(it.maxMain, it.pad);
    // The minimum is applied last, so it wins over a smaller maximum: minimum 120 and maximum 100
    // give 120.
    it.hyp = std::max(it.minMain, std::min(it.base, it.maxMain));
    s.items.push_back(it);
  }
  const size_t last = s.items.size();

  // 2. Lines.
  if (last > first) {
    flexLine line{first, first};
    float L = 0;
    for (size_t i = first; i < last; i++) {
      const flexItem& it = s.items[i];
      float outer = it.hyp + it.marginMain;
      // The first item of a line never breaks, so an oversized one leaves no empty line behind.
      // With M 100, a gap of 10 and items of 40, two make 90 and the third would reach 140, so it
      // wraps.
      bool breaks = e.wrap && isLimited(M) && i > line.start && M < L + mainGap + outer;
      if (breaks) {
        line.end = i;
        s.lines.push_back(line);
        line = flexLine{i, i};
        L = 0;
      }
      L += (i > line.start ? mainGap : 0) + outer;
    }
    line.end = last;
    s.lines.push_back(line);
  }
  const size_t lastLine = s.lines.size();

  // 3. Main sizes.
  float longest = 0;
  for (size_t l = firstLine; l < lastLine; l++) {
    flexLine& line = s.lines[l];
    float gaps = static_cast<float>(line.end - line.start - 1) * mainGap;
    float outer = 0;
    for (size_t i = line.start; i < line.end; i++) {
      s.items[i].main = s.items[i].hyp;
      outer += s.items[i].hyp + s.items[i].marginMain;
    }
    if (isLimited(M)) {
      // Gaps cannot flex, so they come off first; whether the hyp sizes fall short of the rest
      // decides between growing and shrinking.
      resolveFlexible(s, line.start, line.end, outer < M - gaps, M - gaps);
      outer = 0;
      for (size_t i = line.start; i < line.end; i++)
        outer += s.items[i].main + s.items[i].marginMain;
    }
    line.main = gaps + outer;
    longest = std::max(longest, line.main);
  }

  // 4. Cross sizes and baselines.
  for (size_t l = firstLine; l < lastLine; l++) {
    for (size_t i = s.lines[l].start; i < s.lines[l].end; i++) {
      node& c = *s.items[i].e;
      float cross = 0;
      if (row) {
        cross = heightAt(c, s.items[i].main, h);
      } else {
        cross = crossOf(c, A, e.wrap, w);
      }
      s.items[i].cross = cross;
      s.lines[l].cross = std::max(s.lines[l].cross, cross + s.items[i].marginCr);
    }
    if (!baselines) continue;
    float ascent = 0;
    float descent = 0;
    bool any = false;
    for (size_t i = s.lines[l].start; i < s.lines[l].end; i++) {
      node& c = *s.items[i].e;
      if (!byBaseline(c, A, e)) continue;
      float baseline = 0;
      if (row) {
        // boxBaseline reads child positions, so the box is laid out now. Its size is final, since
        // an item aligned by baseline does not stretch in step 7, and laidOut saves placement a
        // second pass.
        layoutBox(c, s.items[i].main, s.items[i].cross);
        s.items[i].laidOut = true;
        float top = isAutoMargin(c.margin[0]) ? 0 : c.margin[0];
        baseline = boxBaseline(c).value_or(s.items[i].cross) + top;
      } else if (rtl) {
        // In a column the left edges line up. Right to left, positions count from the right, so
        // the distance to that edge is the width plus the right margin.
        baseline = s.items[i].cross + (isAutoMargin(c.margin[1]) ? 0 : c.margin[1]);
      } else {
        baseline = isAutoMargin(c.margin[3]) ? 0 : c.margin[3];
      }
      flexItem& it = s.items[i];
      it.baseline = baseline;
      it.byBase = true;
      ascent = std::max(ascent, baseline);
      descent = std::max(descent, it.cross + it.marginCr - baseline);
      any = true;
    }
    if (any) {
      s.lines[l].baseline = ascent;
      // Aligned children can need more than the tallest of them: heights 30 and 30 with baselines
      // 20 and 10 need 20 above and 20 below, so 40.
      s.lines[l].cross = std::max(s.lines[l].cross, ascent + descent);
    }
  }

  // 5. A single line of a non-wrapping container fills a limited cross size.
  const size_t lines = lastLine - firstLine;
  if (lines == 1 && isLimited(C) && !e.wrap) s.lines[firstLine].cross = C;

  // 6. Line distribution.
  float total = 0;
  for (size_t l = firstLine; l < lastLine; l++) total += s.lines[l].cross;
  if (lines > 0) total += crossGap * static_cast<float>(lines - 1);
  spread lineSpread;
  if (e.alignContent != kAlignUnset && isLimited(C) && lines > 0 && e.wrap) {
    float free = C - total;
    if (e.alignContent == kAlignStretch) {
      if (free > 0) {
        for (size_t l = firstLine; l < lastLine; l++)
          s.lines[l].cross += free / static_cast<float>(lines);
        total = C;
      }
    } else if (free < 0) {
      // Overflowing lines spill on both sides (centre) or at the start (end).
      if (e.alignContent == kAlignCenter) lineSpread.start = free / 2;
      if (e.alignContent == kAlignEnd) lineSpread.start = free;
    } else {
      lineSpread = distribute(e.alignContent, free, lines);
    }
  }

  // 7. Stretch.
  for (size_t l = firstLine; l < lastLine; l++) {
    for (size_t i = s.lines[l].start; i < s.lines[l].end; i++) {
      flexItem& it = s.items[i];
      node& c = *it.e;
      // Runs after steps 5 and 6, which settle the line's size. A height that resolves or an
      // aspect ratio keeps a row's child as it is.
      if (!stretches(c, A, row ? 1 : 0)) continue;
      if (row && !resolveLength(c.height, h) && c.aspect == 0) {
        it.cross = clampH(c, s.lines[l].cross - it.marginCr, h);
      } else if (!row && !resolveLength(c.width, w)) {
        it.cross = clampW(c, s.lines[l].cross - it.marginCr, w);
      }
    }
  }

  // 8. Content size.
  std::pair<float, float> content = row ? std::pair{longest, total} : std::pair{total, longest};
  if (!final) return content;

  // 9. Placement.
  const bool mainReversed = (row && rtl) != e.reverse;
  // In a column, right to left flips the cross axis instead of the main one, and wrapReverse flips
  // it back.
  const bool crossReversed = (!row && rtl) != e.wrapReverse;
  const float mainSize = isLimited(M) ? M : longest;
  const float crossSize = isLimited(C) ? C : total;
  const int mainStart = row ? (mainReversed ? 1 : 3) : (mainReversed ? 2 : 0);
  const int mainEnd = (mainStart + 2) % 4;
  const int crossStart = row ? (crossReversed ? 2 : 0) : (crossReversed ? 1 : 3);
  const int crossEnd = (crossStart + 2) % 4;
  const float originX = e.pad[3] + e.border[3];
  const float originY = e.pad[0] + e.border[0];
  float crossCursor = lineSpread.start;
  for (size_t l = firstLine; l < lastLine; l++) {
    const size_t from = s.lines[l].start;
    const size_t to = s.lines[l].end;
    const float lineCross = s.lines[l].cross;
    const float lineBaseline = s.lines[l].baseline;
    // A line that overflows always starts at the main start.
    float free = std::max(mainSize - s.lines[l].main, 0.0f);
    spread itemSpread = distribute(e.justify, free, to - from);
    int autoMargins = 0;
    for (size_t i = from; i < to; i++) {
      autoMargins += isAutoMargin(s.items[i].e->margin[mainStart]) ? 1 : 0;
      autoMargins += isAutoMargin(s.items[i].e->margin[mainEnd]) ? 1 : 0;
    }
    float autoShare = 0;
    if (autoMargins > 0) {
      // Auto margins take the free space before justify does: 60 free and two of them give 30
      // each, and the item spread is reset.
      autoShare = free / static_cast<float>(autoMargins);
      itemSpread = {};
    }
    float cursor = itemSpread.start;
    for (size_t i = from; i < to; i++) {
      // A copy, because layoutBox below can grow the list and move its records.
      const flexItem it = s.items[i];
      node& c = *it.e;
      auto marginOr = [&](int side) {
        return isAutoMargin(c.margin[side]) ? autoShare : c.margin[side];
      };
      float ms = marginOr(mainStart);
      float me = marginOr(mainEnd);
      float p = cursor + ms;
      // Positions are counted from the main start and then mirrored: 10 for an item of 80 in 300
      // becomes 210.
      if (mainReversed) p = mainSize - p - it.main;
      // Negative when the item is larger than its line. Centre and end use it as it is and spill
      // over the start; auto margins use qPlus instead.
      float q = lineCross - it.cross - it.marginCr;
      float qPlus = std::max(q, 0.0f);
      bool startAuto = isAutoMargin(c.margin[crossStart]);
      bool endAuto = isAutoMargin(c.margin[crossEnd]);
      float offset = 0;
      if (startAuto && endAuto) {
        offset = qPlus / 2;
      } else if (startAuto) {
        offset = qPlus;
      } else if (endAuto) {
        offset = 0;
      } else if (it.byBase) {
        offset = lineBaseline - it.baseline;
      } else {
        Align self = effective(c.self, A);
        if (self == kAlignCenter) offset = q / 2;
        if (self == kAlignEnd) offset = q;
      }
      float sPos = crossCursor + (startAuto ? 0 : c.margin[crossStart]) + offset;
      if (crossReversed) sPos = crossSize - sPos - it.cross;
      if (row) {
        if (!it.laidOut) layoutBox(c, it.main, it.cross);
        c.x = p + originX;
        c.y = sPos + originY;
      } else {
        layoutBox(c, it.cross, it.main);
        c.x = sPos + originX;
        c.y = p + originY;
      }
      // The relative offset comes after placement and does not enter cursor, so siblings stay put.
      auto [dx, dy] = relative(c, w, h);
      c.x += dx;
      c.y += dy;
      cursor += it.main + ms + me + mainGap + itemSpread.spacing;
    }
    crossCursor += lineCross + crossGap + lineSpread.spacing;
  }
  return content;
}

}  // namespace orvo::ui
