#pragma once

// AppHandler is how the backend reports application-wide events to the
// framework. The framework implements it (the application core's backend
// handler) and hands it to `Init` of the Backend.
//
// Thread contract: the backend calls every method on the main thread.

#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/platform/app_records.h"
#include "orvo/internal/platform/forward.h"

namespace orvo::platform {

class AppHandler {
 public:
  virtual ~AppHandler() = default;

  // Launching finished.
  virtual void Ready() = 0;
  // The main run-loop source fired, after the backend drained its own queue:
  // the framework drains its main-thread queue.
  virtual void Dispatch() = 0;
  // The system or the user asked to quit; true lets the backend stop its loop.
  virtual bool QuitRequested() = 0;
  // The process is about to end.
  virtual void Terminating() = 0;

  // The user reopened the running application (a Dock click); the argument
  // tells whether a window is visible.
  virtual void Activated(bool hasVisibleWindow) = 0;
  virtual void DidBecomeActive() = 0;
  virtual void DidResignActive() = 0;

  // The system asked the application to open files (paths) or URLs. When one
  // request carries both, OpenFiles comes first.
  virtual void OpenFiles(const std::vector<std::string>& paths) = 0;
  virtual void OpenURLs(const std::vector<std::string>& urls) = 0;

  // An item of the application, Dock, tray or popped-up menu was chosen; the id
  // is the item snapshot's ID.
  virtual void MenuItemClicked(int id) = 0;
  // A registered global hot key was pressed.
  virtual void HotkeyPressed(int id) = 0;
  // The user answered a notification.
  virtual void NotificationClicked(const std::string& id) = 0;

  // Displays were added, removed or rearranged.
  virtual void DisplaysChanged() = 0;
  // The system locale or the language preferences changed.
  virtual void LocaleChanged() = 0;
  // The effective appearance, the system colours or the accessibility display
  // options changed.
  virtual void ThemeChanged() = 0;
  // The network status changed while watched.
  virtual void NetworkChanged(NetworkStatus status) = 0;
  // A power event while watched: "suspend", "resume", "lock-screen", "unlock-screen".
  virtual void PowerEvent(const std::string& name) = 0;
  // A media remote command with its position; the macOS backend never reports one.
  virtual void MediaCommand(platform::MediaCommand command, base::Duration position) = 0;
};

}  // namespace orvo::platform
