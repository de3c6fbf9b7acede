/*
 * Lists a key combination under a node's id and claims one matching delivered entry, if there is
 * one, for the caller.
 */
#include "orvo/ui/shortcut.h"

#include "orvo/ui/node.h"
#include "orvo/ui/runtime.h"
#include "orvo/ui/value_input.h"

namespace orvo::ui {

bool shortcut(node& n, platform::Modifiers mods, platform::Key key) {
  if (n.c == nullptr || n.c->rt == nullptr || n.c->rt->closed || n.c->inert) return false;
  engine& rt = *n.c->rt;
  finalizeInputs(rt, /*force=*/false);
  if (n.IsDisabled()) return false;
  // Registration comes before the search, so the combination is listed again whether or not a
  // delivery matches.
  rt.nextRegs.push_back({n.id, mods, key, /*overlay=*/false, n.serial, /*retried=*/false, /*repeat=*/false});
  for (auto it = rt.delivered.begin(); it != rt.delivered.end(); ++it) {
    if (it->id != n.id || it->mods != mods || it->key != key) continue;
    rt.shortcutRepeat = it->repeat;
    rt.delivered.erase(it);
    rt.consumed = true;
    return true;
  }
  return false;
}

}  // namespace orvo::ui
