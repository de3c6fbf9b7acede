#pragma once

// The records of the glyph cache, private to the text package: the key of a
// rasterised glyph variant, the key of a font's subpixel placement rule, and
// a cached atlas image with the frame of its last use. A key names the font
// by pointer identity, so an entry lives no longer than the font cache that
// keeps the font (both are emptied together).

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvo/internal/text/engine_types.h"

namespace orvo::text {
struct Font;
}

namespace orvo::text::detail {

struct glyphKey {
  const Font* font = nullptr;
  uint32_t id = 0;
  uint32_t scale = 0;  // scaleCode of the device scale
  uint8_t subX = 0;    // subpixel step of the placement
  Shade shade = 0;     // after shadeFor
  bool subpixel = false;
  uint16_t stroke = 0;  // strokeCode, 0 for none
  uint16_t shadow = 0;  // shadowCode, 0 for none
  bool operator==(const glyphKey&) const = default;
};
struct glyphKeyHash {
  size_t operator()(const glyphKey& k) const;
};

struct placeKey {
  const Font* font = nullptr;
  uint32_t scale = 0;
  bool subpixel = false;
  bool operator==(const placeKey&) const = default;
};
struct placeKeyHash {
  size_t operator()(const placeKey& k) const;
};

// A joined run of glyphs: the font and the text of the run's key (scale,
// shade, per-channel flag, and every glyph's id, whole-pixel offset from the
// first and subpixel step).
struct runKey {
  const Font* font = nullptr;
  std::string key;
  bool operator==(const runKey&) const = default;
};
struct runKeyHash {
  size_t operator()(const runKey& k) const;
};

struct atlasEntry {
  GlyphImage image;
  uint64_t used = 0;  // the frame of its last use
};

// Where a glyph at some pen x lands: the subpixel step out of n per pixel and
// a carry of 0 or 1 whole pixels when rounding reached the next pixel.
struct placed {
  int step = 0;
  int n = 1;
  float carry = 0;
};

// The shade a font is drawn with: only fonts that thicken keep 4, only
// smoothed fonts keep a luminance class or 5, and every other font draws flat
// grey 0.
Shade shadeFor(const Font& font, Shade shade);
// A scale as a key: trunc(256 x scale + 0.5), 0 for scales not above 0.
uint32_t scaleCode(float scale);
// A stroke width in sixteenths of a pixel, 1 to 2048.
uint16_t strokeCode(float width);
// A blur radius in sixteenths of a pixel, plus one: 1 to 1025.
uint16_t shadowCode(float blur);
// The step and carry of pen x under a placement rule.
placed placeOn(placement rule, float x);

}  // namespace orvo::text::detail
