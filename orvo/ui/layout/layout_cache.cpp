// The layout memo. The tree is rebuilt every frame, but most of it is the
// same as in the last frame: each element's layout inputs are compared with
// the record its state kept, and a subtree whose inputs are all unchanged
// and that is offered the same size replays its stored boxes instead of
// being laid out again. Text shaping, the dominant cost, is avoided as well.

#include <algorithm>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/text/rich_text.h"

namespace orvo::ui {
namespace {

bool same(const length& a, const length& b) { return a.v == b.v && a.u == b.u; }

bool same(const bound& a, const bound& b) {
  return a.px == b.px && a.pct == b.pct && a.set == b.set;
}

bool sameStyle(const layoutStyle& a, const layoutStyle& b) {
  for (int i = 0; i < 4; i++) {
    if (!same(a.inset[i], b.inset[i])) return false;
  }
  return a.kind == b.kind && a.row == b.row && a.wrap == b.wrap && a.reverse == b.reverse &&
         a.wrapReverse == b.wrapReverse && a.dir == b.dir && a.logical == b.logical &&
         a.justify == b.justify && a.align == b.align && a.self == b.self &&
         a.alignContent == b.alignContent && a.gapX == b.gapX && a.gapY == b.gapY &&
         a.pad == b.pad && a.border == b.border && a.margin == b.margin && same(a.width, b.width) &&
         same(a.height, b.height) && same(a.minW, b.minW) && same(a.minH, b.minH) &&
         same(a.maxW, b.maxW) && same(a.maxH, b.maxH) && a.grow == b.grow && a.shrink == b.shrink &&
         same(a.basis, b.basis) && a.aspect == b.aspect && a.grid == b.grid &&
         a.justifyItems == b.justifyItems && a.cell.col == b.cell.col && a.cell.row == b.cell.row &&
         a.cell.colSpan == b.cell.colSpan && a.cell.rowSpan == b.cell.rowSpan &&
         a.justifySelf == b.justifySelf && a.sticky == b.sticky && a.baselines == b.baselines &&
         a.maxLines == b.maxLines && a.single == b.single && a.noWrap == b.noWrap &&
         a.balance == b.balance && a.pretty == b.pretty && a.keepSpaces == b.keepSpaces &&
         a.text == b.text && a.ellipsis == b.ellipsis;
}

// The layout-relevant part of a text style.
textLayoutStyle layoutOfText(const textStyle& s) {
  textLayoutStyle r;
  r.set = s.set & kTextLayoutBits;
  if ((r.set & 0x1) != 0) r.family = s.family;
  if ((r.set & 0x2) != 0) r.size = s.size;
  if ((r.set & 0x4) != 0) r.weight = s.weight;
  if ((r.set & 0x8) != 0) r.italic = s.italic;
  if ((r.set & 0x20) != 0) {
    r.lineHeight = s.lineHeight;
    r.fixedLine = s.fixedLine;
  }
  if ((r.set & 0x40) != 0) r.align = s.align;
  if ((r.set & 0x200) != 0) r.spacing = s.spacing;
  if ((r.set & 0x400) != 0) r.features = s.features;
  if ((r.set & 0x8000) != 0) r.lang = s.lang;
  if ((r.set & 0x80000) != 0) r.tabSize = s.tabSize;
  return r;
}

bool same(const textLayoutStyle& r, const textStyle& s) {
  uint32_t set = s.set & kTextLayoutBits;
  if (set != r.set) return false;
  if (set == 0) return true;
  return ((set & 0x1) == 0 || r.family == s.family) && ((set & 0x2) == 0 || r.size == s.size) &&
         ((set & 0x4) == 0 || r.weight == s.weight) && ((set & 0x8) == 0 || r.italic == s.italic) &&
         ((set & 0x20) == 0 || (r.lineHeight == s.lineHeight && r.fixedLine == s.fixedLine)) &&
         ((set & 0x40) == 0 || r.align == s.align) &&
         ((set & 0x200) == 0 || r.spacing == s.spacing) &&
         ((set & 0x400) == 0 || r.features == s.features) &&
         ((set & 0x8000) == 0 || r.lang == s.lang) &&
         ((set & 0x80000) == 0 || r.tabSize == s.tabSize);
}

std::array<float, 2> mediaOf(node& e) {
  if (e.kind != Kind::kImage && e.kind != Kind::kIcon) return {0, 0};
  engine& rt = *e.c->rt;
  if (!rt.hooks.intrinsicSize) return {0, 0};
  auto [w, h] = rt.hooks.intrinsicSize(e);
  return {w, h};
}

void forgetResult(layoutRecord& r) {
  r.sized = false;
  r.boxed = false;
  r.measuredOK = false;
}

// Subtrees always laid out afresh: the text of a text element with inline
// children depends on them in ways the record does not hold.
bool opaque(const node& e) { return e.kind == Kind::kText && e.first != nullptr; }

}  // namespace

void beginLayout(engine& rt, node& root) {
  rt.layouts++;
  bool dirty = !rt.layGenOK || rt.layGen != rt.gen;
  rt.layGen = rt.gen;
  rt.layGenOK = true;
  sameLayout(root, 0, 0, dirty);
}

bool sameLayout(node& e, uint64_t parentId, int index, bool dirty) {
  engine& rt = *e.c->rt;
  // Records a few elements ahead, and the memo of one nearer (whose record
  // was asked for earlier).
  if (const node* far = e.c->ahead(e, kPrefetchRecords)) prefetchBytes(far, sizeof(node));
  if (const node* near = e.c->ahead(e, kPrefetchStates); near != nullptr && near->st != nullptr)
    prefetchBytes(&near->st->lay, sizeof(layoutRecord));
  layoutRecord& r = e.st->lay;
  if (r.layout == rt.layouts) {
    // Two elements of this pass share the state: neither can trust it.
    r.ok = false;
    forgetResult(r);
    e.lay = 0;
    int i = 0;
    for (node* c = e.first; c != nullptr; c = c->next) sameLayout(*c, e.id, i++, /*dirty=*/true);
    return false;
  }
  e.lay = kLayRecord;
  std::array<float, 2> media = mediaOf(e);
  const uint32_t flags = e.flags & kMemoFlags;
  bool fresh = r.ok && r.layout + 1 == rt.layouts;
  bool textSame = fresh && same(r.ts, e.ts);
  if (!textSame) r.ts = layoutOfText(e.ts);
  // The span string of a rich text; a text with inline children is laid
  // out afresh anyway.
  static const std::string noSpans;
  const std::string& spans = e.kind == Kind::kText && e.first == nullptr ? textSpans(e) : noSpans;
  bool unchanged = fresh && flags == r.flags && e.hidden == r.hidden && r.spans == spans &&
                   media == r.media && parentId == r.parent && index == r.index &&
                   e.nchild == r.nchild && e.cols == r.cols && e.rows == r.rows &&
                   sameStyle(e, r.style);
  if (!unchanged) {
    r.style = e;
    r.flags = flags;
    r.hidden = e.hidden;
    r.spans = spans;
    r.media = media;
    r.parent = parentId;
    r.index = index;
    r.nchild = e.nchild;
    r.cols = e.cols;
    r.rows = e.rows;
    r.ok = true;
  }
  r.layout = rt.layouts;
  bool result = unchanged && textSame && !dirty;
  if (e.hidden) return result;
  bool cleared = opaque(e);
  if (cleared) {
    for (node* c = e.first; c != nullptr; c = c->next) keepNoLayout(*c);
  } else {
    int i = 0;
    for (node* c = e.first; c != nullptr; c = c->next) {
      // A changed text style dirties the descendants that inherit it.
      bool childSame = sameLayout(*c, e.id, i++, dirty || !textSame);
      result = result && childSame;
    }
  }
  // A list lays its rows out from its ListState and scroll offset, which
  // the record does not hold.
  if (!result || e.kind == Kind::kTextInput || e.attach != 0 || cleared || e.list != nullptr) {
    forgetResult(r);
    return false;
  }
  e.lay |= kLayReuse;
  if (r.measuredOK) {
    e.measured = r.measured;
    e.intrOK = r.intrOK;
  }
  return true;
}

void keepNoLayout(node& e) {
  e.lay = 0;
  layoutRecord& r = e.st->lay;
  r.ok = false;
  forgetResult(r);
  for (node* c = e.first; c != nullptr; c = c->next) keepNoLayout(*c);
}

void keepBox(node& e, uint64_t seq, float w, float h) {
  layoutRecord& r = e.st->lay;
  r.sized = true;
  r.w = w;
  r.h = h;
  r.tl = e.tl;
  r.contentW = e.contentW;
  r.contentH = e.contentH;
  r.measured = e.measured;
  r.intrOK = e.intrOK;
  r.measuredOK = true;
  for (node* c = e.first; c != nullptr; c = c->next) {
    if ((c->lay & kLayRecord) == 0) continue;
    layoutRecord& cr = c->st->lay;
    cr.box = {c->x, c->y, c->w, c->h};
    cr.boxed = seq < c->laid;
  }
}

void reuseBox(node& e) {
  engine& rt = *e.c->rt;
  const layoutRecord& r = e.st->lay;
  e.w = r.w;
  e.h = r.h;
  switch (e.kind) {
    case Kind::kText:
      e.tl = r.tl;
      if ((e.flags & kFlagSelectableText) != 0 && rt.hooks.selectableLaidOut) {
        rt.hooks.selectableLaidOut(e, e.border[3] + e.pad[3], e.border[0] + e.pad[0]);
      }
      return;
    case Kind::kImage:
    case Kind::kIcon:
      return;
    case Kind::kTextInput:
    case Kind::kBox:
      break;
  }
  e.contentW = r.contentW;
  e.contentH = r.contentH;
  for (node* c = e.first; c != nullptr; c = c->next) {
    const layoutRecord& cr = c->st->lay;
    c->x = cr.box.X;
    c->y = cr.box.Y;
    if (cr.boxed) {
      layoutBox(*c, cr.box.W, cr.box.H);
    } else {
      c->w = cr.box.W;
      c->h = cr.box.H;
    }
  }
}

}  // namespace orvo::ui
