#pragma once

// The text engine contract. The System never calls a font or shaping service
// directly: resolving a Style to a Font, shaping runes into lines of
// positioned glyphs, rasterising a glyph, drawing decorations, snapping
// baselines and listing or adding families all go through one engine. Two
// exist: the Core Text engine (the real one, in a package of its own so that
// the text system links no platform bridge) and the fallback engine
// (stub_engine.h), which has fixed metrics and draws nothing, so that layout,
// carets and selection keep working where Core Text cannot be loaded.
//
// Optional abilities are asked for with the as...() queries, which answer null
// when the engine lacks them.
//
// Thread contract: engine operations are called only with the System's lock
// held, one at a time, so an engine needs no lock of its own. The one
// exception is the function systemFamilies() returns, which the System calls
// without its lock: it must not touch engine state.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/internal/text/engine_types.h"
#include "orvo/internal/text/font.h"
#include "orvo/internal/text/params.h"

namespace orvo::text {

// Receives the user-interface font family.
class uiFamilySetter {
 public:
  virtual void setUIFamily(const std::string& family) = 0;

 protected:
  ~uiFamilySetter() = default;
};

// Receives the three font-rendering setting strings of SetFontRendering.
class fontRenderer {
 public:
  virtual void setFontRendering(const std::string& antialias, const std::string& hinting,
                                const std::string& subpixels) = 0;

 protected:
  ~fontRenderer() = default;
};

// Keeps shaping state between layouts.
class shapingKeeper {
 public:
  virtual void endFrame() = 0;        // ages it, once per frame
  virtual void releaseShaping() = 0;  // drops all of it (a window went idle)

 protected:
  ~shapingKeeper() = default;
};

// Holds native fonts.
class fontForgetter {
 public:
  virtual int fontCount() = 0;      // native fonts held
  virtual void forgetFonts() = 0;   // forgets them all
  virtual void releaseFonts() = 0;  // releases the ones nobody holds any more

 protected:
  ~fontForgetter() = default;
};

// Knows, for a style, the advances that shaping gives printable ASCII runes
// (U+0020 to U+007E) when nothing in play changes them: no kerning, no
// ligature, no contextual feature of the style's font. The System then adds
// up a short plain text's natural width from them without shaping it.
class plainAdvancer {
 public:
  // Fills out[r - 0x20] with the advance of rune r as a glyph of its own in
  // a run of such runes in style (the style's letter spacing included) and
  // answers true; answers false, out left as it was, when shaping a run in
  // style could give any other advances or join runes into one glyph.
  virtual bool plainAdvances(const Style& style, std::span<float, 95> out) = 0;

 protected:
  ~plainAdvancer() = default;
};

class engine {
 public:
  virtual ~engine() = default;

  // Families added through registerFont, in order (a name may repeat);
  // Registered is left false.
  virtual std::vector<FontFamily> appFamilies() = 0;
  // Snaps a baseline y (device pixels) to the pixel grid.
  virtual float baseline(float y) = 0;
  // Underline or strikethrough strokes for a glyph range of one line.
  virtual std::vector<Stroke> decorate(const decoRange& r) = 0;
  // The font of a style (the System asks with Family, Size, Weight and Italic
  // set only); null when there is none.
  virtual std::shared_ptr<const Font> font(const Style& style) = 0;
  // One glyph rasterised at scale, shifted right by subX (0 <= subX < 1) of a
  // device pixel.
  virtual bitmap glyph(const Font* font, uint32_t id, float scale, float subX, Shade shade,
                       bool subpixel) = 0;
  // Whether glyph runs are rasterised as joined images.
  virtual bool join() = 0;
  virtual placement positions(const Font* font, float scale, bool subpixel) = 0;
  // Adds the faces in data under a family name.
  virtual base::Result<void> registerFont(std::span<const uint8_t> data,
                                          const std::string& family) = 0;
  // Ends the life of everything earlier shape calls returned.
  virtual void resetScratch() = 0;
  // Shapes runes and breaks them into lines no wider than width (0 or less:
  // one line). The result lives in the engine's scratch until resetScratch.
  // When shaping fails part-way the lines made so far come back, maybe none.
  virtual std::span<shapedLine> shape(std::span<const char32_t> runes, const Style& style,
                                      std::span<const Span> spans, float width, bool rtl,
                                      bool noBreakWords) = 0;
  // A lister of the installed families, or null.
  virtual std::function<std::vector<FontFamily>()> systemFamilies() = 0;
  // Coverage-correction parameters, and whether per-channel coverage is used.
  virtual std::pair<scene::TextParams, bool> textParams() = 0;

  virtual uiFamilySetter* asUIFamilySetter() { return nullptr; }
  virtual fontRenderer* asFontRenderer() { return nullptr; }
  virtual shapingKeeper* asShapingKeeper() { return nullptr; }
  virtual fontForgetter* asFontForgetter() { return nullptr; }
  virtual plainAdvancer* asPlainAdvancer() { return nullptr; }
};

// Makes the platform's engine, or says why there is none.
using engineMaker = std::function<base::Result<std::unique_ptr<engine>>()>;

// Installs the platform engine's maker. The text system links no platform
// engine itself: the package that links one (the Core Text engine,
// orvo/internal/text/coretext) is linked by the backend or the program, which
// installs its maker before the first System needs an engine. Engines made
// earlier keep what they were.
void SetEngineMaker(engineMaker maker);

// The engine the System makes on first need: the installed maker's engine;
// when the maker fails, a fallback engine after one log line
// "orvo: <error>: text will not show"; without a maker, the fallback engine.
std::unique_ptr<engine> newEngine();

}  // namespace orvo::text
