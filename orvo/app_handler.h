#pragma once

// appHandler is the framework's side of platform::AppHandler: the native
// backend reports every application-wide event to it, and it forwards each to
// the application object, the main-thread queue or a module, so that the
// application hears backend events through its listener lists. It keeps no
// state of its own. Internal to the framework.
//
// Thread contract: the backend calls every method on the main thread.

#include "orvo/forward.h"
#include "orvo/internal/platform/app_handler.h"

namespace orvo {

class appHandler final : public platform::AppHandler {
 public:
  explicit appHandler(Application& app) : app_(app) {}

  void Ready() override;
  void Dispatch() override;
  bool QuitRequested() override;
  void Terminating() override;
  void Activated(bool hasVisibleWindow) override;
  void DidBecomeActive() override;
  void DidResignActive() override;
  void OpenFiles(const std::vector<std::string>& paths) override;
  void OpenURLs(const std::vector<std::string>& urls) override;
  void MenuItemClicked(int id) override;
  void HotkeyPressed(int id) override;
  void NotificationClicked(const std::string& id) override;
  void DisplaysChanged() override;
  void LocaleChanged() override;
  void ThemeChanged() override;
  void NetworkChanged(platform::NetworkStatus status) override;
  void PowerEvent(const std::string& name) override;
  void MediaCommand(platform::MediaCommand command, base::Duration position) override;

 private:
  Application& app_;
};

}  // namespace orvo
