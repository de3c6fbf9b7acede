#pragma once

// FrameworkWindows is the window layer the application core calls (see
// orvo/window_layer.h): close requests for quitting, the focused window,
// theme and locale fan-out and the windows' menus, over the process-wide
// registry. The program hands it to its Application before Run:
//
//   static orvo::FrameworkWindows windows;
//   orvo::App().useWindowLayer(windows);
//
// Thread contract: as WindowLayer (main thread, FocusedWindow any thread).

#include <memory>
#include <string>
#include <vector>

#include "orvo/window_layer.h"

namespace orvo {

class FrameworkWindows final : public WindowLayer {
 public:
  std::vector<std::function<bool()>> closeRequests() override;
  std::shared_ptr<Window> FocusedWindow() override;
  void saveWindowStates() override;
  void updateBackgrounds() override;
  void contentThemeChanged() override;
  void sendPreferences() override;
  void contentLocaleChanged() override;
  void pagesLocaleChanged(const std::string& tag) override;
  std::vector<WindowMenu> windowMenus() override;
  void setWindowMenu(Window& window, const platform::Menu& snapshot) override;
  platform::Window* nativeWindow(Window& window) override;
  std::shared_ptr<Window> hostWindow(Window& window) override;
  RoleTarget roleTarget(Window& window) override;
  [[nodiscard]] base::Result<void> writeClient(const std::string& path) override;
};

}  // namespace orvo
