#pragma once

// WindowLayer is what the application core needs of the framework's window
// layer: the open windows' close requests for the quit sequence, the focused
// window for menu clicks, saving window states at the end, the fan-out of a
// theme change to every window, and writing the typed page client. The window
// layer implements it and hands it to the Application; without one the
// program has no windows, and each operation has nothing to act on.
//
// Thread contract: main thread only, except FocusedWindow (any thread).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "orvo/forward.h"

namespace orvo {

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
  // Writes the typed client of the bound application services to path; does
  // nothing (and succeeds) when no generator is registered.
  [[nodiscard]] virtual base::Result<void> writeClient(const std::string& path) = 0;
};

}  // namespace orvo
