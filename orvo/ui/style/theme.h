#pragma once

// Theme is what every build pass of a window draws with: the colours,
// metrics, font and delays that themed elements read. LightTheme and
// DarkTheme return fresh records a program may change and hand to
// Context::SetTheme; without one, the engine picks the light or dark theme
// from the window's appearance and adapts it to the system Preferences
// (accent colour, high contrast, text scale).
//
//   ui::Theme t = ui::DarkTheme();
//   t.Accent = ui::Hex("#e11d48");
//   ctx.SetTheme(&t);
//
// Preferences is the toolkit's copy of the system's accessibility and input
// preferences for a window, cached by the engine until the window reports a
// theme change. Both are plain values, safe to copy on any thread.

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "orvo/ui/style/color.h"

namespace orvo::platform {
struct Preferences;
}

namespace orvo::ui {

// Accuracy of a pointing device; only 0 (fine) is ever reported here.
using PointerAccuracy = uint8_t;

struct Preferences {
  Color Accent;  // the zero colour when the system gives none
  bool ReduceMotion = false;
  bool ReduceTransparency = false;
  bool HighContrast = false;
  float TextScale = 0;  // > 0 once read from a window (1 when the system gives none)
  PointerAccuracy Pointer = 0;
  PointerAccuracy AnyPointer = 0;
  bool NoHover = false;  // negative, so that the zero value means hovering works
  bool NoAnyHover = false;

  bool Hover() const { return !NoHover; }
  bool AnyHover() const { return !NoAnyHover; }
  bool operator==(const Preferences&) const = default;
};

// The window host's answer turned into the toolkit's record: the accent
// without extension, a text scale of 1 where the system gives none (<= 0).
Preferences fromPlatform(const platform::Preferences& p);

struct Theme {
  bool Dark = false;
  Color Background;
  Color Surface;
  Color SurfaceHover;
  Color SurfacePressed;
  Color Border;
  Color Text;
  Color TextMuted;
  Color Accent;
  Color AccentHover;
  Color AccentPressed;
  Color AccentText;
  Color InactiveAccent;  // unset: derived from AccentText (inactiveAccent)
  Color Danger;
  Color Warning;
  Color Success;
  Color Selection;
  Color Focus;
  float FocusRingWidth = 0;  // <= 0 means 2
  float FocusRingOffset = 0;
  Color Inverse;      // unset: Text
  Color InverseText;  // unset: Background
  Color Scrollbar;
  float ScrollbarWidth = 0;  // <= 0 means 6
  float Radius = 0;
  float Spacing = 0;   // <= 0 means 4
  float FontSize = 0;  // <= 0 means 13
  std::string Font;    // empty: the text system's interface font
  // 0 means 600 ms; negative means tooltips show at once.
  std::chrono::nanoseconds TooltipDelay{0};

  // n spacing units.
  float Space(float n) const;
  // n times the base text size.
  float Rem(float n) const;

  float focusRingWidth() const;
  float scrollbarWidth() const;
  // Background and text of toasts and tooltips.
  std::pair<Color, Color> inverse() const;
  // The delay before a tooltip shows and the warm period after one showed,
  // in which the next shows at once.
  std::pair<std::chrono::nanoseconds, std::chrono::nanoseconds> tooltipDelay() const;
  // The accent of an inactive window.
  Color inactiveAccent() const;
  // Adapts this theme in place to the system preferences: the user's accent,
  // high contrast and text scale.
  void follow(const Preferences& prefs);

  bool operator==(const Theme&) const = default;
};

Theme LightTheme();
Theme DarkTheme();

}  // namespace orvo::ui
