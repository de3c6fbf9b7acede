#include "orvo/window/window_handler.h"

#include "orvo/menu.h"
#include "orvo/ui/window_host.h"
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
  // The page hears of it through the bridge's title-bar event once the page
  // bridge exists.
  if (ui::Conn* conn = w.conn(); conn != nullptr && conn->TitleBarChanged) conn->TitleBarChanged();
}
bool windowHandler::SurfaceEvent(const platform::SurfaceEvent& event) {
  return w.surfaceEvent(event);
}
void windowHandler::MenuItemClicked(int id) {
  if (w.native() != nullptr) menuItemClicked(id, w.shared_from_this());
}

// Windows show no web pages yet: these hooks answer as a window without a
// page would.
bool windowHandler::WillNavigate(const platform::Navigation&) { return true; }
void windowHandler::NavigationStarted(const std::string&) {}
void windowHandler::NavigationCommitted(const std::string&) {}
void windowHandler::LoadFinished() {}
void windowHandler::LoadFailed(const std::string&, int, const std::string&) {}
void windowHandler::TitleChanged(const std::string&) {}
void windowHandler::AudibleChanged(bool) {}
void windowHandler::CaptureStateChanged(platform::CaptureKind, platform::CaptureState) {}
void windowHandler::RenderProcessGone(const std::string&) {}
void windowHandler::Message(const std::string&) {}
std::shared_ptr<platform::Window> windowHandler::NewWindow(const platform::NewWindowRequest&) {
  return nullptr;
}
bool windowHandler::PermissionRequested(const std::vector<std::string>&, const std::string&) {
  return false;
}
platform::AuthResponse windowHandler::AuthRequested(const platform::AuthRequest&) {
  return {.Default = true};
}
bool windowHandler::CertificateError(const platform::CertificateError&) { return false; }
platform::ContextMenuResponse windowHandler::ContextMenu(const platform::ContextMenu&) {
  return {.Default = true};
}
std::string windowHandler::DownloadStarted(const std::string&, const std::string&) { return ""; }
void windowHandler::DownloadFinished(const std::string&, const std::string&, base::Error) {}
void windowHandler::SchemeRequest(platform::SchemeRequest& request) {
  request.Responder->Fail(base::Errorf("orvo: no handler for {}", request.URL));
}
void windowHandler::SchemeDownload(const std::string&) {}

}  // namespace orvo
