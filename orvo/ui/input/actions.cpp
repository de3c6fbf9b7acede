#include "orvo/ui/input/actions.h"

#include <utility>
#include <vector>

#include "orvo/ui/core/handle.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/shortcut.h"
#include "orvo/ui/widgets/value_input.h"

namespace orvo::ui {
namespace {

engine* frameOf(const node& n) {
  if (n.c == nullptr || n.c->rt == nullptr) return nullptr;
  engine* rt = n.c->rt;
  return rt->closed || !rt->inFrame ? nullptr : rt;
}

// The action's element in this pass: the one bound to its handle when it
// has one, else its own; null when that is gone or of another window.
node* elementOf(engine& rt, const action& a) {
  node* n = a.element;
  if (a.handle != nullptr) {
    Handle h;
    h.st = a.handle;
    handleBinding* b = binding(h, &rt, /*create=*/false);
    n = b == nullptr || b->closed ? nullptr : b->element.node();
  }
  if (n == nullptr || n->c == nullptr || n->c->rt != &rt) return nullptr;
  return n;
}

bool ended(const engine& rt) { return rt.closed || rt.closing; }

}  // namespace

void addAction(node& n, actionKind kind, std::function<void()> fn) {
  engine* rt = frameOf(n);
  if (rt == nullptr || !fn) return;
  if (kind == actionKind::kClick) n.flags |= kFlagPressTarget;
  action a;
  a.element = &n;
  a.kind = kind;
  a.fn = std::move(fn);
  rt->actions.push_back(std::move(a));
}

void addShortcutAction(node& n, platform::Modifiers mods, platform::Key key,
                       std::function<void()> fn) {
  engine* rt = frameOf(n);
  if (rt == nullptr || !fn) return;
  action a;
  a.element = &n;
  a.kind = actionKind::kShortcut;
  a.mods = mods;
  a.key = key;
  a.fn = std::move(fn);
  rt->actions.push_back(std::move(a));
}

void addWindowShortcut(engine& rt, platform::Modifiers mods, platform::Key key,
                       std::function<void()> fn) {
  if (rt.closed || !rt.inFrame || !fn || !windowShortcutHere(rt)) return;
  action a;
  a.kind = actionKind::kWindowShortcut;
  a.mods = mods;
  a.key = key;
  a.fn = std::move(fn);
  rt.actions.push_back(std::move(a));
}

void addContextShortcut(engine& rt, platform::Modifiers mods, platform::Key key,
                        std::function<void()> fn) {
  if (rt.closed || !rt.inFrame || !fn || rt.c.parent == nullptr) return;
  if (rt.c.parent == rt.c.root) {
    addWindowShortcut(rt, mods, key, std::move(fn));
    return;
  }
  addShortcutAction(*rt.c.parent, mods, key, std::move(fn));
}

void addHandleShortcut(engine& rt, std::shared_ptr<handleState> handle, platform::Modifiers mods,
                       platform::Key key, std::function<void()> fn) {
  if (rt.closed || !rt.inFrame || handle == nullptr || !fn) return;
  action a;
  a.handle = std::move(handle);
  a.kind = actionKind::kShortcut;
  a.mods = mods;
  a.key = key;
  a.fn = std::move(fn);
  rt.actions.push_back(std::move(a));
}

void runNoticeActions(engine& rt) {
  std::vector<action>& list = rt.actions;
  for (action& a : list) {
    a.ready = false;
    if (a.kind != actionKind::kChange && a.kind != actionKind::kSubmit) continue;
    node* n = elementOf(rt, a);
    if (n == nullptr || !usable(*n)) continue;
    const state& st = *n->st;
    a.ready = a.kind == actionKind::kChange ? st.changed && !st.changeDelivered
                                            : st.submitted && !st.submitDelivered;
  }
  // Every ready action is marked before any runs, so that two actions on
  // one element both see the change, and neither sees it again later.
  for (action& a : list) {
    if (!a.ready) continue;
    state& st = *elementOf(rt, a)->st;
    if (a.kind == actionKind::kChange) {
      st.changeDelivered = true;
    } else {
      st.submitDelivered = true;
    }
  }
  // A callback may close the window; the list is read by index and its
  // callbacks are moved out before they run.
  for (size_t i = 0; i < list.size() && !ended(rt); i++) {
    if (!list[i].ready) continue;
    list[i].ready = false;
    std::function<void()> fn = list[i].fn;
    rt.consumed = true;
    fn();
  }
}

void runActions(engine& rt) {
  std::vector<action>& list = rt.actions;
  for (size_t i = 0; i < list.size() && !ended(rt); i++) {
    const action& a = list[i];
    bool fires = false;
    switch (a.kind) {
      case actionKind::kChange:
      case actionKind::kSubmit:
        continue;
      case actionKind::kWindowShortcut:
        fires = takeWindowShortcut(rt, a.mods, a.key);
        break;
      case actionKind::kClick: {
        node* n = elementOf(rt, a);
        fires = n != nullptr && usable(*n) && clicked(*n);
        break;
      }
      case actionKind::kShortcut: {
        node* n = elementOf(rt, a);
        fires = n != nullptr && usable(*n) && shortcut(*n, a.mods, a.key);
        break;
      }
    }
    if (!fires) continue;
    std::function<void()> fn = a.fn;
    rt.consumed = true;
    fn();
  }
}

}  // namespace orvo::ui
