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

void windowHandler::Focused() { w.focused(); }
void windowHandler::Blurred() { w.blurred(); }
void windowHandler::Moved() {
  stateChanged(w);
  w.placeFlyouts();
  w.onMove.fire();
}
void windowHandler::Resized() {
  stateChanged(w);
  w.placeFlyouts();
  w.onResize.fire();
}
void windowHandler::Maximized() {
  stateChanged(w);
  w.onMaximize.fire();
}
void windowHandler::Unmaximized() {
  stateChanged(w);
  w.onUnmaximize.fire();
}
void windowHandler::Minimized() {
  stateChanged(w);
  w.onMinimize.fire();
}
void windowHandler::Restored() {
  stateChanged(w);
  w.onRestore.fire();
}
void windowHandler::EnteredFullScreen() {
  stateChanged(w);
  w.onEnterFullScreen.fire();
}
void windowHandler::LeftFullScreen() {
  stateChanged(w);
  w.onLeaveFullScreen.fire();
}
bool windowHandler::ShouldClose() { return w.shouldClose(); }
void windowHandler::Closed() { w.closed(); }
void windowHandler::ClosedByPage() { w.close(); }

void windowHandler::TitleBarChanged() {
  if (ui::Conn* conn = w.conn(); conn != nullptr && conn->TitleBarChanged) conn->TitleBarChanged();
  sendTitleBar(w);
}
bool windowHandler::SurfaceEvent(const platform::SurfaceEvent& event) {
  return w.surfaceEvent(event);
}
void windowHandler::MenuItemClicked(int id) {
  if (w.native() != nullptr) menuItemClicked(id, w.shared_from_this());
}

bool windowHandler::WillNavigate(const platform::Navigation& navigation) {
  return willNavigate(w, navigation);
}
// The start of a navigation changes nothing until it commits.
void windowHandler::NavigationStarted(const std::string&) {}
void windowHandler::NavigationCommitted(const std::string& url) { navigationCommitted(w, url); }
void windowHandler::LoadFinished() { loadFinished(w); }
void windowHandler::LoadFailed(const std::string& url, int code, const std::string& description) {
  loadFailed(w, url, code, description);
}
void windowHandler::TitleChanged(const std::string& title) { titleChanged(w, title); }
void windowHandler::AudibleChanged(bool audible) { audibleChanged(w, audible); }
void windowHandler::CaptureStateChanged(platform::CaptureKind kind, platform::CaptureState state) {
  captureStateChanged(w, kind, state);
}
void windowHandler::RenderProcessGone(const std::string& reason) { renderProcessGone(w, reason); }
void windowHandler::Message(const std::string& message) { handleMessage(w, message); }
std::shared_ptr<platform::Window> windowHandler::NewWindow(
    const platform::NewWindowRequest& request) {
  return windowOpenRequested(w, request);
}
bool windowHandler::PermissionRequested(const std::vector<std::string>& permissions,
                                        const std::string& origin) {
  return permissionRequested(w, permissions, origin);
}
platform::AuthResponse windowHandler::AuthRequested(const platform::AuthRequest& request) {
  return authRequested(w, request);
}
bool windowHandler::HandlesCertificateErrors() { return handlesCertificateErrors(w); }
bool windowHandler::CertificateError(const platform::CertificateError& error) {
  return certificateError(w, error);
}
bool windowHandler::HandlesContextMenu() { return handlesContextMenu(w); }
platform::ContextMenuResponse windowHandler::ContextMenu(const platform::ContextMenu& menu) {
  return contextMenu(w, menu);
}
std::string windowHandler::DownloadStarted(const std::string& url,
                                           const std::string& suggestedName) {
  return downloadStarted(w, url, suggestedName);
}
void windowHandler::DownloadFinished(const std::string& url, const std::string& path,
                                     base::Error err) {
  downloadFinished(w, url, path, std::move(err));
}
void windowHandler::SchemeRequest(platform::SchemeRequest& request) {
  Protocol().serve(w, request);
}
void windowHandler::SchemeDownload(const std::string& url) { schemeDownload(w, url); }

}  // namespace orvo
