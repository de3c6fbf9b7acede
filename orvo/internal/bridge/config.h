#pragma once

// The page side's view of the application: the configuration the page
// runtime starts with, the payloads of the title-bar, fit-content and locale
// events, and the two scripts that carry them into a document (the bridge
// script, which wraps the runtime, and the title-bar script a backend adds for
// hidden title bars). Lengths are CSS pixels: window units divided by the page
// zoom, a zoom of 0 or less counting as 1.
//
// Thread contract: pure functions.

#include <cstdint>
#include <optional>
#include <string>

#include "orvo/internal/platform/window_options.h"

namespace orvo::bridge {

// The limits of a window that fits its page; 0 means no limit.
struct FitContent {
  double MinWidth = 0;
  double MinHeight = 0;
  double MaxWidth = 0;
  double MaxHeight = 0;
  friend bool operator==(const FitContent&, const FitContent&) = default;
};

struct TitleBar {
  double Height = 0;
  double Left = 0;
  double Right = 0;
};

struct Locale {
  std::string Tag;
  std::string Dir;  // "rtl" or "ltr"
};

struct Config {
  std::string Platform;
  int64_t WindowID = 0;
  std::string Version;
  std::string Secret;
  std::string Locale;
  std::string Dir;
  std::optional<FitContent> Fit;
};

// The framework's version text (three dot-separated numbers).
std::string FrameworkVersion();

// Window limits in window units (0: none) to CSS pixels at a zoom.
FitContent FitLimits(int minWidth, int minHeight, int maxWidth, int maxHeight, double zoom);
TitleBar TitleBarAt(const platform::TitleBar& bar, double zoom);

// The JSON texts. The configuration and the title-bar script payload use the
// compatibility settings (<, > and & escaped); event payloads the bridge
// settings.
std::string ConfigJSON(const Config& config);
std::string FitContentJSON(const FitContent& fit);
std::string TitleBarJSON(const TitleBar& bar);
std::string LocaleJSON(const Locale& locale);

// The bridge script: the page runtime wrapped in a function that receives
// the configuration.
std::string Script(const Config& config);
// Delivers the title-bar insets to a document before any event can flow.
std::string TitleBarScript(const platform::TitleBar& bar, double zoom);

// The page runtime's source text.
extern const char kRuntime[];

}  // namespace orvo::bridge
