#pragma once

// Handle is the reference to an element that a program keeps across passes,
// frames and windows. Each build binds it to the element that represents it
// (Element::Bind); through it the program asks for focus (applied after the
// view function has run, and waiting while the element is disabled or not
// built yet), asks whether the element or something inside it is focused,
// reads its committed bounds, finds the element of the current pass again
// (Context::Resolve) and attaches a shortcut to it.
//
//   ui::Handle search;                       // kept by the program
//   TextInput(ctx, &query).Bind(search);     // in the view, every pass
//   search.Focus();                          // anywhere on the UI thread
//
// Copies share one handle state; the zero Handle has none until its first
// binding or focus request. Thread contract: main (UI) thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "orvo/internal/scene/geometry.h"
#include "orvo/ui/core/element.h"

namespace orvo::ui {

class engine;

// One window's binding of a handle.
struct handleBinding {
  Context window;
  Element element;  // bound in the latest build of the window
  uint64_t id = 0;  // that element's id, refreshed after every pass
  bool requested = false;
  bool closed = false;
};

struct handleState {
  std::vector<std::shared_ptr<handleBinding>> bindings;
  bool pending = false;  // focus asked for before any binding existed
};

class Handle {
 public:
  // Asks for keyboard focus on the element in the given window (at most one
  // Context); without one, in the one window where the handle is bound, or
  // in the first window that binds it later. Stops the program with more
  // than one Context, or without one when bound in several live windows.
  template <class... C>
  void Focus(const C&... windows) {
    focus({&windows...});
  }
  template <class... C>
  void RequestFocus(const C&... windows) {
    focus({&windows...});
  }
  // Withdraws focus requests: in one window, or everywhere.
  template <class... C>
  void CancelFocus(const C&... windows) {
    cancelFocus({&windows...});
  }
  // The element (or its focus target) has focus and the window is focused.
  bool Focused(const Context& window) const;
  // Focus is on the element or inside it.
  bool FocusWithin(const Context& window) const;
  // The element's committed layout box, without transforms; zero when the
  // handle is not bound in that window.
  scene::Rect Bounds(const Context& window) const;
  // During a build of window: runs fn after the view function when the
  // chord was delivered to the handle's enabled element.
  void OnShortcut(const Context& window, platform::Modifiers mods, platform::Key key,
                  std::function<void()> fn);

  std::shared_ptr<handleState> st;

 private:
  void focus(std::initializer_list<const Context*> windows);
  void cancelFocus(std::initializer_list<const Context*> windows);
};

// The handle's binding in rt's window; created when create is set.
handleBinding* binding(Handle& h, engine* rt, bool create);
// Applies the waiting focus requests of rt's bindings; after each pass's
// view function.
void applyFocusRequests(engine& rt);
// Closes every binding of rt; when the engine closes.
void closeBindings(engine& rt);

}  // namespace orvo::ui
