// In-window value drags: the hand-over of a press to a draggable ancestor,
// the start of a drag after 4 points, the target under the pointer, the drop
// or miss at the release, Escape, the scrolling near a scroller's edges and
// the painting of the dragged copy.
//
// [SECTION] Helpers
// [SECTION] Press hand-over and moves
// [SECTION] Release, Escape and edge scrolling
// [SECTION] Painting the dragged copy
// [SECTION] Element interface

#include "orvo/ui/input/value_drag.h"

#include <algorithm>
#include <string>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/data_drop.h"
#include "orvo/ui/input/draggable.h"
#include "orvo/ui/input/pointer.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/paint/effect_layer.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/scroll/scrolling.h"
#include "orvo/ui/textbuf/span.h"

namespace orvo::ui {
namespace {

// [SECTION] Helpers

// A press becomes a drag once it is this far from its press point (squared
// window points: 4 points).
constexpr float kDragStart2 = 16;
// The band along a scroller's top and bottom edges in which a drag
// scrolls it, by half the depth into the band per frame.
constexpr float kEdgeBand = 32;
// The dragged copy is drawn this opaque.
constexpr float kCopyOpacity = 0.75f;

state* draggedState(engine& rt, uint64_t id) {
  if (id == 0) return nullptr;
  auto found = rt.states.find(id);
  return found == rt.states.end() ? nullptr : found->second.get();
}

bool dragEnabled(const state& st) { return (st.flags & kFlagDisabled) == 0; }

// Whether the pointer at (x, y) is 4 points or more from st's press point.
bool farFromPress(const state& st, float x, float y) {
  float dx = x - st.drag.ox, dy = y - st.drag.oy;
  return dx * dx + dy * dy >= kDragStart2;
}

engine* builtEngine(const node& n) { return n.committed() ? n.c->rt : nullptr; }

// The press moves from the element pressed first to the drag source that
// takes it over; the element pressed first is then not clicked.
state* handPress(engine& rt, float x, float y) {
  state* from = rt.pressed;
  state* to = draggedState(rt, rt.pressDragger);
  if (from == nullptr || to == nullptr || rt.drag != nullptr || !dragSource(*to)) return nullptr;
  if (!farFromPress(*from, x, y)) return nullptr;
  float ox = from->drag.ox, oy = from->drag.oy;
  from->pressed = false;
  from->pressPending = false;
  rt.pressed = to;
  to->pressed = true;
  to->pressButton = rt.pressButton;
  to->pressMods = from->pressMods;
  to->pressPending = true;
  scene::Vec2 at = to->local(ox, oy);
  to->pressX = at.X;
  to->pressY = at.Y;
  to->drag.reset(ox, oy, rt.now());
  rt.pressDragger = 0;
  return to;
}

}  // namespace

bool dragSource(const state& st) {
  return st.dragValue.has_value() || static_cast<bool>(st.dragFn) || st.dataSource.has_value();
}

// [SECTION] Press hand-over and moves

uint64_t pressDragger(engine& rt, const std::vector<uint64_t>& chain, const state& pressed) {
  constexpr uint32_t keeps =
      kFlagTextField | kFlagSelectableText | kFlagDraggable | kFlagTracksPointer;
  if (dragSource(pressed) || (pressed.flags & keeps) != 0) return 0;
  auto at = std::find(chain.begin(), chain.end(), pressed.id);
  if (at == chain.end()) return 0;
  while (at != chain.begin()) {
    --at;
    const state* st = draggedState(rt, *at);
    if (st != nullptr && dragEnabled(*st) && dragSource(*st)) return st->id;
  }
  return 0;
}

uint64_t valueTarget(engine& rt, const std::any& value, float x, float y) {
  std::vector<uint64_t> ids;
  hitChain(rt, x, y, ids);
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    const state* st = draggedState(rt, *it);
    if (st == nullptr || !dragEnabled(*st) || !st->accepts) continue;
    if (st->accepts(value)) return st->id;
  }
  return 0;
}

void dragMove(engine& rt, float x, float y) {
  state* st = rt.pressed;
  if (st == nullptr || rt.pressButton != 0) return;
  if (!dragSource(*st)) {
    st = handPress(rt, x, y);
    if (st == nullptr) return;
  }
  if (rt.drag == nullptr) {
    if (!farFromPress(*st, x, y)) return;
    std::any value = st->dragFn ? st->dragFn() : st->dragValue;
    int count = 0;
    if (auto* counted = std::any_cast<countedDrag>(&value)) {
      count = counted->n;
      std::any inner = std::move(counted->value);
      value = std::move(inner);
    }
    bool data = st->dataSource.has_value();
    if (!value.has_value() && !data) return;
    rt.drag = std::make_unique<valueDrag>();
    rt.drag->src = st->id;
    rt.drag->value = std::move(value);
    rt.drag->offX = st->pressX;
    rt.drag->offY = st->pressY;
    rt.drag->count = count;
    if (data) {
      rt.drag->native = true;
      startSystemDrag(rt, *st);
      return;
    }
  }
  if (rt.drag->native || rt.drag->canceled) return;
  rt.drag->over = valueTarget(rt, rt.drag->value, x, y);
  rt.requestFrame();
}

// [SECTION] Release, Escape and edge scrolling

bool dragEnd(engine& rt) {
  if (rt.drag == nullptr) return false;
  if (rt.drag->native) return true;
  std::unique_ptr<valueDrag> d = std::move(rt.drag);
  if (!d->canceled) {
    if (state* target = draggedState(rt, valueTarget(rt, d->value, rt.pointerX, rt.pointerY))) {
      target->droppedValue = d->value;
      target->hasDropped = true;
      target->dropX = rt.pointerX;
      target->dropY = rt.pointerY;
    } else if (state* src = draggedState(rt, d->src)) {
      src->dragMissed = true;
      src->missX = rt.pointerX;
      src->missY = rt.pointerY;
    }
  }
  rt.requestFrame();
  return true;
}

bool dragCancel(engine& rt) {
  if (rt.drag == nullptr || rt.drag->canceled) return false;
  if (rt.drag->native) {
    if (rt.host != nullptr) rt.host->cancelDataDrag();
    return true;
  }
  rt.drag->canceled = true;
  rt.drag->over = 0;
  rt.requestFrame();
  return true;
}

bool valueDragInProgress(const engine& rt) {
  return rt.drag != nullptr && !rt.drag->canceled && !rt.drag->native;
}

void dragScroll(engine& rt) {
  bool valueDragging = valueDragInProgress(rt);
  if (!valueDragging && rt.incoming == nullptr) return;
  std::vector<uint64_t> ids;
  hitChain(rt, rt.pointerX, rt.pointerY, ids);
  state* scroller = nullptr;
  for (auto it = ids.rbegin(); it != ids.rend() && scroller == nullptr; ++it) {
    state* st = draggedState(rt, *it);
    if (st != nullptr && (st->flags & kFlagScrollY) != 0) scroller = st;
  }
  if (scroller == nullptr) return;
  float y = scroller->local(rt.pointerX, rt.pointerY).Y;
  float h = scroller->h;
  float step = 0;
  if (y < kEdgeBand) {
    step = -(kEdgeBand - y) / 2;
  } else if (h - y < kEdgeBand) {
    step = (kEdgeBand - (h - y)) / 2;
  }
  if (step == 0 || !scrollBy(rt, *scroller, 0, step)) return;
  rt.animating = true;
  if (valueDragging) rt.drag->over = valueTarget(rt, rt.drag->value, rt.pointerX, rt.pointerY);
}

// [SECTION] Painting the dragged copy

namespace {

bool ownTransform(const node& e) {
  if (e.world.Set) return true;
  for (const node* c = e.first; c != nullptr; c = c->next) {
    if (ownTransform(*c)) return true;
  }
  return false;
}

void shiftVisual(node& e, float dx, float dy) {
  e.world = scene::Translation(dx, dy).Mul(e.world.Set ? e.world : scene::Translation(0, 0));
  for (node* c = e.first; c != nullptr; c = c->next) shiftVisual(*c, dx, dy);
}

void countBadge(Painter& p, engine& rt, int count) {
  const Theme& t = p.Theme();
  float font = t.FontSize > 0 ? t.FontSize : 13;
  Span label;
  label.Text = std::to_string(count);
  label.Size = font - 2;
  label.Weight = 600;
  label.Color = t.AccentText;
  label.colorSet = true;
  std::vector<Span> spans{label};
  auto [tw, th] = p.MeasureText(0, spans);
  float w = std::max(tw + 10, th + 4);
  float h = th + 4;
  Rect pill{rt.pointerX + 10, rt.pointerY - th - 14, w, h};
  p.Fill(pill, t.Accent, h / 2);
  (void)p.RichText(pill.X + (w - tw) / 2, pill.Y + 2, 0, spans);
}

}  // namespace

void paintDrag(Painter& p, float width, float height) {
  if (p.rt == nullptr) return;
  engine& rt = *p.rt;
  valueDrag* d = rt.drag.get();
  if (d == nullptr || d->canceled || d->native || d->elem == nullptr || d->elemFrame != rt.frame)
    return;
  node& e = *d->elem;
  if (e.st == nullptr) return;
  // The copy looks as the source does in place: its subtree's theme, when
  // an element around it set one, wins over the window's.
  const Theme* theme = p.theme;
  for (const node* a = &e; a != nullptr; a = a->parent) {
    if (a->extra().themed != nullptr) {
      p.theme = a->extra().themed.get();
      break;
    }
  }
  scene::Vec2 grab = e.st->world.Point(e.st->x + d->offX, e.st->y + d->offY);
  float dx = rt.pointerX - grab.X, dy = rt.pointerY - grab.Y;
  bool visual = ownTransform(e);
  if (visual) {
    shiftVisual(e, dx, dy);
  } else {
    shift(e, dx, dy);
  }
  float opacity = p.opacity;
  Rect clip = p.clip;
  bool opacitySet = e.opacitySet;
  bool cull = p.cull;
  p.opacity = kCopyOpacity;
  p.clip = {0, 0, width, height};
  p.cull = false;
  e.opacitySet = false;
  p.element(e);
  p.opacity = 1;
  if (d->count >= 2) countBadge(p, rt, d->count);
  p.opacity = opacity;
  p.clip = clip;
  p.cull = cull;
  e.opacitySet = opacitySet;
  p.theme = theme;
  if (visual) {
    restoreVisual(e);
  } else {
    shift(e, -dx, -dy);
  }
}

bool valueOver(engine& rt, state& st, heldDrop& out) {
  if (st.hasDropped) {
    out.value = std::move(st.droppedValue);
    out.x = st.dropX;
    out.y = st.dropY;
    out.dropped = true;
    st.droppedValue.reset();
    st.hasDropped = false;
    return true;
  }
  const valueDrag* d = rt.drag.get();
  if (d == nullptr || d->native || d->canceled || d->over != st.id) return false;
  out.value = d->value;
  out.x = rt.pointerX;
  out.y = rt.pointerY;
  out.dropped = false;
  return true;
}

// [SECTION] Element interface

void noteDragSource(engine& rt, node& n) {
  if (rt.drag == nullptr || rt.drag->src != n.id) return;
  rt.drag->elem = &n;
  rt.drag->elemFrame = rt.frame;
}

void setDrag(node& n, std::any value) {
  n.flags |= kFlagDraggable | kFlagTracksHover;
  if (n.st == nullptr) return;
  engine* rt = builtEngine(n);
  if (rt != nullptr && rt->drag != nullptr && rt->drag->src == n.id) {
    noteDragSource(*rt, n);
    if (!rt->drag->native) rt->drag->value = value;
  }
  n.st->dragValue = std::move(value);
  n.c->rt->holdDragOffer(*n.st);
}

bool askDragging(node& n) {
  engine* rt = builtEngine(n);
  if (rt == nullptr) return false;
  if (rt->drag != nullptr && rt->drag->src == n.id) return !rt->drag->canceled;
  return draggableDragging(*rt, n);
}

std::pair<scene::Vec2, bool> askDragMissed(node& n) {
  engine* rt = builtEngine(n);
  if (rt == nullptr || !n.st->dragMissed) return {{0, 0}, false};
  rt->consumed = true;
  return {{n.st->missX, n.st->missY}, true};
}

}  // namespace orvo::ui
