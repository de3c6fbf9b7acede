#pragma once

// WindowLayer is what the application core needs of the framework's window
// layer: the open windows' close requests for the quit sequence, the focused
// window for menu clicks, saving window states at the end, the fan-out of
// theme and locale changes to every window, the windows' menus and what menu
// roles act on, and writing the typed page client. The window layer
// implements it and hands it to the Application; without one the program has
// no windows, and each operation has nothing to act on.
//
// Thread contract: main thread only, except FocusedWindow (any thread).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "orvo/forward.h"
#include "orvo/internal/platform/forward.h"

namespace orvo {

// An open window's own menu.
struct WindowMenu {
  std::shared_ptr<orvo::Window> Window;
  std::shared_ptr<orvo::Menu> Menu;
};

// What performing a menu role needs of one window.
struct RoleTarget {
  // The native window; null once the window closed (roles then do nothing).
  platform::Window* Native = nullptr;
  // The window shows drawn content rather than a page.
  bool Drawn = false;
  // Receives the edit-command surface event of drawn content.
  platform::WindowHandler* Handler = nullptr;
  // Toggles the drawn content's inspector; empty without a surface connection.
  std::function<void()> ToggleContentDevTools;
  // Asks the window layer to close the window, or its host window when it is
  // embedded in one.
  std::function<void()> Close;
  // Tells the window layer that the page zoom changed.
  std::function<void()> ZoomChanged;
};

class WindowLayer {
 public:
  virtual ~WindowLayer() = default;

  // One close request per open window, in the registry's order, taken from
  // one copy of the registry. Each asks its window to close: the window's
  // close listeners may prevent it, and the request answers whether the
  // window is closed (a window already gone counts as closed).
  virtual std::vector<std::function<bool()>> closeRequests() = 0;
  // The window that last received keyboard focus; null when none.
  virtual std::shared_ptr<Window> FocusedWindow() = 0;
  // Writes the window-state map when it changed since the last save.
  virtual void saveWindowStates() = 0;
  // Theme fan-out: background colours of page windows, the drawn content's
  // theme, and the theme preferences sent to every page.
  virtual void updateBackgrounds() = 0;
  virtual void contentThemeChanged() = 0;
  virtual void sendPreferences() = 0;
  // Locale fan-out: the drawn content of every window re-reads the language
  // and region; every page gets the new locale tag.
  virtual void contentLocaleChanged() = 0;
  virtual void pagesLocaleChanged(const std::string& tag) = 0;

  // The menus of the open windows that have a menu and a native window, in
  // the registry's order, from one copy of the registry.
  virtual std::vector<WindowMenu> windowMenus() = 0;
  // Hands a snapshot of a window's menu to its native window.
  virtual void setWindowMenu(Window& window, const platform::Menu& snapshot) = 0;
  // The window's native window; null once it closed.
  virtual platform::Window* nativeWindow(Window& window) = 0;
  // The window this one is embedded in; null for a top-level window.
  virtual std::shared_ptr<Window> hostWindow(Window& window) = 0;
  // What a menu role acts on in the window.
  virtual RoleTarget roleTarget(Window& window) = 0;
  // Writes the typed client of the bound application services to path; does
  // nothing (and succeeds) when no generator is registered.
  [[nodiscard]] virtual base::Result<void> writeClient(const std::string& path) = 0;
};

}  // namespace orvo
