/*
 * Keeps one binding per window for a handle and turns focus requests into focus changes. A binding
 * is shared by the handle's state and the engine's `refs`: Bind stores the element during a build,
 * applyFocusRequests then records its id and grants waiting requests, and the focus and bounds
 * queries work from that id. closeBindings marks bindings closed, because a handle can outlive its
 * window.
 */
#include "orvo/ui/core/handle.h"

#include <utility>

#include "base/error.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {
namespace {

bool alive(const Context& window) { return window.alive() != nullptr; }

bool disabledNow(const node& n) {
  // The node tells what this pass built and the state what was committed before; either one blocks
  // focus.
  return n.IsDisabled() || (n.st != nullptr && (n.st->flags & kFlagDisabled) != 0);
}

// The live binding of h in window, without creating one.
const handleBinding* liveBinding(const Handle& h, const Context& window) {
  engine* rt = window.alive();
  if (rt == nullptr || h.st == nullptr) return nullptr;
  for (const auto& b : h.st->bindings) {
    if (b->window.sameWindow(rt->publicContext)) return b->closed ? nullptr : b.get();
  }
  return nullptr;
}

}  // namespace

handleBinding* binding(Handle& h, engine* rt, bool create) {
  if (rt == nullptr) return nullptr;
  if (h.st == nullptr) {
    if (!create) return nullptr;
    h.st = std::make_shared<handleState>();
  }
  for (const auto& b : h.st->bindings) {
    // Unlike liveBinding, this also returns a closed binding, so callers that need a live one must
    // check `closed`.
    if (b->window.sameWindow(rt->publicContext)) return b.get();
  }
  if (!create) return nullptr;
  auto made = std::make_shared<handleBinding>();
  made->window = rt->publicContext;
  // A request made before any binding existed goes to the first window that binds the handle.
  // Clearing `pending` keeps a second window from taking focus as well.
  made->requested = h.st->pending;
  h.st->pending = false;
  h.st->bindings.push_back(made);
  // Both lists share the object: the handle finds it by window, and the engine walks it after each
  // pass.
  rt->refs.push_back(made);
  return made.get();
}

Element Element::Bind(Handle& h) const {
  ui::node* n = node();
  if (n == nullptr) return *this;
  handleBinding* b = binding(h, n->c->rt, /*create=*/true);
  if (b == nullptr) return *this;
  ui::node* held = b->element.node();
  if (held != nullptr && held != n) {
    // Elements of one id are one element to the engine: a key given twice
    // under one parent (a record listed twice) shares its state and is
    // reported as such. The first keeps the handle, as it keeps the focus.
    if (held->id == n->id) return *this;
    base::Fatal("ui: Handle bound to two controls in one build");
  }
  b->element = *this;
  return *this;
}

Element Element::Ref(Handle& h) const { return Bind(h); }

void Handle::focus(std::initializer_list<const Context*> windows) {
  if (windows.size() > 1) base::Fatal("ui: Handle.Focus accepts one Context");
  handleBinding* b = nullptr;
  if (windows.size() == 1) {
    b = binding(*this, (*windows.begin())->alive(), /*create=*/true);
  } else {
    // A handle never bound still needs a state, or `pending` would have nowhere to be kept.
    if (st == nullptr) st = std::make_shared<handleState>();
    int live = 0;
    for (const auto& candidate : st->bindings) {
      if (candidate->closed || !alive(candidate->window)) continue;
      live++;
      b = candidate.get();
    }
    if (live > 1) base::Fatal("ui: Handle.Focus needs a Context when bound in several windows");
    if (live == 0) {
      st->pending = true;
      return;
    }
  }
  // With a Context given, b is null when that window is no longer alive, and the request is
  // dropped.
  if (b == nullptr || b->closed) return;
  b->requested = true;
  engine* rt = b->window.alive();
  // Inside a frame the flag is enough, as applyFocusRequests picks it up; outside one, a frame has
  // to be asked for.
  if (rt == nullptr || rt->inFrame) return;
  rt->repainting = false;
  rt->redraw = false;
  rt->requestFrame();
}

void Handle::cancelFocus(std::initializer_list<const Context*> windows) {
  if (st == nullptr) return;
  if (windows.size() > 1) base::Fatal("ui: Handle.CancelFocus accepts one Context");
  if (windows.size() == 1) {
    // Creates no binding just to clear it, and leaves `pending` as it is; only the call without a
    // Context withdraws that.
    if (handleBinding* b = binding(*this, (*windows.begin())->alive(), /*create=*/false))
      b->requested = false;
    return;
  }
  st->pending = false;
  for (const auto& b : st->bindings) b->requested = false;
}

bool Handle::Focused(const Context& window) const {
  const handleBinding* b = liveBinding(*this, window);
  if (b == nullptr || b->id == 0) return false;
  engine& rt = *window.alive();
  if (rt.focused != b->id) return false;
  // Set only when the element holds the focus, but before the window's own focus is considered, so
  // a false answer from an unfocused window counts as a read too.
  rt.focusRead = true;
  return rt.windowFocused;
}

bool Handle::FocusWithin(const Context& window) const {
  const handleBinding* b = liveBinding(*this, window);
  if (b == nullptr || b->id == 0) return false;
  engine& rt = *window.alive();
  // Set whatever the answer turns out to be.
  rt.withinRead = true;
  return focusWithin(rt, b->id);
}

scene::Rect Handle::Bounds(const Context& window) const {
  const handleBinding* b = liveBinding(*this, window);
  if (b == nullptr || b->id == 0) return {};
  // The id can outlast the element's state; the result is then a zero rectangle.
  const state* s = stateById(*window.alive(), b->id);
  if (s == nullptr) return {};
  return {s->x, s->y, s->w, s->h};
}

void Handle::OnShortcut(const Context& window, platform::Modifiers mods, platform::Key key,
                        std::function<void()> fn) {
  engine* rt = window.alive();
  if (rt == nullptr || st == nullptr) return;
  addHandleShortcut(*rt, st, mods, key, std::move(fn));
}

void applyFocusRequests(engine& rt) {
  for (const auto& b : rt.refs) {
    if (b->closed) continue;
    node* n = b->element.node();
    // Refreshed without a request too, since the queries depend on it; an element not built keeps
    // its last id.
    if (n != nullptr) b->id = n->id;
    if (!b->requested) continue;
    // `requested` stays set here, so the request waits for a later pass that builds the element.
    if (n == nullptr || n->c->rt != &rt || n->st == nullptr || rt.closed) continue;
    if (disabledNow(*n)) {
      // Enabled in this pass but still committed as disabled: the request
      // can be applied once the next frame has committed it, so one more
      // frame is asked for rather than waiting for unrelated input.
      if (!n->IsDisabled()) rt.animating = true;
      continue;
    }
    b->requested = false;
    b->id = n->id;
    // Already focused: the request is spent without causing another pass.
    if (rt.focused == n->id) continue;
    focusNode(*n);
    // Calls for another pass, so that the view is built again with the new focus.
    rt.consumed = true;
  }
}

void closeBindings(engine& rt) {
  for (const auto& b : rt.refs) {
    b->requested = false;
    // Handles may still share these objects after `refs` is cleared, so the mark has to be on the
    // binding itself.
    b->closed = true;
  }
  rt.refs.clear();
}

Element Context::Resolve(Handle& h) const {
  engine* rt = alive();
  // Elements belong to a build, so outside a frame the answer is an empty Element.
  if (rt == nullptr || !rt->inFrame) return Element();
  handleBinding* b = binding(h, rt, /*create=*/false);
  if (b == nullptr || b->closed || b->element.node() == nullptr) return Element();
  return b->element;
}

bool Context::Focused(const Handle& h) const { return h.Focused(*this); }

bool Context::FocusWithin(const Handle& h) const { return h.FocusWithin(*this); }

}  // namespace orvo::ui
