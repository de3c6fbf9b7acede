#pragma once

// Saved window states: a window made with a state key gets back its last
// frame, maximised and full-screen state, also after a restart. One table per
// process, keyed by state key, is loaded from a store on first use, updated
// 0.3 s after the last move or state change of a window, and written back
// when a keyed window closes and when the application finishes. The default
// store is "window-state.json" in the application's "userData" folder.
//
// Thread contract: main thread only, except the pure functions.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "orvo/internal/platform/service_records.h"
#include "orvo/internal/platform/window.h"

namespace orvo {

class Window;

struct WindowState {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool Maximized = false;
  bool FullScreen = false;
  int PixelX = 0;
  int PixelY = 0;
  int PixelWidth = 0;
  int PixelHeight = 0;
  friend bool operator==(const WindowState&, const WindowState&) = default;
};

using WindowStates = std::map<std::string, WindowState>;

// Where the table lives. Load answers nullopt for an absent table.
class WindowStateStore {
 public:
  virtual ~WindowStateStore() = default;
  [[nodiscard]] virtual base::Result<std::optional<WindowStates>> LoadWindowStates() = 0;
  [[nodiscard]] virtual base::Result<void> SaveWindowStates(const WindowStates& states) = 0;
};

// The file store over a user-data folder.
class WindowStateFile final : public WindowStateStore {
 public:
  // folder: the application's "userData" folder, or its error.
  explicit WindowStateFile(std::function<base::Result<std::string>()> folder)
      : folder_(std::move(folder)) {}
  base::Result<std::optional<WindowStates>> LoadWindowStates() override;
  base::Result<void> SaveWindowStates(const WindowStates& states) override;

 private:
  std::function<base::Result<std::string>()> folder_;
};

// The file's text: keys in byte order, two-space indentation, no final newline.
[[nodiscard]] base::Result<std::string> encodeWindowStates(const WindowStates& states);
// The table of a file's text; unknown keys are ignored.
[[nodiscard]] base::Result<WindowStates> decodeWindowStates(std::string_view text);
// The same, leaving out the entries that do not read as a window state, so
// that one damaged entry does not cost the other windows their places; only
// a text that is no JSON object fails.
[[nodiscard]] base::Result<WindowStates> decodeReadableWindowStates(std::string_view text);

// The capture rule: the new state of window w after previous.
WindowState captureWindowState(const WindowState& previous, platform::Window& w);
// The restore rule: adjusts the options for the saved state over these displays.
// restore is the backend's own restore step, null when it offers none.
void restoreWindowStateFrom(const WindowState& saved, platform::WindowOptions& options,
                            const std::vector<platform::Display>& displays,
                            platform::WindowStateBackend* restore);

namespace detail {
// The display with the menu bar, else the first one; null without displays.
const platform::Display* primaryDisplay(const std::vector<platform::Display>& displays);
}  // namespace detail

// ---- The process-wide table ----

// The store the table uses (null: the file in App()'s "userData" folder) and
// the clock of the capture timers (null: the real clock). Before any window
// with a state key is made.
void useWindowStateStore(WindowStateStore* store);
void useWindowStateClock(base::Clock* clock);

void restoreWindowState(const std::string& key, platform::WindowOptions& options);
void initState(Window& w, const platform::WindowOptions& options);
void stateChanged(Window& w);
void captureState(Window& w);
void closeState(Window& w);
// Writes the table when it changed since the last successful write.
void saveWindowStates();
// The table as it stands; loads it first.
WindowStates windowStates();
// For tests: forgets the table, as at process start.
void resetWindowStates();

}  // namespace orvo
