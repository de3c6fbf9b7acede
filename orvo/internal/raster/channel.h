#pragma once

// Conversions of one colour channel between 8-bit bytes and floats in 0..1,
// shared by every drawing routine. A premultiplied colour is (r, g, b, a) in
// 0..1; pixels in memory are bytes in the order B, G, R, A.

#include <array>
#include <cstdint>

namespace orvo::raster::detail {

// Premultiplied red, green, blue and alpha in 0..1.
using color4 = std::array<float, 4>;

inline constexpr color4 kTransparent{0, 0, 0, 0};

// v limited to 0..1; not-a-number gives 0.
inline float clamp01(float v) {
  if (!(v > 0)) return 0;
  return v < 1 ? v : 1;
}

// A channel value as a byte: 0 at or below 0, 255 at or above 1, else the
// integer part of v x 255 + 0.5. Not-a-number gives 0.
inline uint8_t to8(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<uint8_t>(v * 255 + 0.5f);
}

// A byte scaled by keep, as holes erase (destination-out).
inline uint8_t fade(uint8_t byte, float keep) { return to8(keep * static_cast<float>(byte) / 255); }

// byte / 255 for every byte, exactly as the division gives it.
struct unitTable {
  std::array<float, 256> v;
  constexpr unitTable() : v() {
    for (int i = 0; i < 256; i++) v[i] = static_cast<float>(i) / 255;
  }
};
inline constexpr unitTable kUnitTable;

inline float unit(uint8_t byte) { return kUnitTable.v[byte]; }

// t / 255 rounded to the nearest integer, exactly, for t in 0..255 x 255 x 2.
inline uint32_t div255(uint32_t t) { return (t + ((t + 128) >> 8) + 128) >> 8; }

}  // namespace orvo::raster::detail
