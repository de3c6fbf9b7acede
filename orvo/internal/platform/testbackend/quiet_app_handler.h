#pragma once

// An application handler that ignores everything and allows quitting, for
// tools and tests that drive a backend: they override Ready and Dispatch,
// and whatever else they watch.
//
// Thread contract: as AppHandler's.

#include <string>
#include <vector>

#include "orvo/internal/platform/app_handler.h"

namespace orvo::platform::testbackend {

class QuietAppHandler : public AppHandler {
 public:
  void Ready() override {}
  void Dispatch() override {}
  bool QuitRequested() override { return true; }
  void Terminating() override {}
  void Activated(bool) override {}
  void DidBecomeActive() override {}
  void DidResignActive() override {}
  void OpenFiles(const std::vector<std::string>&) override {}
  void OpenURLs(const std::vector<std::string>&) override {}
  void MenuItemClicked(int) override {}
  void HotkeyPressed(int) override {}
  void NotificationClicked(const std::string&) override {}
  void DisplaysChanged() override {}
  void LocaleChanged() override {}
  void ThemeChanged() override {}
  void NetworkChanged(NetworkStatus) override {}
  void PowerEvent(const std::string&) override {}
  void MediaCommand(platform::MediaCommand, base::Duration) override {}
};

}  // namespace orvo::platform::testbackend
