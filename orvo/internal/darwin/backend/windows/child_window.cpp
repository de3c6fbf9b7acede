// Child windows and window ordering. An ordinary child window (not embedded,
// not a flyout, not modal, not a sheet) stays above its parent with its own
// children above it, hides and comes back with the parent, and shares the
// parent's level. The backend keeps children above their parents by
// ordering them itself, one queue turn after the parent moved in the stack;
// they become AppKit child windows (addChildWindow:ordered:) only while the
// parent, or an ancestor linked that way, is in full screen, where the
// children must follow it into its Space.

#include <algorithm>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/backend/windows/window_style.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"

namespace orvo::darwin::backend {
namespace {

// Sets orderingChildren for a scope and puts back what it was, so that the
// ordering hooks leave the backend's own ordering alone.
class orderingScope {
 public:
  explicit orderingScope(Backend& b) : b_(b), saved_(b.orderingChildren) {
    b.orderingChildren = true;
  }
  ~orderingScope() { b_.orderingChildren = saved_; }
  orderingScope(const orderingScope&) = delete;
  orderingScope& operator=(const orderingScope&) = delete;

 private:
  Backend& b_;
  bool saved_;
};

// The live windows whose parent is p, of any kind.
std::vector<std::shared_ptr<window>> withParent(const Backend& b, const window& p) {
  std::vector<std::shared_ptr<window>> out;
  for (const auto& [nsWindow, w] : b.byNSWindow) {
    if (w->parent.get() == &p && !w->closed) out.push_back(w);
  }
  return out;
}

bool hasChild(const Backend& b, const window& p) {
  return std::ranges::any_of(b.byNSWindow,
                             [&](const auto& entry) { return entry.second->isChildOf(p); });
}

// Whether x descends from p through child links without climbing through w,
// that is, without lying in w's own subtree.
bool inFamilyOutside(const window& x, const window& p, const window& w) {
  const window* at = &x;
  while (at->parent != nullptr && at->isChildOf(*at->parent)) {
    at = at->parent.get();
    if (at == &w) return false;
    if (at == &p) return true;
  }
  return false;
}

// The frontmost on-screen member of p's family outside w's subtree, or p's
// own window when none stands in front of p.
Id frontmostOfFamily(window& p, const window& w) {
  for (Id nsWindow : p.b.windowsFrontToBack()) {
    if (nsWindow == p.win) break;
    std::shared_ptr<window> x = p.b.windowByNSWindow(nsWindow);
    if (x == nullptr || x.get() == &w || !x->onScreen()) continue;
    if (inFamilyOutside(*x, p, w)) return nsWindow;
  }
  return p.win;
}

void hideAll(const std::vector<std::shared_ptr<window>>& siblings) {
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    window& c = *siblings[i];
    // Taken before c goes: AppKit orders a window's own AppKit child windows
    // out with it, and those must be remembered too.
    std::vector<std::shared_ptr<window>> own = c.children(/*includeHidden=*/false);
    c.hiddenWithParent = true;
    c.hiddenRank = int(i);
    send(c.win, "orderOut:", Id{0});
    hideAll(own);
  }
}

}  // namespace

std::vector<Id> Backend::windowsFrontToBack() {
  constexpr Word kAllSpaces = 16;
  std::vector<Id> out;
  withPool([&] {
    Id numbers = send(classNamed("NSWindow"), "windowNumbersWithOptions:", kAllSpaces);
    for (Id number : arrayItems(numbers)) {
      Id nsWindow = send(app.load(), "windowWithWindowNumber:", sendInt(number, "integerValue"));
      if (nsWindow != 0) out.push_back(nsWindow);
    }
  });
  return out;
}

bool window::onScreen() {
  return !closed && sendBool(win, "isVisible") && !sendBool(win, "isMiniaturized");
}

bool window::isChildOf(const window& p) const {
  return parent.get() == &p && !p.closed && !closed && host == nullptr && !opts.Flyout &&
         !opts.Modal && !sheet;
}

void window::applyLevel() {
  if (closed || host != nullptr || opts.Flyout) return;
  std::int64_t level = levelFor(onTop);
  if (parent != nullptr && !parent->closed && !opts.Modal && !sheet) {
    level = std::max(level, sendInt(parent->win, "level"));
  } else if (opts.Modal && parent != nullptr && parent->opts.Flyout && !parent->closed &&
             parent->win != 0) {
    level = std::max(level, sendInt(parent->win, "level"));
  }
  if (sendInt(win, "level") != level) send(win, "setLevel:", level);
  for (const std::shared_ptr<window>& c : withParent(b, *this)) {
    if (c->isChildOf(*this)) c->applyLevel();
  }
}

void window::showAboveParent(bool activate) {
  hiddenWithParent = false;
  if (parent != nullptr && isChildOf(*parent) && parent->onScreen()) {
    {
      orderingScope scope(b);
      orderAbove(frontmostOfFamily(*parent, *this));
    }
    if (activate) send(win, "makeKeyWindow");
  } else if (activate) {
    send(win, "makeKeyAndOrderFront:", Id{0});
  } else {
    send(win, "orderFrontRegardless");
  }
  attach();
  orderChildrenLater();
}

void window::orderAbove(Id other) {
  constexpr std::int64_t kAbove = 1;
  send(win, "orderWindow:relativeTo:", kAbove, sendInt(other, "windowNumber"));
}

void window::orderChildrenLater() {
  if (orderPending || closed || !hasChild(b, *this)) return;
  orderPending = true;
  std::weak_ptr<window> weak = weak_from_this();
  b.post([weak] {
    std::shared_ptr<window> w = weak.lock();
    if (w == nullptr) return;
    w->orderPending = false;
    if (w->closed || w->b.orderingChildren || !w->onScreen() || !hasChild(w->b, *w)) return;
    orderingScope scope(w->b);
    w->orderChildren();
  });
}

Id window::orderChildren() {
  Id top = win;
  std::vector<std::shared_ptr<window>> list = children(/*includeHidden=*/true);
  for (auto c = list.rbegin(); c != list.rend(); ++c) {
    (*c)->hiddenWithParent = false;
    (*c)->orderAbove(top);
    (*c)->attach();
    top = (*c)->orderChildren();
  }
  return top;
}

void window::hideChildren() {
  if (b.orderingChildren || !hasChild(b, *this)) return;
  orderingScope scope(b);
  hideAll(children(/*includeHidden=*/false));
}

std::vector<std::shared_ptr<window>> window::children(bool includeHidden) {
  std::vector<std::shared_ptr<window>> out;
  for (Id nsWindow : b.windowsFrontToBack()) {
    std::shared_ptr<window> c = b.windowByNSWindow(nsWindow);
    if (c != nullptr && c->isChildOf(*this) && c->onScreen()) out.push_back(c);
  }
  if (!includeHidden) return out;
  std::vector<std::shared_ptr<window>> hidden;
  for (const std::shared_ptr<window>& c : withParent(b, *this)) {
    if (c->isChildOf(*this) && c->hiddenWithParent && !c->onScreen()) hidden.push_back(c);
  }
  std::ranges::stable_sort(hidden, {}, &window::hiddenRank);
  for (std::shared_ptr<window>& c : hidden) {
    if (std::ranges::find(out, c) == out.end()) out.push_back(std::move(c));
  }
  return out;
}

void window::attach() {
  if (attached || parent == nullptr || !isChildOf(*parent)) return;
  if (!parent->childrenAttached && !parent->attached) return;
  if (!onScreen() || !parent->onScreen()) return;
  {
    constexpr std::int64_t kAbove = 1;
    orderingScope scope(b);
    send(parent->win, "addChildWindow:ordered:", win, kAbove);
  }
  attached = true;
  attachChildren();
}

void window::attachChildren() {
  std::vector<std::shared_ptr<window>> list = children(/*includeHidden=*/false);
  for (auto c = list.rbegin(); c != list.rend(); ++c) (*c)->attach();
}

void window::detach() {
  if (!attached) return;
  if (parent != nullptr) send(parent->win, "removeChildWindow:", win);
  attached = false;
  if (!childrenAttached) {
    for (const std::shared_ptr<window>& c : withParent(b, *this)) {
      if (c->attached) c->detach();
    }
  }
  applyLevel();
}

void window::leftFullScreen() {
  childrenAttached = false;
  if (!attached) {
    for (const std::shared_ptr<window>& c : withParent(b, *this)) {
      if (c->attached) c->detach();
    }
  }
  orderChildrenLater();
}

void window::releaseChildren() {
  for (const std::shared_ptr<window>& c : withParent(b, *this)) {
    c->detach();
    c->applyLevel();
  }
}

}  // namespace orvo::darwin::backend
