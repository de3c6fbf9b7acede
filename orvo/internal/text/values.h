#pragma once

// Small value records that caret, selection, decoration and atlas queries of
// the text system hand back. Coordinates are float32 layout units (x right,
// y down, origin at the layout's top left) unless a record says otherwise.
// Thread contract: plain values.

#include <cstdint>

#include "orvo/internal/scene/geometry.h"

namespace orvo::text {

// Which side of a rune index a caret is on: downstream is before the
// character that starts there, upstream after the one that ends there. The
// two differ at a change of direction and at a soft line wrap.
struct CaretPosition {
  static constexpr uint8_t Downstream = 0;
  static constexpr uint8_t Upstream = 1;

  int64_t Index = 0;
  uint8_t Affinity = Downstream;

  bool operator==(const CaretPosition&) const = default;
};

// A half-open range of runes.
struct Range {
  int64_t Start = 0;
  int64_t End = 0;
  bool operator==(const Range&) const = default;
};

// Caret, selection and line rectangles are the display list's float rectangles.
using Rect = scene::Rect;

// One underline or strikethrough segment, in device pixels.
struct Stroke {
  float X0 = 0;
  float X1 = 0;
  float Top = 0;
  float Bottom = 0;
  bool operator==(const Stroke&) const = default;
};

// One glyph's place in an atlas. OK false means there is nothing to draw.
struct GlyphImage {
  bool OK = false;
  bool Colored = false;   // in the colour atlas, premultiplied RGBA
  bool Subpixel = false;  // per-channel coverage, in the colour atlas
  bool Thin = false;      // the font asks for thin rendering
  uint16_t X = 0;         // rectangle in the atlas, in atlas pixels
  uint16_t Y = 0;
  uint16_t W = 0;
  uint16_t H = 0;
  float Left = 0;  // device-pixel offset of the bitmap from the pen position
  float Top = 0;   // and from the snapped baseline
  bool operator==(const GlyphImage&) const = default;
};

// How a glyph's coverage is produced: 0 to 3 the luminance class of the text
// colour (0 darkest), 4 thick glyphs, 5 flat glyphs without smoothing.
using Shade = uint8_t;

// The kind of a text decoration.
enum class Decoration : uint8_t {
  Underline = 0,
  Strikethrough = 1,
  UnderlineSolid = 2,  // an underline that does not skip the ink of descenders
};

// What a caller asks of a decoration beyond the font's own metrics.
struct LineStyle {
  float Thick = 0;         // wanted thickness in points; not above 0 keeps the font's
  float Offset = 0;        // wanted distance of the line's top below the baseline, in points
  bool HasOffset = false;  // Offset applies (underlines only)
  bool operator==(const LineStyle&) const = default;
};

}  // namespace orvo::text
