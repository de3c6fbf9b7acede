#pragma once

// The records that cross the text engine contract (engine.h): what shaping
// returns, what rasterising a glyph returns, and the argument of decorating.
// Thread contract: plain values, used under the System lock.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/values.h"

namespace orvo::text {

// One run of a shaped line. The engine fills Font, ID, X and Y (pen position
// relative to the line's origin, y down), Advance, Cluster (relative to the
// runes given to shape) and RTL of its glyphs, and leaves Size, Runes and
// Object zero for the layout to fill.
struct shapedRun {
  std::shared_ptr<const Font> font;
  int64_t start = 0;  // rune offsets, end exclusive
  int64_t end = 0;
  std::span<Glyph> glyphs;  // into the engine's scratch
  // The scratch list glyphs spans whole, when the engine gave the run a list
  // of its own (shapeScratch::own): the layout may take it for its line
  // rather than copy a paragraph's glyphs once more.
  std::vector<Glyph>* list = nullptr;
};

// One line of shaping: lines come in text order, the first starts at 0, each
// next one where the previous ended, the last ends at the rune count, and
// every line holds at least one rune.
struct shapedLine {
  int64_t start = 0;
  int64_t end = 0;
  std::span<shapedRun> runs;  // in the order the engine made them; into the scratch
};

// A rasterised glyph; zero width or height means nothing to draw.
struct bitmap {
  int left = 0;  // device pixels
  int top = 0;
  int w = 0;
  int h = 0;
  std::vector<uint8_t> pix;  // rows top to bottom: w bytes a row, 4 x w when coloured
  bool color = false;
  bool subpixel = false;
};

// How many horizontal subpixel placements a glyph gets, and whether a pen
// position rounds to the nearest one (else it is truncated).
struct placement {
  int n = 1;
  bool round = true;
};

// The argument of an engine's decorate: a glyph range [i, j) of one line.
struct decoRange {
  const Layout* l = nullptr;
  const Line* line = nullptr;
  int i = 0;
  int j = 0;
  const Font* font = nullptr;  // the font of the style at the range start
  float x = 0;                 // the layout's origin in points
  float y = 0;
  float shift = 0;  // baseline shift of the span at the range start
  float scale = 0;  // device pixels per point
  Decoration d = Decoration::Underline;
  bool solid = false;  // no ink skipping
  float offset = 0;
  bool hasOffset = false;
};

// One OpenType feature setting.
struct feature {
  char tag[4] = {};
  uint32_t value = 0;
  bool operator==(const feature&) const = default;
};

}  // namespace orvo::text
