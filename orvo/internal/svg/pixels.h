#pragma once

// Premultiplied 8-bit RGBA arithmetic shared by the renderer and the final
// composite onto the caller's image.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "orvo/internal/svg/values.h"

namespace orvo::svg {

// Whether the n bytes at p are all zero.
inline bool allZero(const uint8_t* p, size_t n) {
  size_t i = 0;
  // Long stretches (a whole image) go a kilobyte at a time in 16-byte words
  // (held in vector registers on every processor level), stopping at the
  // first kilobyte that holds something.
  using wide = uint64_t __attribute__((vector_size(16)));
  constexpr size_t kBlock = 1024;
  for (; i + kBlock <= n; i += kBlock) {
    wide any0 = {};
    wide any1 = {};
    for (size_t j = 0; j < kBlock; j += 4 * sizeof(wide)) {
      wide a, b, c, d;
      std::memcpy(&a, p + i + j, sizeof a);
      std::memcpy(&b, p + i + j + sizeof a, sizeof b);
      std::memcpy(&c, p + i + j + 2 * sizeof a, sizeof c);
      std::memcpy(&d, p + i + j + 3 * sizeof a, sizeof d);
      any0 |= a | b;
      any1 |= c | d;
    }
    wide any = any0 | any1;
    if ((any[0] | any[1]) != 0) return false;
  }
  uint64_t any = 0;
  // Four words a step: the stretches tested are rows of a picture, mostly
  // long, and the loop's own steps would otherwise cost more than the test.
  for (; i + 32 <= n; i += 32) {
    uint64_t a, b, c, d;
    std::memcpy(&a, p + i, 8);
    std::memcpy(&b, p + i + 8, 8);
    std::memcpy(&c, p + i + 16, 8);
    std::memcpy(&d, p + i + 24, 8);
    any |= (a | b) | (c | d);
  }
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    any |= v;
  }
  for (; i < n; ++i) any |= p[i];
  return any == 0;
}

// x / 255 rounded to nearest, for 0 <= x <= 255 * 255.
inline uint32_t div255(uint32_t x) { return (x + ((x + 128) >> 8) + 128) >> 8; }

// The four bytes at p as 16-bit lanes of one word, and back (each lane cut
// to its low byte): each lane holds one component, or a product of two (at
// most 255 * 255). On little-endian processors the bytes move as one word,
// spread and gathered by shifts, rather than one at a time.
inline uint64_t lanes(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    uint64_t x = word;
    x = (x | x << 16) & 0x0000FFFF0000FFFFu;
    return (x | x << 8) & 0x00FF00FF00FF00FFu;
  }
  return uint64_t{p[0]} | uint64_t{p[1]} << 16 | uint64_t{p[2]} << 32 | uint64_t{p[3]} << 48;
}
inline void storeLanes(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t x = v & 0x00FF00FF00FF00FFu;
    x = (x | x >> 8) & 0x0000FFFF0000FFFFu;
    uint32_t word = static_cast<uint32_t>(x | x >> 16);
    std::memcpy(p, &word, 4);
    return;
  }
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 32);
  p[3] = static_cast<uint8_t>(v >> 48);
}

// div255 of each lane at once. Every step stays below 2^16 in its lane (at
// most 255 * 255 + 254 + 128), so no lane spills into the next and each
// gives div255's result exactly.
inline uint64_t div255Lanes(uint64_t x) {
  constexpr uint64_t kLow = 0x00FF00FF00FF00FFu;
  constexpr uint64_t kHalf = 0x0080008000800080u;
  uint64_t t = x + (((x + kHalf) >> 8) & kLow) + kHalf;
  return (t >> 8) & kLow;
}

// Source-over of one premultiplied pixel (components 0..255) onto four
// destination bytes: each becomes its component plus div255 of its byte
// times 255 - a, four at a time.
inline void over(uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  uint64_t s = uint64_t{r} | uint64_t{g} << 16 | uint64_t{b} << 32 | uint64_t{a} << 48;
  storeLanes(d, s + div255Lanes(lanes(d) * (255 - a)));
}

// Source-over of the premultiplied pixel s onto the four bytes at d. An
// opaque source, or one onto transparent black, is the result itself: a copy
// that gives what the blend would.
inline void overPixel(uint8_t* d, const uint8_t* s) {
  uint32_t under;
  std::memcpy(&under, d, 4);
  if (s[3] == 255 || under == 0) {
    std::memcpy(d, s, 4);
    return;
  }
  over(d, s[0], s[1], s[2], s[3]);
}

// overScaled of the colour whose components are spread into the lanes of
// colour (as lanes gives them): a colour painted over many pixels is spread
// once.
inline void overScaledLanes(uint8_t* d, uint64_t colour, uint32_t k) {
  uint64_t s = div255Lanes(colour * k);
  // Onto transparent black the blend adds div255 of zero, which is zero:
  // the scaled colour is the result.
  uint32_t under;
  std::memcpy(&under, d, 4);
  if (under == 0) {
    storeLanes(d, s);
    return;
  }
  uint32_t keep = 255 - static_cast<uint32_t>(s >> 48);
  storeLanes(d, s + div255Lanes(lanes(d) * keep));
}

// over(d, div255(k * c[0]), ..., div255(k * c[3])): the premultiplied
// colour c at coverage k (0..255) over four destination bytes, computed four
// components at a time with the same results.
inline void overScaled(uint8_t* d, const uint8_t* c, uint32_t k) {
  overScaledLanes(d, lanes(c), k);
}

// The colour premultiplied by its alpha times opacity, as bytes.
std::array<uint8_t, 4> premul(const rgba& c, double opacity);

}  // namespace orvo::svg
