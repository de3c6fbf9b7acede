#pragma once

// Premultiplied 8-bit RGBA arithmetic shared by the renderer and the final
// composite onto the caller's image.

#include <array>
#include <cstdint>

#include "orvo/internal/svg/values.h"

namespace orvo::svg {

// x / 255 rounded to nearest, for 0 <= x <= 255 * 255.
inline uint32_t div255(uint32_t x) { return (x + ((x + 128) >> 8) + 128) >> 8; }

// Source-over of one premultiplied pixel onto four destination bytes.
inline void over(uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  uint32_t keep = 255 - a;
  d[0] = static_cast<uint8_t>(r + div255(d[0] * keep));
  d[1] = static_cast<uint8_t>(g + div255(d[1] * keep));
  d[2] = static_cast<uint8_t>(b + div255(d[2] * keep));
  d[3] = static_cast<uint8_t>(a + div255(d[3] * keep));
}

// The colour premultiplied by its alpha times opacity, as bytes.
std::array<uint8_t, 4> premul(const rgba& c, double opacity);

}  // namespace orvo::svg
