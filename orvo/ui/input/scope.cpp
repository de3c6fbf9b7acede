// Focus scopes, modals and popovers: the scope each element is committed in,
// the Tab order with popovers placed after the elements they are attached
// to, keeping focus inside an active modal, and the queries overlay content
// uses to claim keys and to tell presses inside it from presses outside.

#include <utility>

#include "orvo/ui/core/runtime.h"

namespace orvo::ui {
namespace {

// Bounds the walk of press targets, so a cycle of anchors cannot hang a frame.
constexpr int kMaxPressSteps = 1000;

// The engine that n's queries may use, or null when the node, its context,
// engine or state is missing or the engine is closed.
engine* liveEngine(const node* n) {
  if (n == nullptr || n->c == nullptr || n->c->rt == nullptr || n->st == nullptr) return nullptr;
  engine* rt = n->c->rt;
  return rt->closed ? nullptr : rt;
}

// Whether the latest press since the last pass lies in n or in what n is
// attached to, following anchors (popovers) before parents.
bool pressWithin(const engine& rt, const node* n) {
  uint64_t id = rt.downs.back();
  const node* anchor = n->extra().popover;
  uint64_t target = anchor != nullptr ? anchor->id : 0;
  for (int step = 0; step < kMaxPressSteps && id != 0; step++) {
    if (id == n->id || (target != 0 && id == target)) return true;
    auto found = rt.states.find(id);
    if (found == rt.states.end()) return false;
    const state& st = *found->second;
    id = st.anchor != 0 ? st.anchor : st.parent;
  }
  return false;
}

}  // namespace

focusScope engine::enterScope(node* n) {
  focusScope saved = commitScope;
  if ((n->flags & kFlagModal) != 0 && !commitHidden) {
    commitScope = {n->id, 0, 0};
    modal = n->id;
    modalLayer = 0;
    for (const node* at = n; at != nullptr; at = at->parent) {
      if (at->parent != nullptr && at->parent->id == kOverlayId) modalLayer = at->id;
    }
  }
  if (const node* anchor = n->extra().popover; anchor != nullptr) {
    // A popover shares the modal scope of the element it is attached to,
    // not that of the overlay where it is built.
    uint64_t targetModal = anchor->st != nullptr ? anchor->st->scope : 0;
    commitScope = {targetModal, anchor->id, 0};
  }
  if (n->focusGroup != Orientation::kNone && commitScope.group == 0) {
    commitScope.group = n->id;
    groupInfo& info = groups[n->id];
    info = {};
    info.orient = n->focusGroup;
    info.rtl = (n->dir & kDirRTL) != 0;
    info.selects = n->extra().groupSelects;
    info.chooses =
        n->role == kRoleListBox || n->role == kRoleTabList || n->extra().widget == "Segmented";
  }
  if (n->st != nullptr) n->st->scope = commitScope.modal;
  return saved;
}

void engine::arrangeFocus() {
  for (const focusScope& scope : focusScopes) {
    if (scope.anchor == 0) continue;
    placePopovers();
    break;
  }
  if (modal == 0) return;
  auto found = states.find(focused);
  if (focused != 0 && found != states.end() && found->second->scope == modal) return;
  for (size_t i = 0; i < focusOrder.size(); i++) {
    if (focusScopes[i].modal != modal) continue;
    focused = focusOrder[i];
    return;
  }
}

void engine::placePopovers() {
  size_t count = focusOrder.size();
  popoverIndex_.clear();
  for (size_t i = 0; i < count; i++) popoverIndex_.emplace(focusOrder[i], static_cast<int>(i));
  if (popoverChildren_.size() < count) popoverChildren_.resize(count);
  for (size_t i = 0; i < count; i++) popoverChildren_[i].clear();
  bool listed = false;
  for (size_t i = 0; i < count; i++) {
    uint64_t anchor = focusScopes[i].anchor;
    if (anchor == 0) continue;
    auto at = popoverIndex_.find(anchor);
    if (at == popoverIndex_.end()) continue;
    popoverChildren_[at->second].push_back(static_cast<int>(i));
    listed = true;
  }
  if (!listed) return;

  popoverVisited_.assign(count, false);
  popoverOrder_.clear();
  popoverScopes_.clear();
  // Visits entry i and then, depth first, the entries listed under it; an
  // explicit stack keeps deep popover chains off the call stack.
  auto visit = [this](int first) {
    popoverStack_.clear();
    popoverStack_.push_back(first);
    while (!popoverStack_.empty()) {
      int i = popoverStack_.back();
      popoverStack_.pop_back();
      if (popoverVisited_[i]) continue;
      popoverVisited_[i] = true;
      popoverOrder_.push_back(focusOrder[i]);
      popoverScopes_.push_back(focusScopes[i]);
      const std::vector<int>& under = popoverChildren_[i];
      for (auto it = under.rbegin(); it != under.rend(); ++it) popoverStack_.push_back(*it);
    }
  };
  for (size_t i = 0; i < count; i++) {
    uint64_t anchor = focusScopes[i].anchor;
    if (anchor == 0 || !popoverIndex_.contains(anchor)) visit(static_cast<int>(i));
  }
  // Entries whose anchors form a cycle were not reached from a root.
  for (size_t i = 0; i < count; i++) visit(static_cast<int>(i));
  std::swap(focusOrder, popoverOrder_);
  std::swap(focusScopes, popoverScopes_);
}

node* node::Modal() {
  flags |= kFlagModal;
  return this;
}

bool node::OverlayShortcut(platform::Modifiers mods, platform::Key key) {
  engine* rt = liveEngine(this);
  if (rt == nullptr || c->inert) return false;
  rt->nextRegs.push_back(
      {id, mods, key, /*overlay=*/true, serial, /*retried=*/false, /*repeat=*/false});
  for (auto it = rt->delivered.begin(); it != rt->delivered.end(); ++it) {
    if (it->id != id || it->mods != mods || it->key != key) continue;
    rt->shortcutRepeat = it->repeat;
    rt->delivered.erase(it);
    rt->consumed = true;
    return true;
  }
  return false;
}

bool node::PressedOutside() {
  engine* rt = liveEngine(this);
  if (rt == nullptr || rt->downs.empty()) return false;
  // The press that opened an overlay must not close it again.
  if (st->born == rt->frame) return false;
  if (pressWithin(*rt, this)) return false;
  rt->consumed = true;
  return true;
}

bool node::PressedInside() {
  engine* rt = liveEngine(this);
  if (rt == nullptr || rt->downs.empty()) return false;
  return pressWithin(*rt, this);
}

}  // namespace orvo::ui
