#pragma once

// The engine side of underlines and strikethroughs: how a glyph range of one
// line becomes strokes once an engine knows where its fonts put the lines and
// where their glyphs have ink. Every engine that draws decorations answers its
// decorate with decorateLine and supplies the font knowledge through a
// decorationMetrics; the geometry (trimming white space at the line's ends,
// the horizontal extent, the ink-skipping gaps around descenders, snapping to
// the device baseline) is the same for all of them.
//
//   class myEngine : public engine, decorationMetrics { ... };
//   std::vector<Stroke> myEngine::decorate(const decoRange& r) { return decorateLine(r, *this); }
//
// Thread contract: runs under the System lock, like every engine operation.
// Not for use outside orvo::text.

#include <span>
#include <vector>

#include "orvo/internal/text/engine_types.h"
#include "orvo/internal/text/values.h"

namespace orvo::text {

// Where a decoration line sits: the distance of its centre from the baseline
// and its thickness, in points.
struct decoPlace {
  float position = 0;
  float thickness = 0;
};

// The horizontal extent of a glyph's ink inside a band, in points relative to
// the glyph's pen x. An empty extent (from above to) means no ink.
struct inkExtent {
  float from = 1;
  float to = 0;
  bool ink() const { return from <= to; }
};

// What an engine knows of its fonts for decorating.
class decorationMetrics {
 public:
  // The underline of a font: position is the centre's distance BELOW the
  // baseline.
  virtual decoPlace underline(const Font& font) = 0;
  // The strikethrough of a font: position is the centre's distance ABOVE the
  // baseline.
  virtual decoPlace strikethrough(const Font& font) = 0;
  // The ink of a glyph between lo and hi (points, y upwards, lo <= hi); an
  // empty extent when the glyph has no outline or no ink there.
  virtual inkExtent inkInBand(const Font& font, uint32_t glyph, float lo, float hi) = 0;

 protected:
  ~decorationMetrics() = default;
};

// The strokes (device pixels) of an underline (r.d 0) or a strikethrough
// (r.d 1) over the glyphs [r.i, r.j) of r.line, which the caller has already
// clamped to the line. White space is trimmed where the range touches the
// line's ends; an underline takes the largest position and thickness of the
// fonts it crosses and, unless r.solid, breaks around the ink of glyphs that
// skipsInk. Empty when nothing is left to draw.
std::vector<Stroke> decorateLine(const decoRange& r, decorationMetrics& m);

// Whether an underline breaks around the ink of a rune: not for white space
// nor for Han, Hiragana, Katakana and Hangul, which it runs straight through.
bool skipsInk(char32_t r);

// A horizontal piece [a, b] of a decoration line.
struct decoPiece {
  float a = 0;
  float b = 0;
  bool operator==(const decoPiece&) const = default;
};

// What is left of [x0, x1] after cutting out the gaps (in any order and
// possibly overlapping); only pieces strictly longer than minLength stay.
std::vector<decoPiece> cutGaps(std::vector<decoPiece> gaps, float x0, float x1, float minLength);

}  // namespace orvo::text
