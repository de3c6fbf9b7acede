#include "orvo/internal/raster/shape.h"

#include <algorithm>
#include <cmath>

#include "orvo/internal/raster/channel.h"
#include "orvo/internal/scene/radii.h"

namespace orvo::raster::detail {
namespace {

// Finite differences of a continuous value are taken this far apart.
constexpr float kStep = 1.0f / 16;
// Beyond this distance from a curve a pixel is wholly in or out.
constexpr float kCurveReach = 2;
// Steps of the root finder that places a continuous curve.
constexpr int kInsetSteps = 5;

}  // namespace

contCorner newContCorner(float r, float rh, float rv, float w, float h) {
  contCorner c;
  c.r = r;
  c.cx = clamp01((kContinuousExtent - w / (r + rh)) / kContinuousExtentLess1);
  c.cy = clamp01((kContinuousExtent - h / (r + rv)) / kContinuousExtentLess1);
  c.e = kContinuousExtent * r;
  c.eff = c.e + (r - c.e) * std::max(c.cx, c.cy);
  return c;
}

float contCorner::dist(float u, float v) const {
  float a = std::max(0.0f, 1 - u / e);
  float b = std::max(0.0f, 1 - v / e);
  float l = std::sqrt(a * a + b * b);
  float hi = std::max(a, b);
  float lo = std::min(a, b);
  float rho = hi > 0 ? std::min(lo / hi, 1.0f) : 0;
  float p = (((-0.926054f * rho + 3.15601f) * rho - 3.64122f) * rho + 1.26803f) * rho + 0.268531f;
  float f1 = l + 1 - 1 / (1 - rho * rho * std::min(l, 1.0f) * p);
  float ga = std::max(0.0f, kContinuousExtent * a - kContinuousExtentLess1);
  float gb = std::max(0.0f, kContinuousExtent * b - kContinuousExtentLess1);
  float f2 = std::sqrt(ga * ga + gb * gb) * 0.654166f + 0.345834f;
  float s = a < b ? 1.0f : -1.0f;
  float w = clamp01(0.5f - s + s * rho);
  float fx = f1 + (f2 - f1) * cx;
  float fy = f1 + (f2 - f1) * cy;
  return std::min(std::max(eff - u, eff - v), 0.0f) + e * (fx + (fy - fx) * w - 1);
}

contCorner::insetResult contCorner::inset(float v) const {
  if (v >= e || r <= 0) return {};
  // The curve lies between the quarter circles of radius r and e.
  float lo = v < r ? r - std::sqrt(v * (2 * r - v)) : 0;
  float hi = e - std::sqrt(v * (2 * e - v));
  float dlo = dist(lo, v);
  float dhi = dist(hi, v);
  if (dlo <= 0) return {lo, lo};
  if (dhi >= 0) return {hi, hi};
  // Regula falsi with the Illinois rule: the end that stays put twice in a
  // row has its value halved, so the bracket closes from both sides.
  int moved = 0;  // 1: lo moved last, -1: hi moved last
  for (int i = 0; i < kInsetSteps; i++) {
    float m = (lo * dhi - hi * dlo) / (dhi - dlo);
    float dm = dist(m, v);
    if (dm > 0) {
      lo = m;
      dlo = dm;
      if (moved == 1) dhi *= 0.5f;
      moved = 1;
    } else {
      hi = m;
      dhi = dm;
      if (moved == -1) dlo *= 0.5f;
      moved = -1;
    }
  }
  return {(lo * dhi - hi * dlo) / (dhi - dlo), hi};
}

shape newShape(const scene::Rect& r, const scene::Radii& radii) {
  shape s;
  s.r = r;
  for (int i = 0; i < 4; i++) {
    float v = radii[i];
    if (v < 0 || std::isnan(v)) s.continuous = true;
    s.radii[i] = std::isnan(v) ? 0 : std::fabs(v);
  }
  if (!s.continuous) return s;
  const auto& q = s.radii;
  s.corners[kTopLeft] = newContCorner(q[kTopLeft], q[kTopRight], q[kBottomLeft], r.W, r.H);
  s.corners[kTopRight] = newContCorner(q[kTopRight], q[kTopLeft], q[kBottomRight], r.W, r.H);
  s.corners[kBottomRight] = newContCorner(q[kBottomRight], q[kBottomLeft], q[kTopRight], r.W, r.H);
  s.corners[kBottomLeft] = newContCorner(q[kBottomLeft], q[kBottomRight], q[kTopLeft], r.W, r.H);
  return s;
}

scene::Radii signedRadii(const scene::Rect& r, const scene::Radii& radii, bool continuous) {
  scene::Radii fitted = scene::FitRadii(r, radii);
  if (continuous) {
    for (float& v : fitted) v = -v;
  }
  return fitted;
}

shape opShape(const scene::Rect& r, const scene::Radii& radii, bool continuous) {
  return newShape(r, signedRadii(r, radii, continuous));
}

shape::distResult shape::contDist(float x, float y) const {
  float left = x - r.X;
  float top = y - r.Y;
  float right = r.X + r.W - x;
  float bottom = r.Y + r.H - y;
  distResult d{std::max(std::max(-left, -top), std::max(-right, -bottom)), false};
  const float us[4] = {left, right, right, left};
  const float vs[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 4; i++) {
    const contCorner& c = corners[i];
    if (!(c.r > 0) || !(us[i] < c.e) || !(vs[i] < c.e)) continue;
    d.value = std::max(d.value, c.dist(us[i], vs[i]));
    d.curved = true;
  }
  return d;
}

float shape::inset(int k, float v) const {
  if (continuous) return corners[k].inset(v).inside;
  float a = radii[k];
  if (a <= 0 || v >= a) return 0;
  if (v <= 0) return a;
  return a - std::sqrt(a * a - (a - v) * (a - v));
}

span shape::solidSpan(float y0, float y1) const {
  if (y0 < r.Y || r.Y + r.H < y1) return {};
  float t = y0 - r.Y;
  float b = r.Y + r.H - y1;
  float left = r.X + std::max(inset(kTopLeft, t), inset(kBottomLeft, b));
  float right = r.X + r.W - std::max(inset(kTopRight, t), inset(kBottomRight, b));
  return {scene::SaturatingInt(std::ceil(left)), scene::SaturatingInt(std::floor(right))};
}

float areaCoverage(float x, float y, const scene::Rect& r) {
  float w = clamp01(std::min(r.X + r.W, x + 0.5f) - std::max(r.X, x - 0.5f));
  float h = clamp01(std::min(r.Y + r.H, y + 0.5f) - std::max(r.Y, y - 0.5f));
  return w * h;
}

float contCoverage(const shape& s, float x, float y) {
  shape::distResult d = s.contDist(x, y);
  if (!d.curved) return areaCoverage(x, y, s.r);
  if (std::fabs(d.value) > kCurveReach) return d.value < 0 ? 1 : 0;
  float dx = s.contDist(x + kStep, y).value;
  float dy = s.contDist(x, y + kStep).value;
  float slope = std::max(std::fabs(dx - d.value) + std::fabs(dy - d.value), 0.000001f);
  return clamp01(0.5f - d.value * kStep / slope);
}

float coverage(const shape& s, float x, float y) {
  if (s.continuous) return contCoverage(s, x, y);
  const scene::Rect& q = s.r;
  bool left = x < q.X + q.W / 2;
  bool top = y < q.Y + q.H / 2;
  float r = top ? (left ? s.radii[kTopLeft] : s.radii[kTopRight])
                : (left ? s.radii[kBottomLeft] : s.radii[kBottomRight]);
  if (r <= 0) return areaCoverage(x, y, q);
  float qx = std::fabs(x - q.X - q.W / 2) - q.W / 2 + r;
  float qy = std::fabs(y - q.Y - q.H / 2) - q.H / 2 + r;
  float d = qx > 0 && qy > 0 ? std::sqrt(qx * qx + qy * qy) - r : std::max(qx, qy) - r;
  return clamp01(0.5f - d);
}

}  // namespace orvo::raster::detail
