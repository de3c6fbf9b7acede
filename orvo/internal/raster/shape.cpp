/*
 * Turns a rectangle with four corner radii into a shape and answers two questions about it: what
 * share of a pixel it covers, and which columns a band of rows covers fully. newShape sorts shapes
 * into circular and continuous and, for continuous ones, precomputes the corner constants that the
 * distance and inset code later reads. Coverage uses exact area or a distance turned into a
 * half-pixel ramp, while solidSpan works from corner insets. The SSE2 paths repeat the scalar
 * arithmetic in the same order, so a change to a formula in one has to be made in the other to
 * keep the results bit-identical.
 */
#include "orvo/internal/raster/shape.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Four corners' constants, one corner a lane.
struct cornerLanes {
  __m128 r;
  __m128 e;
  __m128 eff;
  __m128 cx;
  __m128 cy;
};

// a where the mask is set, else b.
__m128 select(__m128 mask, __m128 a, __m128 b) {
  // Each mask lane must be all ones or all zeros, as the compare instructions produce. Both inputs
  // are already computed, so a NaN in the side not picked is dropped.
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// std::max(a, b) and std::min(a, b) as the scalar code rounds and orders
// them: MAXPS and MINPS return their second operand when the comparison
// fails, so the operands are swapped.
__m128 maxOf(__m128 a, __m128 b) { return _mm_max_ps(b, a); }
__m128 minOf(__m128 a, __m128 b) { return _mm_min_ps(b, a); }

// contCorner::dist of four lanes, operation for operation, so each lane
// rounds as the scalar code does.
__m128 distFour(const cornerLanes& c, __m128 u, __m128 v) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1);
  const __m128 a = maxOf(zero, _mm_sub_ps(one, _mm_div_ps(u, c.e)));
  const __m128 b = maxOf(zero, _mm_sub_ps(one, _mm_div_ps(v, c.e)));
  const __m128 l = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b)));
  const __m128 hi = maxOf(a, b);
  const __m128 lo = minOf(a, b);
  // Where hi is 0 the division gives NaN, and the mask turns that lane into the 0 the scalar
  // branch yields.
  const __m128 rho = _mm_and_ps(_mm_cmpgt_ps(hi, zero), minOf(_mm_div_ps(lo, hi), one));
  __m128 p = _mm_mul_ps(_mm_set1_ps(-0.926054f), rho);
  p = _mm_mul_ps(_mm_add_ps(p, _mm_set1_ps(3.15601f)), rho);
  p = _mm_mul_ps(_mm_sub_ps(p, _mm_set1_ps(3.64122f)), rho);
  p = _mm_mul_ps(_mm_add_ps(p, _mm_set1_ps(1.26803f)), rho);
  p = _mm_add_ps(p, _mm_set1_ps(0.268531f));
  const __m128 bend = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(rho, rho), minOf(l, one)), p);
  const __m128 f1 = _mm_sub_ps(_mm_add_ps(l, one), _mm_div_ps(one, _mm_sub_ps(one, bend)));
  const __m128 extent = _mm_set1_ps(kContinuousExtent);
  const __m128 extentLess1 = _mm_set1_ps(kContinuousExtentLess1);
  const __m128 ga = maxOf(zero, _mm_sub_ps(_mm_mul_ps(extent, a), extentLess1));
  const __m128 gb = maxOf(zero, _mm_sub_ps(_mm_mul_ps(extent, b), extentLess1));
  const __m128 f2 =
      _mm_add_ps(_mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ga, ga), _mm_mul_ps(gb, gb))),
                            _mm_set1_ps(0.654166f)),
                 _mm_set1_ps(0.345834f));
  const __m128 s = select(_mm_cmplt_ps(a, b), one, _mm_set1_ps(-1));
  // clamp01: 0 unless above 0, at most 1.
  const __m128 unclamped = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(0.5f), s), _mm_mul_ps(s, rho));
  const __m128 w = _mm_and_ps(_mm_cmpgt_ps(unclamped, zero),
                              select(_mm_cmplt_ps(unclamped, one), unclamped, one));
  const __m128 spread = _mm_sub_ps(f2, f1);
  const __m128 fx = _mm_add_ps(f1, _mm_mul_ps(spread, c.cx));
  const __m128 fy = _mm_add_ps(f1, _mm_mul_ps(spread, c.cy));
  const __m128 edge = minOf(maxOf(_mm_sub_ps(c.eff, u), _mm_sub_ps(c.eff, v)), zero);
  const __m128 curve =
      _mm_mul_ps(c.e, _mm_sub_ps(_mm_add_ps(fx, _mm_mul_ps(_mm_sub_ps(fy, fx), w)), one));
  return _mm_add_ps(edge, curve);
}
#endif

}  // namespace

contCorner newContCorner(float r, float rh, float rv, float w, float h) {
  contCorner c;
  c.r = r;
  // The blend runs from 0, when the edge has room for both extents, to 1, when it only holds the
  // two radii. With r = rh = 10, a width of 100 gives 1.528665 - 5, clamped to 0, and a width of
  // 20 gives 0.528665 / 0.528665 = 1.
  c.cx = clamp01((kContinuousExtent - w / (r + rh)) / kContinuousExtentLess1);
  c.cy = clamp01((kContinuousExtent - h / (r + rv)) / kContinuousExtentLess1);
  c.e = kContinuousExtent * r;
  // The larger blend decides, so eff slides from e down to r. For r = 10 that is from 15.28665 to
  // 10.
  c.eff = c.e + (r - c.e) * std::max(c.cx, c.cy);
  return c;
}

float contCorner::dist(float u, float v) const {
  // a and b are 1 on the rectangle's edge and fall to 0 at the extent. e must not be 0 here;
  // contDist and inset both turn away a zero radius before calling.
  float a = std::max(0.0f, 1 - u / e);
  float b = std::max(0.0f, 1 - v / e);
  float l = std::sqrt(a * a + b * b);
  float hi = std::max(a, b);
  float lo = std::min(a, b);
  // The ratio is 0 along either edge and 1 on the diagonal. The test on hi avoids 0 / 0 at the
  // inner end of the corner box.
  float rho = hi > 0 ? std::min(lo / hi, 1.0f) : 0;
  float p = (((-0.926054f * rho + 3.15601f) * rho - 3.64122f) * rho + 1.26803f) * rho + 0.268531f;
  // f1 is 1 on the continuous curve. On the diagonal rho is 1 and p about 0.1253, so the curve
  // sits at l = 1.1432; with r = 10 that puts u = v at about 2.93, nearly where a quarter circle
  // crosses.
  float f1 = l + 1 - 1 / (1 - rho * rho * std::min(l, 1.0f) * p);
  // This equals 1 - u / r until u reaches r, then stays 0, so f2 is 1 on the quarter circle of
  // radius r. The factor 0.654166 is 1 / 1.528665, which makes e * (f2 - 1) a distance in pixels.
  float ga = std::max(0.0f, kContinuousExtent * a - kContinuousExtentLess1);
  float gb = std::max(0.0f, kContinuousExtent * b - kContinuousExtentLess1);
  float f2 = std::sqrt(ga * ga + gb * gb) * 0.654166f + 0.345834f;
  float s = a < b ? 1.0f : -1.0f;
  // w is 1 near the vertical edge, where cy governs, and 0 near the horizontal one, where cx does.
  // Between rho 0.5 and 1 it moves to 0.5 from both sides, so the value does not jump where a and
  // b swap order.
  float w = clamp01(0.5f - s + s * rho);
  float fx = f1 + (f2 - f1) * cx;
  float fy = f1 + (f2 - f1) * cy;
  // The first term is 0 until both u and v pass eff, then grows more negative with depth: eff = 10
  // at (12, 13) adds -2.
  return std::min(std::max(eff - u, eff - v), 0.0f) + e * (fx + (fy - fx) * w - 1);
}

contCorner::insetResult contCorner::inset(float v) const {
  if (v >= e || r <= 0) return {};
  // The curve lies between the quarter circles of radius r and e.
  float lo = v < r ? r - std::sqrt(v * (2 * r - v)) : 0;
  // With r = 10 and v = 1 the bracket runs from about 5.64 to 9.85.
  float hi = e - std::sqrt(v * (2 * e - v));
  float dlo = dist(lo, v);
  float dhi = dist(hi, v);
  // lo already lies on or inside the curve, so no search is needed. Past this and the next return
  // dlo is above 0 and dhi below it, which keeps the divisor dhi - dlo away from 0.
  if (dlo <= 0) return {lo, lo};
  if (dhi >= 0) return {hi, hi};
  // Regula falsi with the Illinois rule: the end that stays put twice in a
  // row has its value halved, so the bracket closes from both sides.
  int moved = 0;  // 1: lo moved last, -1: hi moved last
  for (int i = 0; i < kInsetSteps; i++) {
    // The zero of the straight line through both ends: lo = 0, hi = 4 with values 1 and -3 gives
    // -4 / -4 = 1.
    float m = (lo * dhi - hi * dlo) / (dhi - dlo);
    float dm = dist(m, v);
    if (dm > 0) {
      lo = m;
      dlo = dm;
      if (moved == 1) dhi *= 0.5f;
      moved = 1;
    } else {
      // hi only takes points whose value is not above 0, which is why it is returned as the inside
      // bound. The final estimate is not evaluated again and may fall slightly to either side.
      hi = m;
      dhi = dm;
      if (moved == -1) dlo *= 0.5f;
      moved = -1;
    }
  }
  return {(lo * dhi - hi * dlo) / (dhi - dlo), hi};
}

std::array<contCorner::insetResult, 4> insetFour(const std::array<const contCorner*, 4>& corners,
                                                 const std::array<float, 4>& v) {
  std::array<contCorner::insetResult, 4> out;
#if defined(__SSE2__)
  // Rows near continuous corners place their curve four times a row (a
  // shadow's samples, a shape's corners): side by side they cost about one.
  const contCorner& c0 = *corners[0];
  const contCorner& c1 = *corners[1];
  const contCorner& c2 = *corners[2];
  const contCorner& c3 = *corners[3];
  const cornerLanes c{_mm_setr_ps(c0.r, c1.r, c2.r, c3.r), _mm_setr_ps(c0.e, c1.e, c2.e, c3.e),
                      _mm_setr_ps(c0.eff, c1.eff, c2.eff, c3.eff),
                      _mm_setr_ps(c0.cx, c1.cx, c2.cx, c3.cx),
                      _mm_setr_ps(c0.cy, c1.cy, c2.cy, c3.cy)};
  const __m128 zero = _mm_setzero_ps();
  const __m128 two = _mm_set1_ps(2);
  const __m128 half = _mm_set1_ps(0.5f);
  // std::array promises only float alignment, hence the unaligned load.
  const __m128 vv = _mm_loadu_ps(v.data());
  const __m128 beyond = _mm_or_ps(_mm_cmpge_ps(vv, c.e), _mm_cmple_ps(c.r, zero));
  // The mask leaves 0 where v has passed r, and also clears the NaN the root gives once v exceeds
  // 2r.
  const __m128 lo0 = _mm_and_ps(
      _mm_cmplt_ps(vv, c.r),
      _mm_sub_ps(c.r, _mm_sqrt_ps(_mm_mul_ps(vv, _mm_sub_ps(_mm_mul_ps(two, c.r), vv)))));
  const __m128 hi0 =
      _mm_sub_ps(c.e, _mm_sqrt_ps(_mm_mul_ps(vv, _mm_sub_ps(_mm_mul_ps(two, c.e), vv))));
  __m128 lo = lo0;
  __m128 hi = hi0;
  __m128 dlo = distFour(c, lo, vv);
  __m128 dhi = distFour(c, hi, vv);
  const __m128 atLo = _mm_cmple_ps(dlo, zero);
  const __m128 atHi = _mm_cmpge_ps(dhi, zero);
  // The lanes that returned above run on; their results are discarded.
  __m128 movedLo = zero;
  __m128 movedHi = zero;
  for (int i = 0; i < kInsetSteps; i++) {
    const __m128 m =
        _mm_div_ps(_mm_sub_ps(_mm_mul_ps(lo, dhi), _mm_mul_ps(hi, dlo)), _mm_sub_ps(dhi, dlo));
    const __m128 dm = distFour(c, m, vv);
    const __m128 up = _mm_cmpgt_ps(dm, zero);
    // The halved ends come from the previous step's masks, so they must be computed before movedLo
    // and movedHi are updated below. Each is kept only in lanes where the same end moves again.
    const __m128 halvedHi = select(movedLo, _mm_mul_ps(dhi, half), dhi);
    const __m128 halvedLo = select(movedHi, _mm_mul_ps(dlo, half), dlo);
    lo = select(up, m, lo);
    hi = select(up, hi, m);
    dlo = select(up, dm, halvedLo);
    dhi = select(up, halvedHi, dm);
    movedLo = up;
    // The complement of up, so a NaN value counts as a move of hi, as in the scalar else branch.
    movedHi = _mm_andnot_ps(up, _mm_castsi128_ps(_mm_set1_epi32(-1)));
  }
  __m128 estimate =
      _mm_div_ps(_mm_sub_ps(_mm_mul_ps(lo, dhi), _mm_mul_ps(hi, dlo)), _mm_sub_ps(dhi, dlo));
  __m128 inside = hi;
  // The overrides run in the reverse order of the scalar returns, because the last one written
  // wins: beyond reach beats atLo, which beats atHi.
  estimate = select(atHi, hi0, estimate);
  inside = select(atHi, hi0, inside);
  estimate = select(atLo, lo0, estimate);
  inside = select(atLo, lo0, inside);
  estimate = _mm_andnot_ps(beyond, estimate);
  inside = _mm_andnot_ps(beyond, inside);
  alignas(16) float estimates[4];
  alignas(16) float insides[4];
  _mm_store_ps(estimates, estimate);
  _mm_store_ps(insides, inside);
  for (size_t i = 0; i < 4; i++) out[i] = {estimates[i], insides[i]};
#else
  for (size_t i = 0; i < 4; i++) out[i] = corners[i]->inset(v[i]);
#endif
  return out;
}

shape newShape(const scene::Rect& r, const scene::Radii& radii) {
  shape s;
  s.r = r;
  for (int i = 0; i < 4; i++) {
    float v = radii[i];
    // One negative or NaN radius makes all four corners continuous. Negative zero does not compare
    // below 0, so it does not.
    if (v < 0 || std::isnan(v)) s.continuous = true;
    s.radii[i] = std::isnan(v) ? 0 : std::fabs(v);
  }
  if (!s.continuous) return s;
  const auto& q = s.radii;
  // The horizontal neighbour goes first, then the vertical one; swapping them would blend against
  // the wrong edge when radii differ.
  s.corners[kTopLeft] = newContCorner(q[kTopLeft], q[kTopRight], q[kBottomLeft], r.W, r.H);
  s.corners[kTopRight] = newContCorner(q[kTopRight], q[kTopLeft], q[kBottomRight], r.W, r.H);
  s.corners[kBottomRight] = newContCorner(q[kBottomRight], q[kBottomLeft], q[kTopRight], r.W, r.H);
  s.corners[kBottomLeft] = newContCorner(q[kBottomLeft], q[kBottomRight], q[kTopLeft], r.W, r.H);
  return s;
}

scene::Radii signedRadii(const scene::Rect& r, const scene::Radii& radii, bool continuous) {
  scene::Radii fitted = scene::FitRadii(r, radii);
  if (continuous) {
    // If every fitted radius is 0 this yields negative zeros, which newShape reads as a plain
    // square shape.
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
  // Distances from the vertical and horizontal edges, listed in corner index order.
  const float us[4] = {left, right, right, left};
  const float vs[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 4; i++) {
    const contCorner& c = corners[i];
    // Written as negations so that a NaN skips the corner too.
    if (!(c.r > 0) || !(us[i] < c.e) || !(vs[i] < c.e)) continue;
    // Taking the maximum intersects the regions: a point is inside only if it is inside the edges
    // and every curve that reaches it.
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
  // For a = 10 and v = 4 this is 10 - sqrt(100 - 36) = 2.
  return a - std::sqrt(a * a - (a - v) * (a - v));
}

span shape::solidSpan(float y0, float y1) const {
  if (y0 < r.Y || r.Y + r.H < y1) return {};
  // Corner insets shrink with depth, so the row's top edge is the tightest place for the upper
  // corners and its bottom edge for the lower ones.
  float t = y0 - r.Y;
  float b = r.Y + r.H - y1;
  std::array<float, 4> in{};
  // As contCorner::inset tells a corner out of reach, NaN included.
  const auto reaches = [this](int k, float v) { return !(v >= corners[k].e || corners[k].r <= 0); };
  if (!continuous) {
    in = {inset(kTopLeft, t), inset(kBottomLeft, b), inset(kTopRight, t), inset(kBottomRight, b)};
  } else if (reaches(kTopLeft, t) || reaches(kBottomLeft, b) || reaches(kTopRight, t) ||
             reaches(kBottomRight, b)) {
    // The lanes pair up by side, not by corner index, to match the max over in[0], in[1] and
    // in[2], in[3] below.
    std::array<contCorner::insetResult, 4> four = insetFour(
        {&corners[kTopLeft], &corners[kBottomLeft], &corners[kTopRight], &corners[kBottomRight]},
        {t, b, t, b});
    for (size_t i = 0; i < 4; i++) in[i] = four[i].inside;
  }
  float left = r.X + std::max(in[0], in[1]);
  float right = r.X + r.W - std::max(in[2], in[3]);
  // Rounding goes inward so that partly covered columns stay out: 3.2 to 8.9 gives columns 4 to 7.
  return {scene::SaturatingInt(std::ceil(left)), scene::SaturatingInt(std::floor(right))};
}

float areaCoverage(float x, float y, const scene::Rect& r) {
  // The overlap of two intervals, negative when they are apart and then clamped to 0. An edge at
  // 2.25 leaves 0.75 of the pixel centred at 2.5.
  float w = clamp01(std::min(r.X + r.W, x + 0.5f) - std::max(r.X, x - 0.5f));
  float h = clamp01(std::min(r.Y + r.H, y + 0.5f) - std::max(r.Y, y - 0.5f));
  return w * h;
}

float contCoverage(const shape& s, float x, float y) {
#if defined(__SSE2__)
  // The value and its two neighbours a step right and down, side by side:
  // edge pixels of continuous shapes are the commonest curved ones drawn.
  const __m128 xs = _mm_setr_ps(x, x + kStep, x, x);
  const __m128 ys = _mm_setr_ps(y, y, y + kStep, y);
  // Flipping the sign bit negates exactly as the scalar minus does, zeros included; subtracting
  // from 0 would not.
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 left = _mm_sub_ps(xs, _mm_set1_ps(s.r.X));
  const __m128 top = _mm_sub_ps(ys, _mm_set1_ps(s.r.Y));
  const __m128 right = _mm_sub_ps(_mm_set1_ps(s.r.X + s.r.W), xs);
  const __m128 bottom = _mm_sub_ps(_mm_set1_ps(s.r.Y + s.r.H), ys);
  __m128 value = maxOf(maxOf(_mm_xor_ps(left, sign), _mm_xor_ps(top, sign)),
                       maxOf(_mm_xor_ps(right, sign), _mm_xor_ps(bottom, sign)));
  const __m128 us[4] = {left, right, right, left};
  const __m128 vs[4] = {top, top, bottom, bottom};
  int curved = 0;
  for (size_t i = 0; i < 4; i++) {
    const contCorner& c = s.corners[i];
    const cornerLanes lanes{_mm_set1_ps(c.r), _mm_set1_ps(c.e), _mm_set1_ps(c.eff),
                            _mm_set1_ps(c.cx), _mm_set1_ps(c.cy)};
    const __m128 reached =
        _mm_and_ps(_mm_cmpgt_ps(lanes.r, _mm_setzero_ps()),
                   _mm_and_ps(_mm_cmplt_ps(us[i], lanes.e), _mm_cmplt_ps(vs[i], lanes.e)));
    const int reachedLanes = _mm_movemask_ps(reached);
    if (reachedLanes == 0) continue;
    curved |= reachedLanes;
    // Lanes this corner does not reach keep their earlier value, as the scalar continue does.
    value = select(reached, maxOf(value, distFour(lanes, us[i], vs[i])), value);
  }
  // Bit 0 is the pixel centre itself. A curve reaching only a neighbour does not count.
  if ((curved & 1) == 0) return areaCoverage(x, y, s.r);
  alignas(16) float values[4];
  _mm_store_ps(values, value);
  const float d = values[0];
  if (std::fabs(d) > kCurveReach) return d < 0 ? 1 : 0;
  const float dx = values[1];
  const float dy = values[2];
  float slope = std::max(std::fabs(dx - d) + std::fabs(dy - d), 0.000001f);
  // Dividing by the slope turns the value into pixels: d = 0.25 with a slope of 0.0625 over one
  // step gives 0.5 - 0.25 = 0.25. The floor on slope prevents a division by 0 where the value is
  // flat.
  return clamp01(0.5f - d * kStep / slope);
#else
  shape::distResult d = s.contDist(x, y);
  if (!d.curved) return areaCoverage(x, y, s.r);
  if (std::fabs(d.value) > kCurveReach) return d.value < 0 ? 1 : 0;
  float dx = s.contDist(x + kStep, y).value;
  float dy = s.contDist(x, y + kStep).value;
  float slope = std::max(std::fabs(dx - d.value) + std::fabs(dy - d.value), 0.000001f);
  return clamp01(0.5f - d.value * kStep / slope);
#endif
}

float coverage(const shape& s, float x, float y) {
  if (s.continuous) return contCoverage(s, x, y);
  const scene::Rect& q = s.r;
  bool left = x < q.X + q.W / 2;
  bool top = y < q.Y + q.H / 2;
  float r = top ? (left ? s.radii[kTopLeft] : s.radii[kTopRight])
                : (left ? s.radii[kBottomLeft] : s.radii[kBottomRight]);
  if (r <= 0) return areaCoverage(x, y, q);
  // How far the point lies past the corner circle's centre, folded by symmetry into one quadrant.
  // Width 40, r = 10 and x = 0.25 give 9.75.
  float qx = std::fabs(x - q.X - q.W / 2) - q.W / 2 + r;
  float qy = std::fabs(y - q.Y - q.H / 2) - q.H / 2 + r;
  // Only when both are positive does the arc matter; otherwise a straight edge is nearest. With qx
  // = 9.75 and qy = -10, d is -0.25 and coverage 0.75.
  float d = qx > 0 && qy > 0 ? std::sqrt(qx * qx + qy * qy) - r : std::max(qx, qy) - r;
  return clamp01(0.5f - d);
}

}  // namespace orvo::raster::detail
