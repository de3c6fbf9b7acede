/*
 * Computes how much of a blurred rounded box covers a pixel. newBlurredBox reduces a shape to its
 * centre, size and one corner, samplesAt turns a row into four weighted half widths, and
 * horizontal or horizontalFour integrates those across the columns. The sigma given to samplesAt
 * and the k given to the horizontal functions must belong together. The scalar and SSE2 paths keep
 * the same order of operations, so a change to one needs the same change in the other.
 */
#include "orvo/internal/raster/shadow_model.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvo::raster::detail {
namespace {

constexpr float kSqrtTwoPi = 2.5066283f;
// A shadow reaches this many sigmas beyond its box.
constexpr float kModelReach = 3;

#if defined(__SSE2__)
// erfApprox of four values, operation for operation, so each lane rounds as
// the scalar code does; the odd symmetry becomes a choice of sign.
__m128 erfApproxFour(__m128 a) {
  const __m128 one = _mm_set1_ps(1);
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 magnitude = _mm_andnot_ps(sign, a);
  const __m128 a2 = _mm_mul_ps(magnitude, magnitude);
  __m128 d = _mm_add_ps(one, _mm_mul_ps(_mm_set1_ps(0.278393f), magnitude));
  d = _mm_add_ps(d, _mm_mul_ps(_mm_set1_ps(0.230389f), a2));
  d = _mm_add_ps(d, _mm_mul_ps(_mm_set1_ps(0.078108f), _mm_mul_ps(a2, a2)));
  const __m128 d2 = _mm_mul_ps(d, d);
  const __m128 r = _mm_sub_ps(one, _mm_div_ps(one, _mm_mul_ps(d2, d2)));
  const __m128 negative = _mm_cmplt_ps(a, _mm_setzero_ps());
  // Only a < 0 flips the sign, so -0 gives +0 as in the scalar code.
  return _mm_xor_ps(r, _mm_and_ps(negative, sign));
}
#endif

}  // namespace

float erfApprox(float a) {
  if (a < 0) return -erfApprox(-a);
  float a2 = a * a;
  float d = 1 + 0.278393f * a + 0.230389f * a2 + 0.078108f * (a2 * a2);
  float d2 = d * d;
  // For a = 1, d is 1.58689 and its fourth power about 6.341, giving 0.8423. Large inputs settle
  // at 1.
  return 1 - 1 / (d2 * d2);
}

float gaussian(float y, float sigma) {
  return std::exp(-(y * y) / (2 * sigma * sigma)) / (kSqrtTwoPi * sigma);
}

blurredBox newBlurredBox(const shape& s) {
  blurredBox b;
  b.w = s.r.W;
  b.h = s.r.H;
  b.cx = s.r.X + s.r.W / 2;
  b.cy = s.r.Y + s.r.H / 2;
  // Unequal radii all become the largest: 4, 8, 8, 4 is blurred as 8 throughout.
  b.corner = std::max(std::max(s.radii[0], s.radii[1]), std::max(s.radii[2], s.radii[3]));
  if (s.continuous && b.corner > 0) {
    b.continuous = true;
    b.cc = newContCorner(b.corner, b.corner, b.corner, b.w, b.h);
  }
  return b;
}

rowSamples samplesAt(const blurredBox& b, float yc, float sigma) {
  rowSamples s;
  float halfW = b.w / 2;
  float halfH = b.h / 2;
  s.halfW = halfW;
  float low = yc - halfH;
  float high = yc + halfH;
  // The box's extent, seen from the row, is cut to three sigmas and split into four midpoint
  // samples. Height 200, yc 0 and sigma 4 give -12..12, samples at -9, -3, 3, 9 and a sum near
  // 0.9986. A row beyond reach has both ends clamp to the same value, so dy and the weights are 0.
  float from = std::clamp(-kModelReach * sigma, low, high);
  float to = std::clamp(kModelReach * sigma, low, high);
  float dy = (to - from) / 4;
  s.narrowest = halfW;
  std::array<float, 4> offs{};
  std::array<float, 4> vs{};
  bool curved = false;
  for (size_t n = 0; n < 4; n++) {
    float yn = from + (static_cast<float>(n) + 0.5f) * dy;
    s.w[n] = gaussian(yn, sigma) * dy;
    offs[n] = std::fabs(yc - yn);
    vs[n] = halfH - offs[n];
    curved = curved || vs[n] < b.cc.e;
  }
  std::array<contCorner::insetResult, 4> insets{};
  if (b.continuous && curved) insets = insetFour({&b.cc, &b.cc, &b.cc, &b.cc}, vs);
  for (size_t n = 0; n < 4; n++) {
    float hn = halfW;
    if (b.continuous) {
      if (vs[n] < b.cc.e) hn = halfW - insets[n].estimate;
    } else {
      // How far the sample lies past the straight side, as zero or less. With halfW 20, halfH 10,
      // corner 8 and offs 7 it is -5, and the half width is 12 + sqrt(64 - 25), about 18.24.
      float delta = std::min(halfH - b.corner - offs[n], 0.0f);
      if (delta < 0)
        hn = halfW - b.corner + std::sqrt(std::max(0.0f, b.corner * b.corner - delta * delta));
    }
    s.h[n] = hn;
    s.sum += s.w[n];
    s.narrowest = std::min(s.narrowest, hn);
  }
  return s;
}

float horizontal(const rowSamples& s, float xc, float k) {
  float c = 0;
  for (size_t n = 0; n < 4; n++) {
    // Deep inside the box the two error functions near 1 and -1, so each sample adds its whole
    // weight and the total nears s.sum.
    c += s.w[n] * 0.5f * (erfApprox((xc + s.h[n]) * k) - erfApprox((xc - s.h[n]) * k));
  }
  return c;
}

void horizontalFour(const rowSamples& s, int x, float cx, float k, float out[4]) {
#if defined(__SSE2__)
  // The shadow's rounded rows call this for most of their pixels: four
  // columns at once take a quarter of the time.
  const __m128 centre =
      _mm_add_ps(_mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x + 2, x + 3)), _mm_set1_ps(0.5f));
  const __m128 xc = _mm_sub_ps(centre, _mm_set1_ps(cx));
  const __m128 kk = _mm_set1_ps(k);
  __m128 c = _mm_setzero_ps();
  for (size_t n = 0; n < 4; n++) {
    const __m128 h = _mm_set1_ps(s.h[n]);
    const __m128 across = _mm_sub_ps(erfApproxFour(_mm_mul_ps(_mm_add_ps(xc, h), kk)),
                                     erfApproxFour(_mm_mul_ps(_mm_sub_ps(xc, h), kk)));
    c = _mm_add_ps(c, _mm_mul_ps(_mm_set1_ps(s.w[n] * 0.5f), across));
  }
  // An unaligned store, so callers may pass a plain float array.
  _mm_storeu_ps(out, c);
#else
  for (int i = 0; i < 4; i++) out[i] = horizontal(s, static_cast<float>(x + i) + 0.5f - cx, k);
#endif
}

}  // namespace orvo::raster::detail
