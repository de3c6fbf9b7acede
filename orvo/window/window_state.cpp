#include "orvo/window/window_state.h"

#include <algorithm>
#include <atomic>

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

struct StateTable {
  std::shared_ptr<const WindowStates> table = std::make_shared<WindowStates>();
  bool loaded = false;
  bool dirty = false;
  WindowStateStore* store = nullptr;
  base::Clock* clock = nullptr;
};

StateTable& states() {
  static StateTable* shared = new StateTable();
  return *shared;
}

WindowStateStore& store() {
  static WindowStateFile* file = new WindowStateFile([] { return App().Path("userData"); });
  return states().store != nullptr ? *states().store : *file;
}

void publish(WindowStates table) {
  std::atomic_store(&states().table, std::make_shared<const WindowStates>(std::move(table)));
}

std::shared_ptr<const WindowStates> current() { return std::atomic_load(&states().table); }

void loadWindowStates() {
  StateTable& s = states();
  if (s.loaded) return;
  s.loaded = true;
  base::Result<std::optional<WindowStates>> loaded = store().LoadWindowStates();
  // An unreadable or undecodable file counts as an empty table.
  publish(loaded && *loaded ? **loaded : WindowStates{});
}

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

// The display with the menu bar, else the first one; null without displays.
const platform::Display* primaryDisplay(const std::vector<platform::Display>& displays) {
  auto primary = std::ranges::find_if(displays, &platform::Display::Primary);
  if (primary != displays.end()) return &*primary;
  return displays.empty() ? nullptr : &displays.front();
}

// In 64 bits: a damaged or hand-edited file may hold any int, and X + Width
// must not overflow.
int64_t overlap(int64_t nearA, int64_t farA, int64_t nearB, int64_t farB) {
  return std::min(farA, farB) - std::max(nearA, nearB);
}

int64_t farEdge(int near, int length) { return int64_t{near} + length; }

}  // namespace

base::Result<std::string> encodeWindowStates(const WindowStates& states) {
  base::Json doc = base::Json::object();
  for (const auto& [key, s] : states) {  // a std::map: keys in byte order
    base::Json entry = {{"x", s.X}, {"y", s.Y}, {"width", s.Width}, {"height", s.Height}};
    if (s.Maximized) entry["maximized"] = true;
    if (s.FullScreen) entry["fullScreen"] = true;
    if (s.PixelX != 0) entry["pixelX"] = s.PixelX;
    if (s.PixelY != 0) entry["pixelY"] = s.PixelY;
    if (s.PixelWidth != 0) entry["pixelWidth"] = s.PixelWidth;
    if (s.PixelHeight != 0) entry["pixelHeight"] = s.PixelHeight;
    doc[key] = std::move(entry);
  }
  return base::EncodeJSON(doc, {.indent = "  "});
}

base::Result<WindowStates> decodeWindowStates(std::string_view text) {
  base::Result<base::Json> doc = base::ParseJSON(text);
  if (!doc) return base::Fail(doc.error());
  if (!doc->is_object())
    return base::Fail(base::detail::TypeError(*doc, "", "map[string]WindowState"));
  WindowStates table;
  for (const auto& [key, value] : doc->items()) {
    if (!value.is_object()) return base::Fail(base::detail::TypeError(value, key, "WindowState"));
    WindowState s;
    struct Field {
      std::string_view name;
      int* out;
    };
    for (Field f :
         {Field{"x", &s.X}, Field{"y", &s.Y}, Field{"width", &s.Width}, Field{"height", &s.Height},
          Field{"pixelX", &s.PixelX}, Field{"pixelY", &s.PixelY},
          Field{"pixelWidth", &s.PixelWidth}, Field{"pixelHeight", &s.PixelHeight}}) {
      if (const base::Json* member = base::Member(value, f.name)) {
        base::Result<void> read = base::ReadValue(*member, *f.out, f.name);
        if (!read) return base::Fail(read.error());
      }
    }
    for (auto [name, out] : {std::pair<std::string_view, bool*>{"maximized", &s.Maximized},
                             std::pair<std::string_view, bool*>{"fullScreen", &s.FullScreen}}) {
      if (const base::Json* member = base::Member(value, name)) {
        base::Result<void> read = base::ReadValue(*member, *out, name);
        if (!read) return base::Fail(read.error());
      }
    }
    table[key] = s;
  }
  return table;
}

base::Result<std::optional<WindowStates>> WindowStateFile::LoadWindowStates() {
  base::Result<std::string> path = stateFilePath(folder_);
  if (!path) return base::Fail(path.error());
  base::Result<std::string> text = readAppFile(*path);
  if (!text && base::Is(text.error(), base::ErrNotExist())) return std::optional<WindowStates>();
  if (!text) return base::Fail(text.error());
  base::Result<WindowStates> table = decodeWindowStates(*text);
  if (!table) return base::Fail(table.error());
  return std::optional<WindowStates>(std::move(*table));
}

base::Result<void> WindowStateFile::SaveWindowStates(const WindowStates& table) {
  base::Result<std::string> path = stateFilePath(folder_);
  if (!path) return base::Fail(path.error());
  base::Result<std::string> text = encodeWindowStates(table);
  if (!text) return base::Fail(text.error());
  std::string temporary = *path + ".tmp";
  if (base::Result<void> wrote = base::WriteFile(temporary, *text, 0644); !wrote)
    return base::Fail(wrote.error());
  return base::Rename(temporary, *path);
}

WindowState captureWindowState(const WindowState& previous, platform::Window& w) {
  WindowState next = previous;
  next.Maximized = w.IsMaximized();
  next.FullScreen = w.IsFullScreen();
  if (next.Maximized || next.FullScreen || w.IsMinimized()) return next;
  platform::Rect bounds = w.Bounds();
  platform::Rect pixels;
  if (auto* withPixels = dynamic_cast<platform::WindowStateWindow*>(&w)) {
    pixels = withPixels->WindowStateBounds();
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

void restoreWindowStateFrom(const WindowState& s, platform::WindowOptions& o,
                            const std::vector<platform::Display>& displays,
                            platform::WindowStateBackend* restore) {
  o.UseContentSize = false;
  o.Maximized = s.Maximized;
  o.FullScreen = s.FullScreen;
  o.Width = s.Width;
  o.Height = s.Height;
  platform::Rect pixels{s.PixelX, s.PixelY, s.PixelWidth, s.PixelHeight};
  if (restore != nullptr && restore->RestoreWindowState(o, pixels)) return;

  auto shows = [&](const platform::Display& d) {
    const platform::Rect& a = d.WorkArea;
    return overlap(s.X, farEdge(s.X, s.Width), a.X, farEdge(a.X, a.Width)) >=
               std::min(s.Width, 100) &&
           overlap(s.Y, farEdge(s.Y, s.Height), a.Y, farEdge(a.Y, a.Height)) >=
               std::min(s.Height, 50);
  };
  bool onDisplay = std::ranges::any_of(displays, shows);
  bool sameScale = std::ranges::all_of(displays, [&](const platform::Display& d) {
    return d.ScaleFactor == displays.front().ScaleFactor;
  });
  if (onDisplay && (restore == nullptr || (s.PixelWidth <= 0 && sameScale))) {
    o.X = s.X;
    o.Y = s.Y;
    o.Center = false;
    return;
  }
  if (const platform::Display* primary = primaryDisplay(displays)) {
    o.Width = std::min(o.Width, primary->WorkArea.Width);
    o.Height = std::min(o.Height, primary->WorkArea.Height);
  }
  o.Center = true;
}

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
  if (found == table->end() || found->second.Width <= 0 || found->second.Height <= 0) return;
  restoreWindowStateFrom(found->second, options, displays(),
                         dynamic_cast<platform::WindowStateBackend*>(&App().backend()));
}

void initState(Window& w, const platform::WindowOptions& o) {
  loadWindowStates();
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
    if (const platform::Display* primary = primaryDisplay(all)) {
      const platform::Rect& a = primary->WorkArea;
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
  if (next.Width <= 0 || next.Height <= 0) return;
  if (found != table->end() && found->second == next) return;
  storeEntry(w.stateKey(), next);
}

void closeState(Window& w) {
  if (w.stateKey().empty()) return;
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

void resetWindowStates() {
  StateTable& s = states();
  publish({});
  s.loaded = false;
  s.dirty = false;
}

}  // namespace orvo
