#include "orvo/ui/layout/layout.h"

#include <algorithm>
#include <cmath>

#include "orvo/internal/text/system.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout_extras.h"
#include "orvo/ui/list/list_state.h"

namespace orvo::ui {
namespace {

engine& engineOf(const node& e) { return *e.c->rt; }

// The first half of the late-content step: content built during layout may
// have consumed input that the frame must not act on twice.
void settleLate(engine& rt) {
  if (!rt.late) return;
  rt.late = false;
  rt.forgetInput();
  if (rt.consumed) rt.animating = true;
}

// Merges this pass's scroll-into-view requests by element id: a later request
// replaces the options of an earlier one unless its own options are all zero.
void collectReveals(engine& rt, node& root) {
  for (const context::nodeReveal& r : rt.c.reveal) {
    if (r.e == nullptr) continue;
    auto found = std::find_if(rt.revealIDs.begin(), rt.revealIDs.end(),
                              [&](const revealAsk& a) { return a.id == r.e->id; });
    if (found == rt.revealIDs.end()) {
      rt.revealIDs.push_back({r.e->id, r.o});
    } else if (!r.o.IsZero()) {
      found->o = r.o;
    }
  }
  if (rt.revealIDs.empty()) return;
  if (rt.hooks.revealAll) rt.hooks.revealAll(root, rt.revealIDs);
  rt.revealIDs.clear();
}

void computeBox(node& e, float w, float h) {
  engine& rt = engineOf(e);
  e.w = w;
  e.h = h;
  float innerW = std::max(0.0f, w - padBorderX(e));
  float innerH = std::max(0.0f, h - padBorderY(e));
  if (e.rare().colFit != nullptr) e.rare().colFit->apply();
  if (e.rare().form != nullptr) alignLabels(*e.rare().form);
  if (e.rare().overflow != nullptr) layoutToolbar(e, innerW);
  switch (e.kind) {
    case Kind::kTextInput:
      if (rt.hooks.layoutInput) rt.hooks.layoutInput(e, innerW, innerH);
      return;
    case Kind::kIcon:
    case Kind::kImage:
      return;
    case Kind::kText:
      if (rt.hooks.prepareSelectable) rt.hooks.prepareSelectable(e);
      e.tl = textLayout(e, std::max(innerW, 1.0f));
      if ((e.flags & kFlagSelectableText) != 0) tellSelectionLaidOut(e);
      return;
    case Kind::kBox:
      break;
  }
  if (e.extra().list != nullptr) {
    layoutList(e, w, h);
    return;
  }
  bool scrollX = (e.flags & kFlagScrollX) != 0;
  bool scrollY = (e.flags & kFlagScrollY) != 0;
  auto [cw, ch] = boxLayout(e, /*final=*/true, scrollX ? Auto : innerW, scrollY ? Auto : innerH);
  if (e.baselines) alignBaselines(e);
  // Narrow content of a right-to-left scroller hugs the right edge.
  if (scrollX && isRTL(e) && cw < innerW) {
    for (node* c = e.first; c != nullptr; c = c->next) {
      if (!isAbsolute(*c)) c->x += innerW - cw;
    }
  }
  if (scrollX || scrollY) {
    e.contentW = std::max(cw, innerW) + padBorderX(e);
    e.contentH = std::max(ch, innerH) + padBorderY(e);
  }
  if (rt.hooks.layoutAbsolute) rt.hooks.layoutAbsolute(e);
}

// Clamps a scroll container's offsets to its content and derives the offset
// its children move by.
std::pair<double, double> scrollOffsets(node& e) {
  engine& rt = engineOf(e);
  state& st = *e.st;
  if (rt.hooks.adoptScroll) rt.hooks.adoptScroll(e);
  bool scrollX = (e.flags & kFlagScrollX) != 0;
  bool scrollY = (e.flags & kFlagScrollY) != 0;
  double maxX = scrollX ? std::max(0.0, e.contentW - e.w) : 0;
  double maxY = scrollY ? std::max(0.0, e.contentH - e.h) : 0;
  double x = std::clamp(st.scrollX, 0.0, maxX);
  double y = std::clamp(st.scrollY, 0.0, maxY);
  if (x != st.scrollX || y != st.scrollY) {
    if (st.moveFrame != rt.frame) {
      st.moveFrame = rt.frame;
      st.startX = st.scrollX;
      st.startY = st.scrollY;
    }
    st.scrollX = x;
    st.scrollY = y;
  }
  if (rt.hooks.scrollSnap && (e.extra().snap != 0 || st.snap != nullptr)) rt.hooks.scrollSnap(e);
  if (ScrollState* s = st.track; s != nullptr) {
    s->X = static_cast<float>(st.scrollX);
    s->Y = static_cast<float>(st.scrollY);
    s->MaxX = static_cast<float>(maxX);
    s->MaxY = static_cast<float>(maxY);
  }
  if (st.moveFrame == rt.frame && (st.scrollX != st.startX || st.scrollY != st.startY))
    rt.animating = true;
  double sx = st.scrollX;
  if (scrollX && isRTL(e)) sx = std::max(0.0, e.contentW - e.w) - st.scrollX;
  return {sx, st.scrollY - e.extra().scrollBase};
}

}  // namespace

void layoutTree(node& root, float w, float h) {
  engine& rt = engineOf(root);
  rt.consumed = false;
  rt.gen = textSystem(rt).Generation();
  beginLayout(rt, root);
  layoutBox(root, w, h);
  collectReveals(rt, root);
  if (rt.late) {
    settleLate(rt);
    if (node* overlay = rt.c.overlay; overlay != nullptr) {
      if (overlay->parent == nullptr) rt.c.add(&root, overlay);
      if (rt.hooks.layoutAbsolute) rt.hooks.layoutAbsolute(root);
    }
  }
  if (rt.hooks.animateLayout) rt.hooks.animateLayout(root, w, h);
  if (rt.c.overlay != nullptr && rt.hooks.reattach) rt.hooks.reattach(*rt.c.overlay);
  settleLate(rt);
  place(root, 0, 0);
  if (rt.hooks.moveMatches) rt.hooks.moveMatches();
}

void layoutBox(node& e, float w, float h) {
  engine& rt = engineOf(e);
  // A replay meets the records in build order and reads little of each: the
  // walked part of a record a few elements ahead, and the replayed part of
  // the memo of one nearer (whose record was asked for earlier), so that a
  // large page waits on neither.
  if (const node* far = e.c->ahead(e, kPrefetchRecords)) prefetchBytes(far, sizeof(nodeWalk));
  if (const node* near = e.c->ahead(e, kPrefetchStates); near != nullptr && near->st != nullptr)
    __builtin_prefetch(&near->st->lay);
  // For a nearer text, the layout its replay takes a reference to: the
  // count sits beside the layout (make_shared), and on a large page both
  // are far from anything the walk read lately.
  if (const node* next = e.c->ahead(e, kPrefetchStates / 2);
      next != nullptr && next->kind == Kind::kText && next->st != nullptr) {
    if (const text::Layout* l = next->st->lay.tl.get()) __builtin_prefetch(l, 1);
  }
  rt.laySeq++;
  e.laid = rt.laySeq;
  const layoutRecord& r = e.st->lay;
  if ((e.lay & kLayReuse) != 0 && r.sized && r.w == w && r.h == h) {
    e.lay |= kLayReplayed;
    reuseBox(e);
    return;
  }
  // Laid out after all: neither the element nor what the memo replayed
  // below it counts as replayed, which would let the commit skip it.
  e.lay &= static_cast<uint8_t>(~kLayReplayed);
  if ((e.lay & kLayReady) != 0) takeBackReplay(e);
  uint64_t seq = rt.laySeq;
  rt.computed++;
  computeBox(e, w, h);
  if ((e.lay & kLayRecord) != 0) keepBox(e, seq, w, h);
}

std::pair<float, float> boxLayout(node& e, bool final, float w, float h) {
  if (e.grid) return gridLayout(e, final, w, h);
  return flexLayout(e, final, w, h);
}

void place(node& e, float ox, float oy) {
  engine& rt = engineOf(e);
  // Placement reads only the walked part of each record, in build order.
  if (const node* far = e.c->ahead(e, kPrefetchRecords)) prefetchBytes(far, sizeof(nodeWalk));
  e.x += ox;
  e.y += oy;
  // A header that scrolls with a table body follows its horizontal offset.
  if (const node* followed = e.scrollWith; followed != nullptr && followed->st != nullptr) {
    auto sx = static_cast<float>(followed->st->scrollX);
    e.x -= isRTL(*followed) ? -sx : sx;
  }
  if (e.sticky && !isAbsolute(e) && e.parent != nullptr && e.parent->kind != Kind::kText &&
      rt.hooks.stickyShift) {
    auto [dx, dy] = rt.hooks.stickyShift(e, e.x, e.y);
    e.x += dx;
    e.y += dy;
  }
  if (e.hidden) return;
  double cx = e.x;
  double cy = e.y;
  if (scrolls(e)) {
    auto [sx, sy] = scrollOffsets(e);
    cx -= sx;
    cy -= sy;
  }
  for (node* c = e.first; c != nullptr; c = c->next) {
    // The ghost of an in-flow element stays with the scrolled content.
    if (isAbsolute(*c) && c->leaving != 1) {
      place(*c, e.x, e.y);
    } else {
      place(*c, static_cast<float>(cx), static_cast<float>(cy));
    }
  }
}

void measureFit(engine& rt, node& root) {
  fitter* fit = rt.fit.get();
  if (fit == nullptr || !fit->widths || !fit->tell) return;
  double zoom = rt.contentZoom == 0 ? 1.0 : rt.contentZoom;
  auto [minW, maxW] = fit->widths();
  double width = std::max(zoom * contentWidth(root, /*max=*/true), minW);
  if (maxW > 0) width = std::min(width, maxW);
  double inner = std::max(0.0, width / zoom - padBorderX(root));
  double height = zoom * (contentHeight(root, static_cast<float>(inner)) + padBorderY(root));
  fitter::size2 now = fit->size ? fit->size() : fit->laid;
  bool changed = now != fit->laid;
  fit->laid = now;
  fitter::size2 want{width, height};
  if (want == fit->told) return;
  // A resize caused by the last answer must not bounce back to the one before.
  if (changed && want == fit->before) return;
  fit->before = fit->told;
  fit->told = want;
  fit->tell(width, height);
}

}  // namespace orvo::ui
