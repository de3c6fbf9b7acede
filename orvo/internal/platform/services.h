#pragma once

// The system services of the platform contract: one object per service,
// handed out by the Backend (Clipboard(), Dialogs() and the rest; null when a
// backend offers no such service). The framework's thin modules reach the
// system only through these. The status-bar item is in tray.h, file watching
// in file_watch.h.
//
// Thread contract: every method runs on the main thread and answers
// synchronously unless it takes a completion; the backend brings the answers
// of its system callbacks back to the main thread before calling a
// completion. Service objects are borrowed from the backend and live as long
// as it does.

#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "orvo/internal/platform/app_records.h"
#include "orvo/internal/platform/forward.h"
#include "orvo/internal/platform/geometry.h"
#include "orvo/internal/platform/service_records.h"
#include "orvo/transfer/data.h"

namespace orvo::platform {

// What Secret answers for an item that is not stored; callers test for it
// by identity.
BASE_DEFINE_ERROR(ErrSecretNotFound, "orvo: secret not found");

// What a service answers, where it returns an error, when it is called off
// the main thread once the main loop no longer runs; the framework's modules
// answer the same once the application finished.
BASE_DEFINE_ERROR(ErrEventLoopStopped, "orvo: the event loop has stopped");

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // The native type identifiers currently on the clipboard.
  virtual std::vector<std::string> AvailableFormats() = 0;
  virtual void Clear() = 0;
  // Ends this process's use of the clipboard: lazy items of this process
  // still on it are removed and released.
  virtual void Close() = 0;
  // Turns every lazy representation this process put on the clipboard into
  // bytes, so that it survives the process.
  [[nodiscard]] virtual base::Result<void> Flush() = 0;
  // The transfer formats the clipboard can deliver.
  virtual std::vector<transfer::Format> Formats() = 0;
  // The clipboard's items restricted to formats (all when empty).
  [[nodiscard]] virtual base::Result<transfer::Data> ReadData(
      const std::vector<transfer::Format>& formats) = 0;
  // Empty when there is none.
  virtual std::string ReadHTML() = 0;
  // PNG bytes; empty when there is no picture.
  virtual Bytes ReadImage() = 0;
  virtual std::string ReadText() = 0;
  // Puts the data on the clipboard, keeping lazy representations lazy.
  // `released` is called once when the clipboard no longer holds the data
  // (replaced, copied out by Flush, or Close). Data without formats clears
  // the clipboard and calls it before returning. On failure returns the error
  // and never calls it.
  [[nodiscard]] virtual base::Result<void> WriteData(const transfer::Data& data,
                                                     std::function<void()> released) = 0;
  virtual void WriteHTML(const std::string& html) = 0;
  [[nodiscard]] virtual base::Result<void> WriteImage(const Bytes& png) = 0;
  virtual void WriteText(const std::string& text) = 0;
};

// An optional capability of a clipboard: a text write that reports when it
// is done. The macOS clipboard does not offer it.
class LaterClipboard {
 public:
  virtual ~LaterClipboard() = default;
  virtual void WriteTextThen(const std::string& text, std::function<void(base::Error)> done) = 0;
};

// Each dialog is a sheet of the window, or free-standing when window is null,
// and calls its completion once when it closes.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual void ShowMessageBox(platform::Window* window, const MessageBoxOptions& options,
                              std::function<void(MessageBoxResult, base::Error)> done) = 0;
  // A cancelled dialog completes with no paths and no error.
  virtual void ShowOpenDialog(platform::Window* window, const OpenDialogOptions& options,
                              std::function<void(std::vector<std::string>, base::Error)> done) = 0;
  // A cancelled dialog completes with an empty path and no error.
  virtual void ShowSaveDialog(platform::Window* window, const SaveDialogOptions& options,
                              std::function<void(std::string, base::Error)> done) = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // The system alert sound.
  virtual void Beep() = 0;
  // The icon the system shows for a file, as PNG bytes of size points.
  [[nodiscard]] virtual base::Result<Bytes> FileIcon(const std::string& path, int size) = 0;
  // Launches an application by path or identifier.
  [[nodiscard]] virtual base::Result<void> OpenApplication(const std::string& application) = 0;
  // Opens a URL with the user's default application for it.
  [[nodiscard]] virtual base::Result<void> OpenExternal(const std::string& url) = 0;
  // Opens a file or folder with its default application.
  [[nodiscard]] virtual base::Result<void> OpenPath(const std::string& path) = 0;
  // Reveals the item in the file browser.
  virtual void ShowItemInFolder(const std::string& path) = 0;
  [[nodiscard]] virtual base::Result<void> TrashItem(const std::string& path) = 0;
  // The icon the system shows for a file type or extension.
  [[nodiscard]] virtual base::Result<Bytes> TypeIcon(const std::string& type, int size) = 0;
};

class Screen {
 public:
  virtual ~Screen() = default;

  // The mouse position in screen points, rounded.
  virtual Point CursorPoint() = 0;
  // Every connected display.
  virtual std::vector<Display> Displays() = 0;
};

// Generic keychain items addressed by a service and a name. Unlike the
// other services, any thread: a keychain call may wait for the user, so the
// framework makes it off the main thread.
class Secrets {
 public:
  virtual ~Secrets() = default;

  // Deleting a missing item is no error.
  [[nodiscard]] virtual base::Result<void> DeleteSecret(const std::string& service,
                                                        const std::string& name) = 0;
  // A missing item fails with ErrSecretNotFound; other failures are
  // "keychain: <operation>: <message> (OSStatus <code>)".
  [[nodiscard]] virtual base::Result<Bytes> Secret(const std::string& service,
                                                   const std::string& name) = 0;
  // Creates or replaces.
  [[nodiscard]] virtual base::Result<void> SetSecret(const std::string& service,
                                                     const std::string& name,
                                                     const Bytes& value) = 0;
};

class Theme {
 public:
  virtual ~Theme() = default;

  virtual platform::FontRendering FontRendering() = 0;
  // The application's effective appearance is dark.
  virtual bool IsDark() = 0;
  virtual platform::Preferences Preferences() = 0;
  // "dark" forces the dark appearance, "light" the light one; anything else
  // follows the system.
  virtual void SetSource(const std::string& source) = 0;
  // The family of the interface font; empty: the toolkit's default.
  virtual std::string UIFont() = 0;
};

class Power {
 public:
  virtual ~Power() = default;

  // Time since the last user input event.
  virtual base::Duration IdleTime() = 0;
  // Prevents idle system sleep, and idle display sleep too when display is
  // true, until the returned function is called.
  virtual std::function<void()> KeepAwake(bool display, const std::string& reason) = 0;
  // The machine runs on its battery.
  virtual bool OnBattery() = 0;
  // From now on report power events through PowerEvent of the AppHandler.
  // Called once per process.
  virtual void Watch() = 0;
};

class Network {
 public:
  virtual ~Network() = default;

  // Waits at most one second for the system monitor's first answer, else
  // reports the last known status (initially offline).
  virtual NetworkStatus Status() = 0;
  // From now on report changes through NetworkChanged of the AppHandler.
  virtual void Watch() = 0;
};

class NowPlaying {
 public:
  virtual ~NowPlaying() = default;

  // Publishes what the application plays; null clears it.
  virtual void Set(const NowPlayingInfo* info) = 0;
};

}  // namespace orvo::platform
