/*
 * Takes a window through showing, hiding, closing, focus changes and file drops. Closing runs from
 * close(), which handlers can prevent, through destroy(), which they cannot, to closed(), which
 * tears down the window's parts and its registry entry. Focus changes are written to the registry
 * and drawn later by one posted update. The registry's list and focused window are guarded by its
 * mutex, which is released before handlers or other windows are called.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>

#include "base/json.h"
#include "orvo/ui/window/window_host.h"
#include "orvo/window/registry.h"
#include "orvo/window/session.h"
#include "orvo/window/webview.h"
#include "orvo/window/window.h"
#include "orvo/window/window_state.h"

namespace orvo {

void Window::show() {
  showLater_ = false;
  if (native_ == nullptr) return;
  bool wasVisible = native_->IsVisible();
  native_->Show();
  shown_ = true;
  if (!wasVisible) onShow.fire();
}

// A postponed show waits until framing is over. Show, ShowInactive and Hide each clear showLater_,
// so an explicit call replaces the postponed one.
void Window::settleShow() {
  if (showLater_ && !framing_) show();
}

void Window::Show() {
  App().onMain([this] { show(); });
}

void Window::ShowInactive() {
  App().onMain([this] {
    showLater_ = false;
    if (native_ == nullptr) return;
    bool wasVisible = native_->IsVisible();
    native_->ShowInactive();
    shown_ = true;
    // Shown without activation, the window is known not to hold the focus.
    if (!focusKnown_) {
      focusKnown_ = true;
      scheduleActive();
    }
    if (!wasVisible) onShow.fire();
  });
}

void Window::Hide() {
  App().onMain([this] {
    showLater_ = false;
    // Hiding a window that is already hidden fires no event, but the postponed show was cancelled
    // above all the same.
    if (native_ == nullptr || !native_->IsVisible()) return;
    native_->Hide();
    onHide.fire();
  });
}

void Window::Close() {
  App().onMain([this] { close(); });
}

void Window::Destroy() {
  App().onMain([this] { destroy(); });
}

// Asks the close handlers and runs closeState, but unlike close() does not destroy anything.
bool Window::shouldClose() {
  CloseEvent event;
  event.Window = this;
  onClose.fire(event);
  if (event.DefaultPrevented()) return false;
  closeState(*this);
  return true;
}

bool Window::close() {
  if (native_ == nullptr) return true;
  CloseEvent event;
  event.Window = this;
  onClose.fire(event);
  if (event.DefaultPrevented()) return false;
  destroy();
  return true;
}

void Window::destroy() {
  if (embedded_) {
    destroyWebView();
    return;
  }
  if (native_ == nullptr) return;
  // Kept alive past the registry's letting go inside the platform's Closed,
  // for the second Closed below: the caller may hold no reference (a page
  // closing its own window).
  std::shared_ptr<Window> self = shared_from_this();
  // The platform reports Closed while it closes; the second Closed below
  // then finds no platform window.
  closeState(*this);
  // The nested closed() resets native_, so this copy keeps the platform window alive until its own
  // Close() has returned.
  std::shared_ptr<platform::Window> native = native_;
  native->Close();
  closed();
}

void Window::closed() {
  if (embedded_) {
    destroyWebView();
    return;
  }
  if (native_ == nullptr) return;
  // Keeps this window alive while the registry lets go of it.
  std::shared_ptr<Window> self = shared_from_this();
  cancelDataDrag();
  // The web views go before the content that shows them.
  destroyWebViews();
  // Moving conn_ out leaves it null before Detach runs, so code reached from there finds no
  // connection.
  if (std::shared_ptr<ui::Conn> conn = std::move(conn_)) {
    contentMenu_.reset();
    if (conn->Detach) conn->Detach();
  }
  // From here on close() returns true at once, and a repeated destroy() or closed() does nothing.
  native_.reset();
  destroyed_ = true;
  base::CancelFunc pageCancel;
  {
    std::lock_guard<std::mutex> lock(ps_->mu);
    pageCancel = ps_->pageCancel;
  }
  if (pageCancel) pageCancel();
  if (std::shared_ptr<Session> session = std::move(ps_->session)) session->detach();

  windowreg::Registry& reg = windowreg::registry();
  std::vector<std::shared_ptr<Window>> children;
  bool wasFocused = false;
  {
    std::lock_guard<std::mutex> lock(reg.mu);
    std::erase(reg.list, self);
    if (reg.focused == self) {
      reg.focused.reset();
      wasFocused = true;
    }
    for (const std::shared_ptr<Window>& w : reg.list)
      if (w->parent_ == self) children.push_back(w);
  }
  if (wasFocused) scheduleActive();

  // Children are destroyed outside the lock, since each child's closed() takes the same mutex. The
  // depth keeps them from reporting the last window: with a parent and two children, both children
  // finish at depth 1 and stay silent, then the parent is back at 0 and reports once.
  ++reg.closingDepth;
  for (const std::shared_ptr<Window>& child : children) child->destroy();
  --reg.closingDepth;

  onClosed.fire();

  // Read only after the closed handlers ran, so a window they added to the registry counts as
  // open.
  bool empty;
  {
    std::lock_guard<std::mutex> lock(reg.mu);
    empty = reg.list.empty();
  }
  if (reg.closingDepth == 0 && empty) App().lastWindowClosed();
}

void Window::focused() {
  {
    windowreg::Registry& reg = windowreg::registry();
    std::lock_guard<std::mutex> lock(reg.mu);
    reg.focused = shared_from_this();
  }
  focusKnown_ = true;
  scheduleActive();
  onFocus.fire();
}

void Window::blurred() {
  {
    windowreg::Registry& reg = windowreg::registry();
    std::lock_guard<std::mutex> lock(reg.mu);
    // If another window has already taken the focus, this late blur must not erase it.
    if (reg.focused.get() == this) reg.focused.reset();
  }
  scheduleActive();
  onBlur.fire();
}

// Merges bursts of changes: a blur of one window followed by the focus of another posts a single
// update, which sees only the final state.
void scheduleActive() {
  windowreg::Registry& reg = windowreg::registry();
  if (reg.activeScheduled) return;
  reg.activeScheduled = true;
  App().post(updateActive);
}

void updateActive() {
  windowreg::Registry& reg = windowreg::registry();
  // Cleared before the work, so a change made during the update schedules another run.
  reg.activeScheduled = false;
  ++reg.activeUpdates;
  std::vector<std::shared_ptr<Window>> windows;
  std::shared_ptr<Window> focusedWindow;
  {
    std::lock_guard<std::mutex> lock(reg.mu);
    windows = reg.list;
    focusedWindow = reg.focused;
  }
  for (const std::shared_ptr<Window>& w : windows)
    if (w->native() != nullptr) w->setActive(w->drawnActive(focusedWindow.get()));
}

// Until a window's focus state is known it is drawn active. Panels and windows with keepActive_
// are drawn active whatever has the focus.
bool Window::drawnActive(const Window* focusedWindow) const {
  if (keepActive_) return true;
  if (panel_ || !focusKnown_) return true;
  return focusedWindow == this;
}

void Window::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (conn_ != nullptr && conn_->ActiveChanged) conn_->ActiveChanged();
  sendActive(*this);
  // An embedded web view reports the active state of its host.
  for (const std::shared_ptr<Window>& v : webViews()) {
    v->active_ = active;
    sendActive(*v);
  }
}

namespace {

// Truncated to a whole number within the range of int64_t: the point may come
// from a page's message, which can carry any number.
int64_t wholePoints(double v) {
  if (std::isnan(v)) return 0;
  // Converting a double outside the range of int64_t is undefined, so both ends are clamped first.
  // 2^63 itself is one past the maximum; -2.7 becomes -2.
  if (v >= 0x1p63) return std::numeric_limits<int64_t>::max();
  if (v <= -0x1p63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(v));
}

}  // namespace

// Fires the drop event on the host when there is one, but sends the page message to this window's
// own page. Both carry the same whole coordinates, converted to the host's when the window is
// embedded.
void Window::filesDropped(const std::vector<std::string>& paths, double atX, double atY) {
  if (paths.empty()) return;
  std::shared_ptr<Window> host = host_.lock();
  if (webViewNative* adapter = embeddedNative()) std::tie(atX, atY) = adapter->toHost(atX, atY);
  int64_t x = wholePoints(atX);
  int64_t y = wholePoints(atY);
  FileDropEvent event{.Paths = paths, .X = static_cast<double>(x), .Y = static_cast<double>(y)};
  (host != nullptr ? host->onFileDrop : onFileDrop).fire(event);
  // Drawn content and pages that are not trusted get no message with the paths; the event above
  // has fired regardless.
  if (showsContent() || !ps_->trusted) return;
  base::Json payload = base::Json::object();
  payload["paths"] = paths;
  payload["x"] = x;
  payload["y"] = y;
  base::Result<std::string> json = base::EncodeJSON(payload, {.escape_html = base::EscapeHTML::No});
  if (json) enqueue(*this, eventMessage("orvo:file-drop", std::move(*json)), /*hold=*/true);
}

}  // namespace orvo
