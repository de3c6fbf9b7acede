#pragma once

// Backend is the seam between the framework and the operating system: the
// framework never calls the system itself, everything native goes through the
// one Backend the application core makes per process. The macOS backend
// implements it; tests use an in-memory one (testbackend/).
//
// Life: the value is made once and lives for the process. `Init` is called
// exactly once, on the main thread, then `Run` once; `Run` returns after `Quit`.
// Native objects handed out (windows, trays, file watches, data stores) stay
// valid until their own Close or Destroy; service objects (Clipboard() and the
// rest) are borrowed and live as long as the backend.
//
// Thread contract: every method runs on the main thread and after `Init`,
// except IsMainThread, Signal and Wake, which any thread may call at any time
// (also before `Init`). Every handler method and completion callback is called
// on the main thread, exactly once for completions. Errors are returned, never
// thrown; an operation the platform cannot perform returns ErrUnsupported
// (unsupported.h) where its result has an error, and otherwise does nothing.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "orvo/internal/platform/app_controller.h"
#include "orvo/internal/platform/app_handler.h"
#include "orvo/internal/platform/app_records.h"
#include "orvo/internal/platform/forward.h"

namespace orvo::platform {

class Backend {
 public:
  virtual ~Backend() = default;

  // The application controller; the same object on every call.
  virtual AppController& App() = 0;
  // The applications installed on the machine.
  [[nodiscard]] virtual base::Result<std::vector<platform::Application>> Applications() = 0;
  // Binds the handler (which must outlive the backend), loads the system
  // frameworks, registers the backend's native classes and delegates, applies
  // the activation policy, installs the main run-loop source and starts
  // observing appearance, screens, system colours and locale. An error ends
  // the application's `Run`.
  [[nodiscard]] virtual base::Result<void> Init(AppHandler& handler, const AppOptions& options) = 0;
  // Whether the calling thread is the process's main thread. Any thread.
  virtual bool IsMainThread() = 0;
  // The backend's name; the macOS backend answers "darwin/wkwebview".
  virtual std::string Name() = 0;

  // Runs the native loop on the main thread; returns only after Quit.
  [[nodiscard]] virtual base::Result<void> Run() = 0;
  // Stops the native loop so that Run returns; a running modal session is
  // ended first and the loop stops after it.
  virtual void Quit() = 0;
  // Wakes the main run-loop source so that it fires soon on the main thread:
  // the backend drains its own queue, then calls Dispatch of the handler. Any
  // thread; signals that arrive before the source fires fold into one firing.
  virtual void Signal() = 0;
  // On the main thread, waits for one native event (at most half a second) and
  // handles it; fired run-loop sources count. Used to keep the loop turning
  // while the main thread waits for a result.
  virtual void Step() = 0;
  // Posts an empty application event so that a Step waiting on the main thread
  // returns at once. Any thread.
  virtual void Wake() = 0;

  // A native window built from the options, reporting to the handler. The
  // handler must stay alive until the window reported Closed or was destroyed.
  [[nodiscard]] virtual base::Result<std::shared_ptr<platform::Window>> NewWindow(
      const WindowOptions& options, WindowHandler& handler) = 0;
  // A status-bar item reporting to the handler (which must outlive it).
  [[nodiscard]] virtual base::Result<std::shared_ptr<Tray>> NewTray(TrayHandler& handler) = 0;
  // A file watcher handing its notices to the callback, on the watcher's own
  // background task, in order.
  [[nodiscard]] virtual base::Result<std::shared_ptr<FileWatch>> NewFileWatch(
      std::function<void(const FileWatchNotice&)> notice) = 0;

  // Replaces the application's menu bar by the snapshot.
  virtual void SetApplicationMenu(const Menu& menu) = 0;
  // Applies a changed item snapshot to every native item that shows it.
  virtual void UpdateMenuItem(const MenuItem& item) = 0;
  // Pops up a menu over the window at a point of its content, or at the mouse
  // position when point is null; returns when the menu closes. A chosen item
  // is reported through MenuItemClicked of the AppHandler. window may be null.
  virtual void PopupMenu(const Menu& menu, platform::Window* window, const Point* point) = 0;

  // Registers a system-wide hot key (accelerator text as in the accelerator
  // grammar); presses come through HotkeyPressed with the id.
  [[nodiscard]] virtual base::Result<void> RegisterHotkey(int id,
                                                          const std::string& accelerator) = 0;
  virtual void UnregisterHotkey(int id) = 0;

  // Whether desktop notifications can be shown (running from a bundle with a
  // notification centre).
  virtual bool NotificationsSupported() = 0;
  // Submits the notification; `done` gets the system's answer. A click comes
  // through NotificationClicked with the notification's ID.
  virtual void ShowNotification(const Notification& notification,
                                std::function<void(base::Error)> done) = 0;
  virtual void RemoveNotification(const std::string& id) = 0;
  virtual void RemoveAllNotifications() = 0;

  // Moves source over target: a plain rename when target does not exist, else
  // the system's atomic replace.
  [[nodiscard]] virtual base::Result<void> ReplaceFile(const std::string& target,
                                                       const std::string& source) = 0;
  // Whether the system web view can be loaded.
  virtual bool WebViewAvailable() = 0;
  // For the PostScript name of an installed font and radicals (sorted,
  // distinct, U+2E80 to U+2FDF), the ideograph the font draws with each
  // radical's glyph; radicals whose glyph no ideograph shares are absent.
  // None when no font has exactly that name or no radical is usable. Any
  // thread: printing repairs its PDF on the thread that printed.
  virtual std::optional<std::map<char32_t, char32_t>> RadicalIdeographs(
      const std::string& postScriptName, const std::vector<char32_t>& radicals) = 0;

  // The system services. Null when this backend offers no such service;
  // callers then behave as for ErrUnsupported.
  virtual platform::Clipboard* Clipboard() = 0;
  virtual platform::Dialogs* Dialogs() = 0;
  virtual platform::Network* Network() = 0;
  virtual platform::NowPlaying* NowPlaying() = 0;
  virtual platform::Power* Power() = 0;
  virtual platform::Screen* Screen() = 0;
  virtual platform::Secrets* Secrets() = 0;
  virtual platform::Shell* Shell() = 0;
  virtual platform::Theme* Theme() = 0;
};

}  // namespace orvo::platform
