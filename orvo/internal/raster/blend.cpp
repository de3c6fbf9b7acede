#include "orvo/internal/raster/blend.h"

#include <algorithm>
#include <cstring>

namespace orvo::raster::detail {

void blendFilled(uint8_t* px, float c, float b, float k, const color4& fill, const color4& border) {
  if (k >= 1) {
    blend(px, c, fill);
    blend(px, b, border);
    return;
  }
  float under = 1 - b * border[3];
  color4 s;
  for (int i = 0; i < 4; i++) s[i] = b * border[i] + under * (c * fill[i]);
  blend(px, k, s);
}

void blendSubpixel(uint8_t* px, float a, const std::array<float, 3>& s, float kr, float kg,
                   float kb) {
  px[0] = to8(s[2] * kb * a + unit(px[0]) * (1 - kb * a));
  px[1] = to8(s[1] * kg * a + unit(px[1]) * (1 - kg * a));
  px[2] = to8(s[0] * kr * a + unit(px[2]) * (1 - kr * a));
  float w = (kr + kg + kb) * a / 3;
  px[3] = to8(w + unit(px[3]) * (1 - w));
}

void blendSpan(uint8_t* row, int from, int to, float k, const color4& c) {
  if (from >= to || !(c[3] * k > 0)) return;
  float a = c[3] * k;
  uint8_t alpha = a >= 1 ? 255 : static_cast<uint8_t>(a * 255 + 0.5f);
  const uint8_t src[4] = {to8(c[2] * k), to8(c[1] * k), to8(c[0] * k), alpha};
  uint8_t* p = row + static_cast<size_t>(from) * 4;
  size_t bytes = static_cast<size_t>(to - from) * 4;
  if (alpha == 255) {
    // Doubling copies: one pixel, then 2, 4, 8... until the span is full.
    std::memcpy(p, src, 4);
    size_t done = 4;
    while (done < bytes) {
      size_t n = std::min(done, bytes - done);
      std::memcpy(p + done, p, n);
      done += n;
    }
    return;
  }
  // Blocks of four pixels against the source repeated four times, a shape
  // the compiler turns into vector code; then the remaining pixels.
  const uint32_t keep = 255 - alpha;
  uint8_t pattern[16];
  for (int i = 0; i < 16; i++) pattern[i] = src[i & 3];
  auto over = [keep](uint8_t d, uint8_t s) {
    uint32_t v = div255(d * keep) + s;
    return static_cast<uint8_t>(v < 255 ? v : 255);
  };
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    for (int j = 0; j < 16; j++) p[i + j] = over(p[i + j], pattern[j]);
  }
  for (; i < bytes; i++) p[i] = over(p[i], pattern[i & 3]);
}

}  // namespace orvo::raster::detail
