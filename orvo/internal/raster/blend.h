#pragma once

// The blend functions every drawing routine ends in: source-over on
// premultiplied, sRGB-encoded 8-bit pixels (bytes B, G, R, A), as browsers
// blend, with no conversion to linear light. Coverages and colours are floats
// in 0..1; the span fill works in integers for the interiors of plain fills.

#include <array>
#include <cstdint>

#include "orvo/internal/raster/channel.h"

namespace orvo::raster::detail {

// Source-over of colour (premultiplied) with coverage k; nothing when a x k <= 0.
inline void blend(uint8_t* px, float k, const color4& c) {
  if (!(c[3] * k > 0)) return;
  float m = 1 - k * c[3];
  px[0] = to8(k * c[2] + unit(px[0]) * m);
  px[1] = to8(k * c[1] + unit(px[1]) * m);
  px[2] = to8(k * c[0] + unit(px[2]) * m);
  px[3] = to8(k * c[3] + unit(px[3]) * m);
}

// blend of four neighbouring pixels, pixel i with coverage k[i]: the same
// bytes as four calls.
void blendFour(uint8_t* px, const float k[4], const color4& c);

// A fill of coverage c with a border of coverage b over it, both clipped by
// k: at full clip coverage the two are blended one after the other; under a
// partial clip they are composed first and blended once, so the clip edge is
// not applied twice.
void blendFilled(uint8_t* px, float c, float b, float k, const color4& fill, const color4& border);

// Subpixel text: each colour channel blended with its own coverage times a,
// the straight colour s; alpha takes the mean coverage.
void blendSubpixel(uint8_t* px, float a, const std::array<float, 3>& s, float kr, float kg,
                   float kb);

// Source-over of one colour with coverage k over pixels [from, to) of a row,
// in integer arithmetic; an opaque source replaces the pixels.
void blendSpan(uint8_t* row, int from, int to, float k, const color4& c);

}  // namespace orvo::raster::detail
