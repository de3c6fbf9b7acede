#pragma once

// Actions: callbacks that view code registers while it builds (OnClick,
// OnChange, OnSubmit, OnShortcut, OnWindowShortcut) and that the engine runs
// after the build pass when their condition holds. They are the callback
// form of the per-frame queries: a click action fires where Clicked would
// be true, a shortcut action where Shortcut would be. The list lives for one
// build pass: it is emptied when the next pass starts, so a view registers
// its actions again in every pass.
//
// Thread contract: main (UI) thread only; callbacks run between build
// passes, never inside the view function.

#include <cstdint>
#include <functional>
#include <memory>

#include "orvo/internal/platform/surface_event.h"

namespace orvo::ui {

class engine;
struct node;
struct handleState;

enum class actionKind : uint8_t {
  kClick = 0,
  kChange = 1,
  kSubmit = 2,
  kShortcut = 3,        // of an element
  kWindowShortcut = 4,  // of the window
};

struct action {
  node* element = nullptr;              // the element of this pass; none for the window
  std::shared_ptr<handleState> handle;  // when set, the element bound to it instead
  actionKind kind = actionKind::kClick;
  platform::Modifiers mods = platform::ModNone;
  platform::Key key = platform::KeyNone;
  std::function<void()> fn;
  bool ready = false;
};

// OnClick, OnChange, OnSubmit and OnShortcut of an element: appends an
// action for n (nothing without a callback or outside a live engine's
// frame). A click action marks n clickable.
void addAction(node& n, actionKind kind, std::function<void()> fn);
void addShortcutAction(node& n, platform::Modifiers mods, platform::Key key,
                       std::function<void()> fn);
// OnWindowShortcut of the Context: nothing in inert content, nor while a
// modal is open and the element being built lies outside it.
void addWindowShortcut(engine& rt, platform::Modifiers mods, platform::Key key,
                       std::function<void()> fn);
// OnShortcut of the Context: a window shortcut when the element being built
// is the root, else a shortcut of the element being built.
void addContextShortcut(engine& rt, platform::Modifiers mods, platform::Key key,
                        std::function<void()> fn);
// OnShortcut of a Handle: a shortcut of the element the handle is bound to
// when the actions run.
void addHandleShortcut(engine& rt, std::shared_ptr<handleState> handle, platform::Modifiers mods,
                       platform::Key key, std::function<void()> fn);

// After the view has run and pending values are bound: change and submit
// actions whose element reports an undelivered change or submission. All
// ready ones are marked delivered first, then each runs in registration
// order and consumes the pass.
void runNoticeActions(engine& rt);
// After focus requests are applied: click and shortcut actions, in
// registration order; each one that fires consumes the pass and runs at
// once.
void runActions(engine& rt);

}  // namespace orvo::ui
