/*
 * Forwards the application core's window calls to the free functions of the window layer, or
 * answers them by walking a snapshot of the registry. The class keeps no state of its own, so it
 * does not matter which instance is asked. The closures it returns hold their window by shared_ptr
 * and may run after the platform window is gone.
 */
#include "orvo/window/layer.h"

#include "orvo/services/service.h"
#include "orvo/ui/window/window_host.h"
#include "orvo/window/content.h"
#include "orvo/window/registry.h"
#include "orvo/window/window.h"
#include "orvo/window/window_handler.h"
#include "orvo/window/window_state.h"

namespace orvo {

// Builds the requests without closing anything yet. Each one returns true when its window closes
// or was already closed, and false when a close handler prevented it.
std::vector<std::function<bool()>> FrameworkWindows::closeRequests() {
  std::vector<std::function<bool()>> requests;
  for (const std::shared_ptr<Window>& w : windowreg::snapshot())
    requests.push_back([w] { return w->close(); });
  return requests;
}

std::shared_ptr<Window> FrameworkWindows::FocusedWindow() { return orvo::FocusedWindow(); }

void FrameworkWindows::saveWindowStates() { orvo::saveWindowStates(); }

void FrameworkWindows::updateBackgrounds() { orvo::updateBackgrounds(); }

void FrameworkWindows::contentThemeChanged() { orvo::contentThemeChanged(); }
void FrameworkWindows::contentLocaleChanged() { orvo::contentLocaleChanged(); }
// The tag is read again from the shown locale, which the change published.
void FrameworkWindows::sendPreferences() { sendAllPreferences(); }
void FrameworkWindows::pagesLocaleChanged(const std::string&) { orvo::pagesLocaleChanged(); }

std::vector<WindowMenu> FrameworkWindows::windowMenus() {
  std::vector<WindowMenu> menus;
  // A window without a platform window or without a menu is skipped, so an entry's menu is never
  // null.
  for (const std::shared_ptr<Window>& w : windowreg::snapshot())
    if (w->native() != nullptr && w->Menu() != nullptr) menus.push_back({w, w->Menu()});
  return menus;
}

void FrameworkWindows::setWindowMenu(Window& window, const platform::Menu& snapshot) {
  if (platform::Window* native = window.native()) native->SetMenu(&snapshot);
}

platform::Window* FrameworkWindows::nativeWindow(Window& window) { return window.native(); }

// Menu roles of an embedded web view act on the window that shows it.
std::shared_ptr<Window> FrameworkWindows::hostWindow(Window& window) { return window.host(); }

RoleTarget FrameworkWindows::roleTarget(Window& window) {
  RoleTarget target;
  target.Native = window.native();
  target.Drawn = window.showsContent();
  target.Handler = window.handler();
  // Closing from a web view's menu closes the window that shows it, not
  // just the page inside it.
  std::shared_ptr<Window> host = window.host();
  target.Close = [w = host != nullptr ? host : window.shared_from_this()] { w->close(); };
  target.ZoomChanged = [w = window.shared_from_this()] { zoomChanged(*w); };
  // The toggle stays empty for a window without a content connection, or whose connection offers
  // none, so test it before calling.
  if (ui::Conn* conn = window.conn(); conn != nullptr && conn->ToggleDevTools)
    target.ToggleContentDevTools = conn->ToggleDevTools;
  return target;
}

base::Result<void> FrameworkWindows::writeClient(const std::string& path) {
  return orvo::writeClient(path);
}

}  // namespace orvo
