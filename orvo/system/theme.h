#pragma once

// The theme module chooses the application's appearance (light, dark, or the
// system's) and caches the platform's accessibility and accent preferences,
// which pages receive as JSON.
//
//   app.Theme().SetSource("dark");
//   std::string json = app.Theme().Preferences().MarshalJSON();
//
// Thread contract: SetSource, Source, OnUpdated from any thread (the source
// under the module's mutex, the work on the main thread); Preferences and
// the handlers on the main thread only. Listeners run on the main thread.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "orvo/events.h"
#include "orvo/forward.h"
#include "orvo/internal/platform/geometry.h"

namespace orvo {

// "system", "light" or "dark"; empty until set.
using ThemeSource = std::string;

struct ThemePreferences {
  // Alpha 0: no accent colour.
  platform::Color Accent;
  bool ReduceMotion = false;
  bool ReduceTransparency = false;
  bool HighContrast = false;
  // 1 is the normal size.
  double TextScale = 0;

  // {"accent": "#rrggbb" (with "aa" when not opaque) or null, "reduceMotion",
  // "reduceTransparency", "highContrast", "textScale"}.
  std::string MarshalJSON() const;
  // Resets every field, then reads the members (names matched exactly,
  // others ignored). A bad accent fails with "orvo: invalid color %q" after
  // the other fields were read; malformed JSON fails with the reader's error.
  [[nodiscard]] base::Result<void> UnmarshalJSON(std::string_view json);
  friend bool operator==(const ThemePreferences&, const ThemePreferences&) = default;
};

class ThemeModule {
 public:
  explicit ThemeModule(Application& app) : app_(app) {}

  // Stores the source ("system" for an empty text); once the application is
  // initialised, applies it on the main thread and restyles every window.
  void SetSource(std::string_view source);
  ThemeSource Source();
  // Whether the application's effective appearance is dark. Main thread.
  bool IsDark();
  // Fired on the main thread after the system's theme changed.
  Unsubscribe OnUpdated(std::function<void()> fn) { return onUpdated_.add(std::move(fn)); }
  // The platform's preferences, read once and cached until the theme
  // changes; a text scale of 0 or less becomes 1. Main thread.
  ThemePreferences Preferences();

  // Main thread: hands the stored source to the backend (nothing before one
  // is set). Run applies it once at start.
  void apply();
  // Main thread, on a theme change: drops the cached preferences and fires
  // the listeners.
  void changed();

 private:
  Application& app_;
  std::mutex mu;  // guards source
  ThemeSource source;
  Listeners<> onUpdated_;
  // Main thread only.
  std::optional<ThemePreferences> prefs;
};

}  // namespace orvo
