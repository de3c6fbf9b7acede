#include "orvo/internal/raster/shadow_model.h"

#include <algorithm>
#include <cmath>

namespace orvo::raster::detail {
namespace {

constexpr float kSqrtTwoPi = 2.5066283f;
// A shadow reaches this many sigmas beyond its box.
constexpr float kModelReach = 3;

}  // namespace

float erfApprox(float a) {
  if (a < 0) return -erfApprox(-a);
  float a2 = a * a;
  float d = 1 + 0.278393f * a + 0.230389f * a2 + 0.078108f * (a2 * a2);
  float d2 = d * d;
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
  float from = std::clamp(-kModelReach * sigma, low, high);
  float to = std::clamp(kModelReach * sigma, low, high);
  float dy = (to - from) / 4;
  s.narrowest = halfW;
  for (int n = 0; n < 4; n++) {
    float yn = from + (static_cast<float>(n) + 0.5f) * dy;
    float wn = gaussian(yn, sigma) * dy;
    float off = std::fabs(yc - yn);
    float vn = halfH - off;
    float hn = halfW;
    if (b.continuous) {
      if (vn < b.cc.e) hn = halfW - b.cc.inset(vn).estimate;
    } else {
      float delta = std::min(halfH - b.corner - off, 0.0f);
      if (delta < 0)
        hn = halfW - b.corner + std::sqrt(std::max(0.0f, b.corner * b.corner - delta * delta));
    }
    s.w[static_cast<size_t>(n)] = wn;
    s.h[static_cast<size_t>(n)] = hn;
    s.sum += wn;
    s.narrowest = std::min(s.narrowest, hn);
  }
  return s;
}

float horizontal(const rowSamples& s, float xc, float k) {
  float c = 0;
  for (size_t n = 0; n < 4; n++) {
    c += s.w[n] * 0.5f * (erfApprox((xc + s.h[n]) * k) - erfApprox((xc - s.h[n]) * k));
  }
  return c;
}

}  // namespace orvo::raster::detail
