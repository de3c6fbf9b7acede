// The per-frame queries of Element that read the element's state directly:
// clicks, hover, press, pointer, focus, drags, dropped files and geometry.
// Each answers for the state as committed by the previous frame and updated
// by this frame's input.

#include <algorithm>

#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/input/pointer.h"

namespace orvo::ui {
namespace {

engine* committedEngine(const node& n) { return n.committed() ? n.c->rt : nullptr; }

// Whether n answers input in this build: neither it nor an ancestor is
// disabled in the build and its committed state is not disabled.
bool answers(const node& n) { return !n.IsDisabled() && (n.st->flags & kFlagDisabled) == 0; }

// The primary press n holds, if any.
bool holdsPrimary(const node& n) { return n.st->pressed && n.st->pressButton == 0; }

// A click count of the state, reported once the pending inputs are applied;
// asking marks the element clickable and a reported click consumes the pass.
bool askCounted(node& n, int state::*count) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return false;
  finalizeInputs(*rt, /*force=*/false);
  n.flags |= kFlagPressTarget;
  if (!answers(n) || n.st->*count <= 0) return false;
  rt->consumed = true;
  return true;
}

}  // namespace

const state* stateById(const engine& rt, uint64_t id) {
  auto found = rt.states.find(id);
  return found == rt.states.end() ? nullptr : found->second.get();
}

bool focusWithin(const engine& rt, uint64_t id) {
  // Committed parent ids lead upwards from the focused element; the walk is
  // bounded by the number of states so that a broken chain cannot loop.
  const state* at = stateById(rt, rt.focused);
  for (size_t steps = 0; at != nullptr && steps <= rt.states.size(); steps++) {
    if (at->id == id) return true;
    if (at->parent == 0) return false;
    at = stateById(rt, at->parent);
  }
  return false;
}

bool askDoubleClicked(node& n) { return askCounted(n, &state::doubleClicks); }

bool askRightClicked(node& n) { return askCounted(n, &state::rightClicks); }

bool askHovered(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return false;
  n.flags |= kFlagTracksHover;
  if (n.IsDisabled()) return false;
  if (std::find(rt->hover.begin(), rt->hover.end(), n.id) == rt->hover.end()) return false;
  // The chain is frozen during a press: another element counts only while
  // the pointer is on it.
  if (rt->pressed == nullptr || rt->pressed == n.st) return true;
  return rt->pointerIn && pointerOn(*rt, *n.st);
}

bool askPressed(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return false;
  n.flags |= kFlagPressTarget | kFlagTracksHover;
  if (!holdsPrimary(n) || !answers(n)) return false;
  if (n.st->pressPending) rt->consumed = true;
  return pointerOn(*rt, *n.st);
}

std::pair<int, bool> askPressedButton(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return {0, false};
  n.flags |= kFlagPressTarget;
  if (!n.st->pressed || !answers(n)) return {0, false};
  return {n.st->pressButton, true};
}

std::tuple<PointerType, float, bool> askPressedPointer(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return {platform::PointerMouse, 0, false};
  n.flags |= kFlagPressTarget | kFlagTracksPointer;
  if (!n.st->pressed || !answers(n)) return {platform::PointerMouse, 0, false};
  return {n.st->pressPointer, n.st->pressPressure, true};
}

std::tuple<float, float, bool> askPointerPosition(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return {0, 0, false};
  n.flags |= kFlagTracksPointer;
  const state& st = *n.st;
  float x = st.releaseLater.due ? st.releaseLater.x : rt->pointerX;
  float y = st.releaseLater.due ? st.releaseLater.y : rt->pointerY;
  scene::Vec2 at = st.local(x, y);
  return {at.X, at.Y, rt->pointerIn && pointerOn(*rt, st)};
}

bool askFocused(node& n) {
  node& to = focusTarget(n);
  engine* rt = committedEngine(to);
  if (rt == nullptr) return false;
  rt->focusRead = true;
  return rt->focused == to.id && rt->windowFocused;
}

bool askFocusVisible(node& n) { return askFocused(n) && n.c->rt->focusVisible; }

bool askFocusWithin(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr || rt->focused == 0) return false;
  rt->withinRead = true;
  return focusWithin(*rt, n.id);
}

namespace {

// Whether the walk up from id meets target; each step goes to the element a
// popover is attached to when it is one, else to the parent, so that focus
// inside an element's popover counts as inside the element. Bounded so that
// an element attached inside itself cannot trap it.
bool reaches(const engine& rt, uint64_t id, uint64_t target) {
  constexpr int kMaxSteps = 1000;
  const state* at = stateById(rt, id);
  for (int steps = 0; at != nullptr && steps < kMaxSteps; steps++) {
    if (at->id == target) return true;
    uint64_t up = at->anchor != 0 ? at->anchor : at->parent;
    if (up == 0) return false;
    at = stateById(rt, up);
  }
  return false;
}

}  // namespace

bool askFocusLeft(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return false;
  uint64_t current = rt->windowFocused ? rt->focused : 0;
  if (!rt->leftRead) {
    rt->leftRead = true;
    rt->leftSaw = current;
  }
  if (rt->focusFrom == 0 || rt->focusFrom == current) return false;
  if (!reaches(*rt, rt->focusFrom, n.id)) return false;
  const state* now = stateById(*rt, current);
  if (now != nullptr && now->born == rt->frame) {
    // Focus went to an element made in this frame, which may yet turn out
    // to lie inside n once it is committed: ask again in the next pass.
    rt->leftSaw = rt->focusFrom;
    return false;
  }
  if (current != 0 && reaches(*rt, current, n.id)) return false;
  rt->consumed = true;
  return true;
}

std::tuple<float, float, bool> askDragged(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return {0, 0, false};
  n.flags |= kFlagDraggable;
  if (!holdsPrimary(n)) return {0, 0, false};
  float dx = n.st->dragX, dy = n.st->dragY;
  if (dx == 0 && dy == 0) return {0, 0, true};
  rt->consumed = true;
  return {dx, dy, true};
}

std::pair<float, float> askDragVelocity(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return {0, 0};
  n.flags |= kFlagDraggable;
  if (!holdsPrimary(n) || rt->pressed != n.st) return {0, 0};
  dragVelocity v = n.st->drag.velocity(rt->now());
  return {v.x, v.y};
}

std::tuple<float, float, bool> askDragEnded(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return {0, 0, false};
  n.flags |= kFlagDraggable;
  if (!n.st->released) return {0, 0, false};
  rt->consumed = true;
  return {n.st->releaseVX, n.st->releaseVY, true};
}

std::vector<std::string> askDroppedFiles(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return {};
  n.flags |= kFlagFileDrop;
  if (n.st->dropped.empty()) return {};
  rt->consumed = true;
  return n.st->dropped;
}

bool askInView(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return false;
  // A state born in this frame has not been committed yet.
  if (n.st->born == rt->frame || rt->lookedSeenOf(*n.st) + 1 < rt->frame) return false;
  return n.st->vw > 0 && n.st->vh > 0;
}

}  // namespace orvo::ui
