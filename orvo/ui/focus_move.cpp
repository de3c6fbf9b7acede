#include "orvo/ui/focus_move.h"

#include "orvo/ui/node.h"
#include "orvo/ui/runtime.h"
#include "orvo/ui/scrolling.h"

namespace orvo::ui {
namespace {

bool skipped(const engine& rt, uint64_t id) {
  auto found = rt.states.find(id);
  return found == rt.states.end() || (found->second->flags & kFlagNotTabStop) != 0;
}

// The member through which Tab enters a group: its checked member, else its
// first member in focus order that Tab may reach; 0 for none.
uint64_t groupEntry(const engine& rt, uint64_t group) {
  auto info = rt.groups.find(group);
  if (info != rt.groups.end() && info->second.checked != 0 && !skipped(rt, info->second.checked))
    return info->second.checked;
  for (size_t i = 0; i < rt.focusOrder.size(); i++) {
    if (rt.focusScopes[i].group == group && !skipped(rt, rt.focusOrder[i])) return rt.focusOrder[i];
  }
  return 0;
}

bool tabStop(const engine& rt, size_t at) {
  uint64_t id = rt.focusOrder[at];
  if (skipped(rt, id)) return false;
  uint64_t group = rt.focusScopes[at].group;
  return group == 0 || groupEntry(rt, group) == id;
}

}  // namespace

void moveFocus(engine& rt, bool backwards) {
  std::vector<size_t> candidates;
  for (size_t i = 0; i < rt.focusOrder.size(); i++) {
    if (rt.modal == 0 || rt.focusScopes[i].modal == rt.modal) candidates.push_back(i);
  }
  if (candidates.empty()) return;
  int n = static_cast<int>(candidates.size());
  int at = -1;
  uint64_t group = 0;
  for (int i = 0; i < n; i++) {
    if (rt.focusOrder[candidates[i]] != rt.focused) continue;
    at = i;
    group = rt.focusScopes[candidates[i]].group;
  }
  for (int s = 1; s <= n; s++) {
    int pick = 0;
    if (at < 0) {
      pick = backwards ? n - s : s - 1;
    } else {
      pick = ((backwards ? at - s : at + s) % n + n) % n;
    }
    size_t index = candidates[pick];
    if (!tabStop(rt, index)) continue;
    if (group != 0 && rt.focusScopes[index].group == group) continue;
    rt.focused = rt.focusOrder[index];
    rt.focusVisible = true;
    reveal(rt, rt.focused);
    return;
  }
}

}  // namespace orvo::ui
