/*
 * Blends premultiplied colours over B, G, R, A bytes: four pixels with a coverage each, one pixel
 * with a composed or per-channel coverage, or a run of pixels with one coverage. The one-pixel and
 * four-pixel paths compute in floats and round as to8 does, while the run rounds its source to
 * bytes once and then stays in integers. Nothing here keeps state or checks bounds, so the caller
 * must pass pixels that exist.
 */
#include "orvo/internal/raster/blend.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvo::raster::detail {

void blendFour(uint8_t* px, const float k[4], const color4& c) {
#if defined(__SSE2__)
  // A shadow's soft rows blend most of their pixels one by one: the four
  // channels of a pixel go side by side, with the same float operations
  // (byte / 255 is what unit's table holds; to8 truncates v x 255 + 0.5).
  const __m128 colour = _mm_setr_ps(c[2], c[1], c[0], c[3]);
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1);
  const __m128i bytesZero = _mm_setzero_si128();
  const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
  const __m128i low = _mm_unpacklo_epi8(under, bytesZero);
  const __m128i high = _mm_unpackhi_epi8(under, bytesZero);
  const __m128i pixels[4] = {_mm_unpacklo_epi16(low, bytesZero), _mm_unpackhi_epi16(low, bytesZero),
                             _mm_unpacklo_epi16(high, bytesZero),
                             _mm_unpackhi_epi16(high, bytesZero)};
  __m128i out[4];
  for (int i = 0; i < 4; i++) {
    const __m128 units = _mm_div_ps(_mm_cvtepi32_ps(pixels[i]), _mm_set1_ps(255));
    const __m128 kk = _mm_set1_ps(k[i]);
    const __m128 m = _mm_set1_ps(1 - k[i] * c[3]);
    const __m128 v = _mm_add_ps(_mm_mul_ps(kk, colour), _mm_mul_ps(units, m));
    __m128i t = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255)), _mm_set1_ps(0.5f)));
    // The integer conversion is no use for a v far above 1, so lanes at or above 1 become 255
    // here; the mask below turns negative and not-a-number lanes into 0, which together gives
    // to8's result.
    const __m128i whole = _mm_castps_si128(_mm_cmpge_ps(v, one));
    t = _mm_or_si128(_mm_andnot_si128(whole, t), _mm_and_si128(whole, _mm_set1_epi32(255)));
    out[i] = _mm_and_si128(_mm_castps_si128(_mm_cmpgt_ps(v, zero)), t);
  }
  alignas(16) uint8_t blended[16];
  _mm_store_si128(
      reinterpret_cast<__m128i*>(blended),
      _mm_packus_epi16(_mm_packs_epi32(out[0], out[1]), _mm_packs_epi32(out[2], out[3])));
  for (int i = 0; i < 4; i++) {
    // All four results were computed, but a pixel whose alpha times coverage is not above 0 must
    // keep its bytes, as in blend; a coverage of -0.5 would otherwise change it.
    if (c[3] * k[i] > 0) std::memcpy(px + 4 * i, blended + 4 * i, 4);
  }
#else
  for (int i = 0; i < 4; i++) blend(px + 4 * i, k[i], c);
#endif
}

void blendFilled(uint8_t* px, float c, float b, float k, const color4& fill, const color4& border) {
  if (k >= 1) {
    blend(px, c, fill);
    blend(px, b, border);
    return;
  }
  // Opaque red with c = 1 under opaque blue with b = 0.5 composes to (0.5, 0, 0.5, 1); at k = 0.5
  // over transparent that stores alpha 128, where two separate blends at k would give about 160.
  float under = 1 - b * border[3];
  color4 s;
  for (int i = 0; i < 4; i++) s[i] = b * border[i] + under * (c * fill[i]);
  blend(px, k, s);
}

void blendSubpixel(uint8_t* px, float a, const std::array<float, 3>& s, float kr, float kg,
                   float kb) {
  // s is straight, so coverage times a also premultiplies it; a channel with zero coverage gets
  // its own byte back.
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
      // n is never more than done, so the two ranges cannot overlap; five pixels grow as 4, 8, 16
      // and then 20 bytes.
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
    // The cap acts when a source channel is larger than its alpha; without it the sum would wrap
    // round in the byte.
    uint32_t v = div255(d * keep) + s;
    return static_cast<uint8_t>(v < 255 ? v : 255);
  };
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    for (int j = 0; j < 16; j++) p[i + j] = over(p[i + j], pattern[j]);
  }
  // i is a multiple of 16 at this point, so i & 3 still picks the right channel.
  for (; i < bytes; i++) p[i] = over(p[i], pattern[i & 3]);
}

}  // namespace orvo::raster::detail
