/*
 * Passes the platform's reports about one window on to that Window. Focus, closing and surface
 * events go to its own methods; moves, resizes and changes of show state arm a delayed state
 * capture through stateChanged and then fire the matching listeners. Page events and questions go
 * to free functions, and the answers return to the platform unchanged. Except for Closed,
 * NavigationStarted and the two Handles queries, each method first takes a strong reference with
 * hold and keeps it until it returns. No state is kept here between calls.
 */
#include "orvo/window/window_handler.h"

#include "orvo/menus/menu.h"
#include "orvo/ui/window/window_host.h"
#include "orvo/window/context_menu.h"
#include "orvo/window/download.h"
#include "orvo/window/page_requests.h"
#include "orvo/window/page_state.h"
#include "orvo/window/protocol.h"
#include "orvo/window/window.h"
#include "orvo/window/window_state.h"

namespace orvo {

namespace {

// Each report keeps the window alive until it returns: a listener may close
// the window, and the registry's reference may have been its last.
std::shared_ptr<Window> hold(Window& w) { return w.weak_from_this().lock(); }

}  // namespace

void windowHandler::Focused() {
  // The result must be stored: as an unnamed temporary it would be released before the next
  // statement. It is null when no shared_ptr owns the window, and the call still goes to w.
  std::shared_ptr<Window> held = hold(w);
  w.focused();
}
void windowHandler::Blurred() {
  std::shared_ptr<Window> held = hold(w);
  w.blurred();
}
void windowHandler::Moved() {
  std::shared_ptr<Window> held = hold(w);
  // The capture is armed and the flyouts are placed before onMove fires, because a listener may
  // close the window and nothing has to follow it then.
  stateChanged(w);
  w.placeFlyouts();
  w.onMove.fire();
}
void windowHandler::Resized() {
  std::shared_ptr<Window> held = hold(w);
  stateChanged(w);
  w.placeFlyouts();
  w.onResize.fire();
}
void windowHandler::Maximized() {
  std::shared_ptr<Window> held = hold(w);
  // This only starts or restarts a 300 ms timer, so the listeners run before that timer's capture.
  // The other show-state reports below keep the same order.
  stateChanged(w);
  w.onMaximize.fire();
}
void windowHandler::Unmaximized() {
  std::shared_ptr<Window> held = hold(w);
  stateChanged(w);
  w.onUnmaximize.fire();
}
void windowHandler::Minimized() {
  std::shared_ptr<Window> held = hold(w);
  stateChanged(w);
  w.onMinimize.fire();
}
void windowHandler::Restored() {
  std::shared_ptr<Window> held = hold(w);
  stateChanged(w);
  w.onRestore.fire();
}
void windowHandler::EnteredFullScreen() {
  std::shared_ptr<Window> held = hold(w);
  stateChanged(w);
  w.onEnterFullScreen.fire();
}
void windowHandler::LeftFullScreen() {
  std::shared_ptr<Window> held = hold(w);
  stateChanged(w);
  w.onLeaveFullScreen.fire();
}
bool windowHandler::ShouldClose() {
  std::shared_ptr<Window> held = hold(w);
  // The answer is worked out before held is released, so w stays valid even if the other
  // references go away during the question.
  return w.shouldClose();
}
void windowHandler::Closed() { w.closed(); }
void windowHandler::ClosedByPage() {
  std::shared_ptr<Window> held = hold(w);
  // The page's own close goes straight to close(); ShouldClose is not asked at this point.
  w.close();
}

void windowHandler::TitleBarChanged() {
  std::shared_ptr<Window> held = hold(w);
  // The connection may be absent or its callback unset. Either way sendTitleBar still runs, and it
  // runs after the callback.
  if (ui::Conn* conn = w.conn(); conn != nullptr && conn->TitleBarChanged) conn->TitleBarChanged();
  sendTitleBar(w);
}
bool windowHandler::SurfaceEvent(const platform::SurfaceEvent& event) {
  std::shared_ptr<Window> held = hold(w);
  return w.surfaceEvent(event);
}
void windowHandler::MenuItemClicked(int id) {
  std::shared_ptr<Window> held = hold(w);
  // A click is dropped when there is no native window. The menu code is given an owning pointer of
  // its own, as held ends with this call.
  if (w.native() != nullptr) menuItemClicked(id, w.shared_from_this());
}

bool windowHandler::WillNavigate(const platform::Navigation& navigation) {
  std::shared_ptr<Window> held = hold(w);
  return willNavigate(w, navigation);
}
// The start of a navigation changes nothing until it commits.
void windowHandler::NavigationStarted(const std::string&) {}
void windowHandler::NavigationCommitted(const std::string& url) {
  std::shared_ptr<Window> held = hold(w);
  navigationCommitted(w, url);
}
void windowHandler::LoadFinished() {
  std::shared_ptr<Window> held = hold(w);
  loadFinished(w);
}
void windowHandler::LoadFailed(const std::string& url, int code, const std::string& description) {
  std::shared_ptr<Window> held = hold(w);
  loadFailed(w, url, code, description);
}
void windowHandler::TitleChanged(const std::string& title) {
  std::shared_ptr<Window> held = hold(w);
  titleChanged(w, title);
}
void windowHandler::AudibleChanged(bool audible) {
  std::shared_ptr<Window> held = hold(w);
  audibleChanged(w, audible);
}
void windowHandler::CaptureStateChanged(platform::CaptureKind kind, platform::CaptureState state) {
  std::shared_ptr<Window> held = hold(w);
  captureStateChanged(w, kind, state);
}
void windowHandler::RenderProcessGone(const std::string& reason) {
  std::shared_ptr<Window> held = hold(w);
  renderProcessGone(w, reason);
}
void windowHandler::Message(const std::string& message) {
  std::shared_ptr<Window> held = hold(w);
  handleMessage(w, message);
}
std::shared_ptr<platform::Window> windowHandler::NewWindow(
    const platform::NewWindowRequest& request) {
  std::shared_ptr<Window> held = hold(w);
  return windowOpenRequested(w, request);
}
bool windowHandler::PermissionRequested(const std::vector<std::string>& permissions,
                                        const std::string& origin) {
  std::shared_ptr<Window> held = hold(w);
  return permissionRequested(w, permissions, origin);
}
platform::AuthResponse windowHandler::AuthRequested(const platform::AuthRequest& request) {
  std::shared_ptr<Window> held = hold(w);
  return authRequested(w, request);
}
bool windowHandler::HandlesCertificateErrors() { return handlesCertificateErrors(w); }
bool windowHandler::CertificateError(const platform::CertificateError& error) {
  std::shared_ptr<Window> held = hold(w);
  return certificateError(w, error);
}
bool windowHandler::HandlesContextMenu() { return handlesContextMenu(w); }
platform::ContextMenuResponse windowHandler::ContextMenu(const platform::ContextMenu& menu) {
  std::shared_ptr<Window> held = hold(w);
  return contextMenu(w, menu);
}
std::string windowHandler::DownloadStarted(const std::string& url,
                                           const std::string& suggestedName) {
  std::shared_ptr<Window> held = hold(w);
  return downloadStarted(w, url, suggestedName);
}
void windowHandler::DownloadFinished(const std::string& url, const std::string& path,
                                     base::Error err) {
  std::shared_ptr<Window> held = hold(w);
  // err came in by value and is handed on here, so it must not be read after the move.
  downloadFinished(w, url, path, std::move(err));
}
void windowHandler::SchemeRequest(platform::SchemeRequest& request) {
  std::shared_ptr<Window> held = hold(w);
  // request is the platform's own object, taken by mutable reference: there is no return value to
  // carry an answer.
  Protocol().serve(w, request);
}
void windowHandler::SchemeDownload(const std::string& url) {
  std::shared_ptr<Window> held = hold(w);
  schemeDownload(w, url);
}

}  // namespace orvo
