#include "orvo/ui/input/shortcut.h"

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/widgets/value_input.h"

namespace orvo::ui {

namespace {

// Takes the chord delivered to id in this pass, if any.
bool takeDelivered(engine& rt, uint64_t id, platform::Modifiers mods, platform::Key key) {
  for (auto it = rt.delivered.begin(); it != rt.delivered.end(); ++it) {
    if (it->id != id || it->mods != mods || it->key != key) continue;
    rt.shortcutRepeat = it->repeat;
    rt.delivered.erase(it);
    rt.consumed = true;
    return true;
  }
  return false;
}

// Whether the element being built into lies inside the active modal; an
// attached element counts by its anchor. An element attached to one of its
// own descendants would make the walk circle, so it takes at most as many
// steps as the pass has nodes.
bool insideModal(const engine& rt) {
  const node* at = rt.c.parent;
  for (int steps = 0; at != nullptr && steps <= rt.c.used; steps++) {
    if (at->id == rt.modal) return true;
    const node* anchor = at->extra().popover;
    at = anchor != nullptr ? anchor : at->parent;
  }
  return false;
}

}  // namespace

bool shortcut(node& n, platform::Modifiers mods, platform::Key key) {
  if (n.c == nullptr || n.c->rt == nullptr || n.c->rt->closed || n.c->inert) return false;
  engine& rt = *n.c->rt;
  finalizeInputs(rt, /*force=*/false);
  if (n.IsDisabled()) return false;
  rt.nextRegs.push_back(
      {n.id, mods, key, /*overlay=*/false, n.serial, /*retried=*/false, /*repeat=*/false});
  return takeDelivered(rt, n.id, mods, key);
}

bool windowShortcut(engine& rt, platform::Modifiers mods, platform::Key key) {
  finalizeInputs(rt, /*force=*/false);
  if (!windowShortcutHere(rt)) return false;
  return takeWindowShortcut(rt, mods, key);
}

bool windowShortcutHere(const engine& rt) {
  if (rt.modal != 0 && !insideModal(rt)) return false;
  return !rt.c.inert;
}

bool takeWindowShortcut(engine& rt, platform::Modifiers mods, platform::Key key) {
  rt.nextRegs.push_back({0, mods, key, /*overlay=*/false, 0, /*retried=*/false, /*repeat=*/false});
  return takeDelivered(rt, 0, mods, key);
}

}  // namespace orvo::ui
