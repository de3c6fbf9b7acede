#pragma once

// QuietWindowHandler is a window handler for tests that need a native window
// but not its events: it allows what is asked, declines what is offered,
// counts closings and keeps the surface events it receives.
//
// Thread contract: main thread only, as window handlers are.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/platform/context_menu.h"
#include "orvo/internal/platform/page.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/internal/platform/window.h"
#include "orvo/internal/platform/window_handler.h"

namespace orvo::platform::testbackend {

class QuietWindowHandler final : public WindowHandler {
 public:
  void Focused() override {}
  void Blurred() override {}
  void Moved() override {}
  void Resized() override {}
  void Maximized() override {}
  void Unmaximized() override {}
  void Minimized() override {}
  void Restored() override {}
  void EnteredFullScreen() override {}
  void LeftFullScreen() override {}
  void TitleBarChanged() override {}
  bool ShouldClose() override { return true; }
  void Closed() override { ++closed; }
  void ClosedByPage() override {}
  bool SurfaceEvent(const platform::SurfaceEvent& event) override {
    surfaceEvents.push_back(event);
    return forward ? forward(event) : false;
  }
  void MenuItemClicked(int) override {}
  bool WillNavigate(const Navigation&) override { return true; }
  void NavigationStarted(const std::string&) override {}
  void NavigationCommitted(const std::string&) override {}
  void LoadFinished() override {}
  void LoadFailed(const std::string&, int, const std::string&) override {}
  void TitleChanged(const std::string&) override {}
  void AudibleChanged(bool) override {}
  void CaptureStateChanged(CaptureKind, platform::CaptureState) override {}
  void RenderProcessGone(const std::string&) override {}
  void Message(const std::string&) override {}
  std::shared_ptr<platform::Window> NewWindow(const NewWindowRequest&) override { return nullptr; }
  bool PermissionRequested(const std::vector<std::string>&, const std::string&) override {
    return false;
  }
  AuthResponse AuthRequested(const AuthRequest&) override { return {.Default = true}; }
  bool HandlesCertificateErrors() override { return false; }
  bool HandlesContextMenu() override { return false; }
  bool CertificateError(const platform::CertificateError&) override { return false; }
  ContextMenuResponse ContextMenu(const platform::ContextMenu&) override {
    return {.Default = true};
  }
  std::string DownloadStarted(const std::string&, const std::string&) override { return ""; }
  void DownloadFinished(const std::string&, const std::string&, base::Error) override {}
  void SchemeRequest(platform::SchemeRequest&) override {}
  void SchemeDownload(const std::string&) override {}

  int closed = 0;
  std::vector<platform::SurfaceEvent> surfaceEvents;
  // Where surface events go on after being recorded (a window host's entry).
  std::function<bool(const platform::SurfaceEvent&)> forward;
};

}  // namespace orvo::platform::testbackend
