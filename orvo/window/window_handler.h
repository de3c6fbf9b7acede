/*
 * Declares the adapter through which the platform reaches a Window, built around a single
 * reference to it. Plain events return nothing, while questions such as ShouldClose, NewWindow and
 * AuthRequested return the answer to the platform. The adapter remembers nothing between calls, so
 * lasting state belongs in the Window or behind the functions the methods call.
 */
#pragma once

// windowHandler is a window's implementation of the platform's window
// handler: window events go to the Window; the page's questions wait for the
// page layer and meanwhile get the answers of a window without a page.
//
// Thread contract: main thread (the platform calls it there).

#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/platform/window_handler.h"

namespace orvo {

// A forward declaration is enough here, since the header only stores a reference and uses no
// member of the class.
class Window;

class windowHandler final : public platform::WindowHandler {
 public:
  // In w(w) the outer name is the member and the inner one the parameter.
  explicit windowHandler(Window& w) : w(w) {}

  void Focused() override;
  void Blurred() override;
  void Moved() override;
  void Resized() override;
  void Maximized() override;
  void Unmaximized() override;
  void Minimized() override;
  void Restored() override;
  void EnteredFullScreen() override;
  void LeftFullScreen() override;
  void TitleBarChanged() override;
  bool ShouldClose() override;
  void Closed() override;
  void ClosedByPage() override;
  bool SurfaceEvent(const platform::SurfaceEvent& event) override;
  void MenuItemClicked(int id) override;
  bool WillNavigate(const platform::Navigation& navigation) override;
  void NavigationStarted(const std::string& url) override;
  void NavigationCommitted(const std::string& url) override;
  void LoadFinished() override;
  void LoadFailed(const std::string& url, int code, const std::string& description) override;
  void TitleChanged(const std::string& title) override;
  void AudibleChanged(bool audible) override;
  void CaptureStateChanged(platform::CaptureKind kind, platform::CaptureState state) override;
  void RenderProcessGone(const std::string& reason) override;
  void Message(const std::string& message) override;
  std::shared_ptr<platform::Window> NewWindow(const platform::NewWindowRequest& request) override;
  bool PermissionRequested(const std::vector<std::string>& permissions,
                           const std::string& origin) override;
  platform::AuthResponse AuthRequested(const platform::AuthRequest& request) override;
  bool HandlesCertificateErrors() override;
  bool HandlesContextMenu() override;
  bool CertificateError(const platform::CertificateError& error) override;
  platform::ContextMenuResponse ContextMenu(const platform::ContextMenu& menu) override;
  std::string DownloadStarted(const std::string& url, const std::string& suggestedName) override;
  void DownloadFinished(const std::string& url, const std::string& path, base::Error err) override;
  void SchemeRequest(platform::SchemeRequest& request) override;
  void SchemeDownload(const std::string& url) override;

  // A reference and not an owner, so the handler must not be called once the window is destroyed.
  // A stored shared_ptr would keep the window alive as long as the handler; the methods take a
  // temporary one per call instead.
  Window& w;
};

}  // namespace orvo
