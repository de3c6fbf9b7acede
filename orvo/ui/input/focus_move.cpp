#include "orvo/ui/input/focus_move.h"

#include <vector>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/keys.h"
#include "orvo/ui/scroll/scrolling.h"

namespace orvo::ui {
namespace {

bool skipped(const engine& rt, uint64_t id) {
  auto found = rt.states.find(id);
  return found == rt.states.end() || (found->second->flags & kFlagNotTabStop) != 0;
}

bool memberOf(const engine& rt, uint64_t id, uint64_t group) {
  auto found = rt.memberOf.find(id);
  return found != rt.memberOf.end() && found->second == group;
}

bool tabStop(const engine& rt, size_t at) {
  uint64_t id = rt.focusOrder[at];
  if (skipped(rt, id)) return false;
  uint64_t group = rt.focusScopes[at].group;
  return group == 0 || groupEntry(rt, group) == id;
}

bool has(Orientation o, Orientation bit) {
  return (static_cast<uint8_t>(o) & static_cast<uint8_t>(bit)) != 0;
}

}  // namespace

node& focusTarget(node& n) {
  // Bounded, so that elements forwarding to each other cannot trap it.
  constexpr int kMaxHops = 16;
  node* at = &n;
  for (int hops = 0; hops < kMaxHops; hops++) {
    node* to = at->extra().focusTo;
    if (to == nullptr || to == at || to->c != n.c) break;
    at = to;
  }
  return *at;
}

void restartBlink(engine& rt) { rt.blinkStart = rt.now(); }

void focusOn(engine& rt, uint64_t id) {
  rt.focused = id;
  restartBlink(rt);
}

uint64_t groupEntry(const engine& rt, uint64_t group) {
  auto info = rt.groups.find(group);
  uint64_t checked = info != rt.groups.end() ? info->second.checked : 0;
  bool chooses = info != rt.groups.end() && info->second.chooses;
  // A tab list or segmented control is entered at its chosen member, not at
  // the one last visited with the arrows.
  auto last = rt.groupLast.find(group);
  if (last != rt.groupLast.end() && memberOf(rt, last->second, group) &&
      (!chooses || checked == 0) && !skipped(rt, last->second))
    return last->second;
  if (checked != 0 && !skipped(rt, checked)) return checked;
  for (size_t i = 0; i < rt.focusOrder.size(); i++) {
    if (rt.focusScopes[i].group == group && !skipped(rt, rt.focusOrder[i])) return rt.focusOrder[i];
  }
  return 0;
}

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
    focusOn(rt, rt.focusOrder[index]);
    rt.focusVisible = true;
    reveal(rt, rt.focused);
    // An element showing a web view hands the keyboard on to the page.
    auto shown = rt.states.find(rt.focused);
    if (shown != rt.states.end() && shown->second->webView != nullptr && rt.host != nullptr)
      rt.host->tabIntoWebView(shown->second->webView, backwards);
    return;
  }
}

bool groupKey(engine& rt, platform::Modifiers mods, platform::Key key) {
  if (mods != platform::ModNone) return false;
  auto belongs = rt.memberOf.find(rt.focused);
  if (belongs == rt.memberOf.end()) return false;
  uint64_t group = belongs->second;
  auto info = rt.groups.find(group);
  if (info == rt.groups.end()) return false;
  std::vector<uint64_t> members;
  int at = -1;
  for (size_t i = 0; i < rt.focusOrder.size(); i++) {
    if (rt.focusScopes[i].group != group) continue;
    if (rt.focusOrder[i] == rt.focused) at = static_cast<int>(members.size());
    members.push_back(rt.focusOrder[i]);
  }
  if (at < 0) return false;
  auto n = static_cast<int>(members.size());
  const groupInfo& g = info->second;
  platform::Key next = platform::KeyNone, previous = platform::KeyNone;
  platform::Key nextDown = platform::KeyNone, previousUp = platform::KeyNone;
  if (has(g.orient, Orientation::kHorizontal)) {
    next = g.rtl ? platform::KeyArrowLeft : platform::KeyArrowRight;
    previous = g.rtl ? platform::KeyArrowRight : platform::KeyArrowLeft;
  }
  if (has(g.orient, Orientation::kVertical)) {
    nextDown = platform::KeyArrowDown;
    previousUp = platform::KeyArrowUp;
  }
  int pick = 0;
  if (key == next || key == nextDown) {
    pick = (at + 1) % n;
  } else if (key == previous || key == previousUp) {
    pick = (at - 1 + n) % n;
  } else if (key == platform::KeyHome) {
    pick = 0;
  } else if (key == platform::KeyEnd) {
    pick = n - 1;
  } else {
    return false;
  }
  uint64_t chosen = members[pick];
  focusOn(rt, chosen);
  rt.focusVisible = true;
  rt.groupLast[group] = chosen;
  auto st = rt.states.find(chosen);
  if (g.selects && st != rt.states.end() && (st->second->flags & kFlagPressTarget) != 0)
    addPlainClick(*st->second);
  reveal(rt, chosen);
  rt.requestFrame();
  return true;
}

void noteGroups(engine& rt) {
  rt.memberOf.clear();
  for (size_t i = 0; i < rt.focusOrder.size(); i++) {
    if (rt.focusScopes[i].group != 0) rt.memberOf[rt.focusOrder[i]] = rt.focusScopes[i].group;
  }
  std::erase_if(rt.groupLast, [&](const auto& entry) { return !rt.groups.contains(entry.first); });
  auto focused = rt.memberOf.find(rt.focused);
  if (focused != rt.memberOf.end()) rt.groupLast[focused->second] = rt.focused;
}

}  // namespace orvo::ui
