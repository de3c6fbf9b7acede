#pragma once

// A Font is a resolved font as the text system sees it: its metrics plus the
// private state that the engine and the glyph cache keep with it. It is made
// and owned by the engine and shared (std::shared_ptr) by whatever refers to
// it; a Glyph refers to its font by plain pointer, valid while the Layout or
// shaped run that holds the glyph lives. When the last holder of a font with
// a native handle drops it, on any thread, the handle goes to the engine's
// dead list (native_fonts.h) to be released on the engine's own thread.

#include <memory>
#include <string>

namespace orvo::text {

struct Font {
  float Size = 0;
  float Ascent = 0;   // a positive distance above the baseline
  float Descent = 0;  // a positive distance below it
  float LineGap = 0;

  // Private to the engines and the glyph cache.
  void* native = nullptr;      // the engine's font handle
  std::shared_ptr<void> data;  // engine data of any kind
  bool shaded = false;         // font smoothing applies
  bool thin = false;           // thin rendering requested
  bool thickens = false;       // not a colour font
  bool color = false;          // has colour glyphs
  float underlineTop = 0;
  float underlineThick = 0;
  float strikeTop = 0;
  float strikeThick = 0;
};

struct FontFamily {
  std::string Name;
  bool Monospaced = false;
  bool Registered = false;  // added through RegisterFont
  bool operator==(const FontFamily&) const = default;
};

}  // namespace orvo::text
