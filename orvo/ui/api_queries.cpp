// The per-frame queries of Element that read the element's state directly:
// clicks, hover, press, pointer, focus, drags, dropped files and geometry.
// Each answers for the state as committed by the previous frame and updated
// by this frame's input.

#include <algorithm>

#include "orvo/ui/api_support.h"
#include "orvo/ui/node.h"
#include "orvo/ui/state.h"

namespace orvo::ui {
namespace {

engine* committedEngine(const node& n) { return n.committed() ? n.c->rt : nullptr; }

bool pointerInside(const engine& rt, const state& st) {
  scene::Vec2 at = st.local(rt.pointerX, rt.pointerY);
  return at.X >= 0 && at.Y >= 0 && at.X < st.w && at.Y < st.h;
}

// A click count of the state, reported once the pending inputs are applied;
// asking marks the element clickable and a reported click consumes the pass.
bool askCounted(node& n, int state::*count) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return false;
  finalizeInputs(*rt, /*force=*/false);
  n.flags |= kFlagPressTarget;
  if (n.IsDisabled() || n.st->*count <= 0) return false;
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
  // While another element holds a press, only the element under the
  // pointer counts as hovered.
  if (rt->pressed != nullptr && rt->pressed != n.st) return pointerInside(*rt, *n.st);
  return std::find(rt->hover.begin(), rt->hover.end(), n.id) != rt->hover.end();
}

bool askPressed(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return false;
  n.flags |= kFlagPressTarget | kFlagTracksHover;
  return n.st->pressed && !n.IsDisabled() && pointerInside(*rt, *n.st);
}

std::tuple<float, float, bool> askPointerPosition(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return {0, 0, false};
  n.flags |= kFlagTracksPointer;
  scene::Vec2 at = n.st->local(rt->pointerX, rt->pointerY);
  return {at.X, at.Y, pointerInside(*rt, *n.st)};
}

bool askFocused(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr) return false;
  rt->focusRead = true;
  return rt->focused == n.id && rt->windowFocused;
}

bool askFocusWithin(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr || rt->focused == 0) return false;
  rt->withinRead = true;
  return focusWithin(*rt, n.id);
}

std::tuple<float, float, bool> askDragged(node& n) {
  engine* rt = committedEngine(n);
  if (rt == nullptr || !n.st->pressed) return {0, 0, false};
  float dx = n.st->dragX, dy = n.st->dragY;
  if (dx == 0 && dy == 0) return {0, 0, true};
  rt->consumed = true;
  return {dx, dy, true};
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
  if (n.st->born == rt->frame || n.st->lookedSeen + 1 < rt->frame) return false;
  return n.st->vw > 0 && n.st->vh > 0;
}

}  // namespace orvo::ui
