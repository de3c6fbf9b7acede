#pragma once

// The System is the process's one text system: it owns the text engine, the
// caches of fonts, layouts and measured marks, the two glyph atlases it shares
// with the renderer, a frame counter and a generation counter. The UI toolkit
// asks it for layouts, tells it the platform's settings, ends every painted
// frame with EndFrame, and watches Generation to know when text it holds must
// be laid out again.
//
//   System& text = System::Shared();
//   std::shared_ptr<const Layout> l = text.LayoutFrom(last.get(), params);
//   ...
//   text.EndFrame();
//
// Layouts are cached under their Params in one budgeted cache for all
// windows: asking again with equal Params gives the very same Layout, and a
// text without soft line breaks whose width changes is re-aligned, not shaped
// again. A Layout handed out stays valid after it leaves the cache.
//
// Thread contract: thread-safe. One mutex guards everything and is held while
// the engine runs (FontFamilies releases it while the platform lists fonts).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "orvo/internal/scene/forward.h"
#include "orvo/internal/text/font.h"
#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/params.h"

namespace orvo::text {

namespace detail {
struct SystemData;
}

// Line metrics of a style.
struct LineMetrics {
  float Ascent = 0;
  float Descent = 0;
  float LineHeight = 0;
  bool operator==(const LineMetrics&) const = default;
};

class System {
 public:
  // The process's System, made on the first call.
  static System& Shared();
  ~System();

  // Platform settings. Each change that reaches the engine (or, for the
  // language, any change) grows Generation and drops what it invalidates.
  void SetFontRendering(const std::string& a, const std::string& b, const std::string& c);
  void SetUIFamily(const std::string& family);
  void SetLanguage(const std::string& tag);
  // The default language, "" until set.
  std::string Language();

  // Until called, Justify, Pretty and TabSize of Params have no effect.
  void UseJustify();
  void UsePretty();
  void UseTabSize();

  // Adds an application font; the engine's error comes back unchanged.
  [[nodiscard]] base::Result<void> RegisterFont(std::span<const uint8_t> data,
                                                const std::string& family);
  // Registered families first, then the system's not already listed.
  std::vector<FontFamily> FontFamilies();
  // Makes the engine and the default font ahead of use (from any thread).
  void Preload();

  // Ends a painted frame: ages and trims the caches.
  void EndFrame();
  // Asks the engine to drop kept shaping state (a window went idle).
  void ReleaseShaping();

  // LayoutFrom with no earlier layout.
  std::shared_ptr<const text::Layout> Layout(const Params& p);
  // The cached layout for p. earlier (may be null) is the last layout the
  // caller had for the same element; when only the width changed and its
  // lines need not wrap differently, it is re-aligned instead of shaped.
  std::shared_ptr<const text::Layout> LayoutFrom(const text::Layout* earlier, const Params& p);
  // A fresh layout that bypasses the cache.
  std::shared_ptr<const text::Layout> Shape(const Params& p);

  uint64_t LayoutsMade();
  uint64_t Generation();
  LineMetrics Metrics(const Style& style);

  // The coverage atlas (1 byte a pixel) and the colour atlas (premultiplied
  // RGBA) shared with the renderer.
  std::shared_ptr<scene::Atlas> MaskAtlas;
  std::shared_ptr<scene::Atlas> ColorAtlas;

 private:
  friend struct detail::SystemData;
  explicit System(std::unique_ptr<detail::SystemData> d);

  std::unique_ptr<detail::SystemData> d_;
};

}  // namespace orvo::text
