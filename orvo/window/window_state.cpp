/*
 * Keeps the process's table of saved window states and moves it between windows and the store.
 * restoreWindowState puts a saved entry into a window's options, and initState records the first
 * entry of a window. After that stateChanged delays a captureState call until changes pause, and
 * closeState captures at once and saves. The table is an immutable snapshot that is replaced as a
 * whole, and a dirty flag decides whether a save writes anything.
 */
#include "orvo/window/window_state.h"

#include <algorithm>
#include <atomic>

#include "base/atomic_write.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/json.h"
#include "base/json_read.h"
#include "base/os_error.h"
#include "orvo/app.h"
#include "orvo/appfile.h"
#include "orvo/internal/platform/services.h"
#include "orvo/window/window.h"

namespace orvo {

namespace {

constexpr auto kCaptureDelay = std::chrono::milliseconds(300);

// store and clock are borrowed pointers, where null selects the default. dirty means that the
// table holds changes the store has not yet accepted.
struct StateTable {
  std::shared_ptr<const WindowStates> table = std::make_shared<WindowStates>();
  bool loaded = false;
  bool dirty = false;
  WindowStateStore* store = nullptr;
  base::Clock* clock = nullptr;
};

StateTable& states() {
  // Never deleted, so the table stays usable while other static objects are destroyed at exit.
  static StateTable* shared = new StateTable();
  return *shared;
}

WindowStateStore& store() {
  // The folder is looked up at each load and save, not when the file store is built.
  static WindowStateFile* file = new WindowStateFile([] { return App().Path("userData"); });
  return states().store != nullptr ? *states().store : *file;
}

// Readers that already hold the old snapshot keep it unchanged.
void publish(WindowStates table) {
  std::atomic_store(&states().table, std::make_shared<const WindowStates>(std::move(table)));
}

std::shared_ptr<const WindowStates> current() { return std::atomic_load(&states().table); }

void loadWindowStates() {
  StateTable& s = states();
  if (s.loaded) return;
  // Set before the load, so a failed load is not tried again. Loading leaves dirty alone, so an
  // unreadable file is not overwritten until some entry changes.
  s.loaded = true;
  base::Result<std::optional<WindowStates>> loaded = store().LoadWindowStates();
  // An unreadable or undecodable file counts as an empty table.
  publish(loaded && *loaded ? **loaded : WindowStates{});
}

// Copies, edits and republishes, so two writers at once could lose an entry; calls must stay on
// one thread.
void storeEntry(const std::string& key, const WindowState& state) {
  WindowStates table = *current();
  table[key] = state;
  publish(std::move(table));
  states().dirty = true;
}

base::Result<std::string> stateFilePath(const std::function<base::Result<std::string>()>& folder) {
  base::Result<std::string> dir = folder();
  if (!dir) return base::Fail(dir.error());
  return base::filepath::Join({*dir, "window-state.json"});
}

}  // namespace

base::Result<std::optional<WindowStates>> WindowStateFile::LoadWindowStates() {
  base::Result<std::string> path = stateFilePath(folder_);
  if (!path) return base::Fail(path.error());
  base::Result<std::string> text = readAppFile(*path);
  // A missing file is a success without a table, so this test must come before the general error
  // return.
  if (!text && base::Is(text.error(), base::ErrNotExist())) return std::optional<WindowStates>();
  if (!text) return base::Fail(text.error());
  base::Result<WindowStates> table = decodeReadableWindowStates(*text);
  if (!table) return base::Fail(table.error());
  return std::optional<WindowStates>(std::move(*table));
}

base::Result<void> WindowStateFile::SaveWindowStates(const WindowStates& table) {
  base::Result<std::string> path = stateFilePath(folder_);
  if (!path) return base::Fail(path.error());
  base::Result<std::string> text = encodeWindowStates(table);
  if (!text) return base::Fail(text.error());
  // A rename that fails (a folder in the file's place) takes its temporary
  // file away again.
  return base::WritePreferenceFile(*path, *text, {.file_mode = 0644});
}

WindowState captureWindowState(const WindowState& previous, platform::Window& w) {
  WindowState next = previous;
  next.Maximized = w.IsMaximized();
  next.FullScreen = w.IsFullScreen();
  // Only the flags change here; the frame stays the last normal one. A window at 800x600 that is
  // maximised to 1920x1080 keeps 800x600 for its later return.
  if (next.Maximized || next.FullScreen || w.IsMinimized()) return next;
  platform::Rect bounds = w.Bounds();
  platform::Rect pixels;
  if (auto* withPixels = dynamic_cast<platform::WindowStateWindow*>(&w)) {
    pixels = withPixels->WindowStateBounds();
    // The frame and its pixel bounds are replaced together or not at all, so they describe the
    // same moment.
    if (pixels.Width < 1 || pixels.Height < 1) return next;
  }
  if (bounds.Width <= 0 || bounds.Height <= 0) return next;
  next.X = bounds.X;
  next.Y = bounds.Y;
  next.Width = bounds.Width;
  next.Height = bounds.Height;
  next.PixelX = pixels.X;
  next.PixelY = pixels.Y;
  next.PixelWidth = pixels.Width;
  next.PixelHeight = pixels.Height;
  return next;
}

// A table that is already loaded is not read again from the new store.
void useWindowStateStore(WindowStateStore* store) { states().store = store; }
void useWindowStateClock(base::Clock* clock) { states().clock = clock; }

namespace {

std::vector<platform::Display> displays() {
  platform::Screen* screen = App().backend().Screen();
  return screen != nullptr ? screen->Displays() : std::vector<platform::Display>{};
}

}  // namespace

void restoreWindowState(const std::string& key, platform::WindowOptions& options) {
  loadWindowStates();
  std::shared_ptr<const WindowStates> table = current();
  auto found = table->find(key);
  // Without an entry of positive size the caller's options stay untouched.
  if (found == table->end() || found->second.Width <= 0 || found->second.Height <= 0) return;
  restoreWindowStateFrom(found->second, options, displays(),
                         dynamic_cast<platform::WindowStateBackend*>(&App().backend()));
}

void initState(Window& w, const platform::WindowOptions& o) {
  loadWindowStates();
  // An existing entry already holds a normal frame, which captureState carries over when the
  // window is maximised or full screen.
  if (current()->contains(w.stateKey()) || (!o.Maximized && !o.FullScreen)) {
    captureState(w);
    return;
  }
  // A window made maximised or full screen shows no normal frame to capture.
  WindowState s{.X = o.X,
                .Y = o.Y,
                .Width = o.Width,
                .Height = o.Height,
                .Maximized = o.Maximized,
                .FullScreen = o.FullScreen};
  if (o.Center) {
    std::vector<platform::Display> all = displays();
    if (const platform::Display* primary = detail::primaryDisplay(all)) {
      const platform::Rect& a = primary->WorkArea;
      // An 800 wide window in a work area from 0 to 1920 gets X = 0 + (1920 - 800) / 2 = 560.
      // Without a display the X and Y of the options stand.
      s.X = a.X + (a.Width - s.Width) / 2;
      s.Y = a.Y + (a.Height - s.Height) / 2;
    }
  }
  storeEntry(w.stateKey(), s);
}

void stateChanged(Window& w) {
  if (w.stateKey().empty()) return;
  std::shared_ptr<base::Timer>& timer = w.stateTimer();
  if (timer != nullptr) {
    // Each change starts the wait anew: moves at 0, 100 and 200 ms lead to one capture, posted at
    // about 500 ms.
    timer->Reset(kCaptureDelay);
    return;
  }
  base::Clock& clock = states().clock != nullptr ? *states().clock : base::RealClock();
  // The timer only posts: the capture runs on the main thread.
  timer = clock.AfterFunc(kCaptureDelay, [weak = std::weak_ptr<Window>(w.shared_from_this())] {
    App().post([weak] {
      if (std::shared_ptr<Window> live = weak.lock()) captureState(*live);
    });
  });
}

void captureState(Window& w) {
  if (w.stateKey().empty() || w.native() == nullptr) return;
  loadWindowStates();
  std::shared_ptr<const WindowStates> table = current();
  auto found = table->find(w.stateKey());
  WindowState previous = found != table->end() ? found->second : WindowState{};
  WindowState next = captureWindowState(previous, *w.native());
  // A window first seen maximised has no earlier frame, so its size is still 0 and nothing is
  // stored.
  if (next.Width <= 0 || next.Height <= 0) return;
  // Storing an equal entry would set dirty and cause a needless write.
  if (found != table->end() && found->second == next) return;
  storeEntry(w.stateKey(), next);
}

void closeState(Window& w) {
  if (w.stateKey().empty()) return;
  // The pending capture is cancelled and done directly below, so changes from the last 300 ms are
  // not lost.
  if (std::shared_ptr<base::Timer> timer = std::exchange(w.stateTimer(), nullptr)) timer->Stop();
  captureState(w);
  saveWindowStates();
}

void saveWindowStates() {
  StateTable& s = states();
  if (!s.dirty) return;
  // A failed write stays dirty, so the next save tries again.
  s.dirty = !store().SaveWindowStates(*current()).has_value();
}

WindowStates windowStates() {
  loadWindowStates();
  return *current();
}

// Unsaved changes are dropped, while the chosen store and clock stay; the next use loads again.
void resetWindowStates() {
  StateTable& s = states();
  publish({});
  s.loaded = false;
  s.dirty = false;
}

}  // namespace orvo
