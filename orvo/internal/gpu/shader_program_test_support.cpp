// The shader program as C++: the vertex and fragment functions, function by
// function in the order of the Metal source, over the types of
// shader_program_test_support.h.

#include "orvo/internal/gpu/shader_program_test_support.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "orvo/internal/gpu/shader_model.h"

namespace orvo::gpu::model::shader {
namespace {

// A null binding or a zero-width texture reads as transparent black, so it adds neither coverage
// nor colour.
std::array<float, 4> sampleOf(const Texture* t, float2 tc) {
  if (t == nullptr || t->w == 0) return {0, 0, 0, 0};
  return t->sample(tc.x, tc.y);
}

float4 v4(std::array<float, 4> a) { return {a[0], a[1], a[2], a[3]}; }

}  // namespace

// Maps vertex 0 to 3 to a corner of the instance's quad. The output p stays in local units while
// world keeps the undivided frame point, which frameOf divides later.
VSOut Program::vs(unsigned vid, const Inst& i) const {
  float2 corner{static_cast<float>(vid & 1), static_cast<float>(vid >> 1)};
  float kind = i.params.x;
  float grow = 0;
  if (kind < 0.5f || kind > 5.5f) {
    grow = 1;
  } else if (inBand(kind, 1)) {
    // boxShadow integrates three deviations to either side, so the quad must reach as far: with
    // params.z = 4 it grows by 13.
    grow = 3 * i.params.z + 1;
  }
  float2 lo = i.rect.xy() - grow;
  float2 hi = i.rect.xy() + i.rect.zw() + grow;
  float3 t0 = i.transform0.xyz();
  float3 t1 = i.transform1.xyz();
  float3 t2{i.transform2.x, i.transform2.y, 1};
  bool transformed = kTransformed() && i.transform0.w > 0.5f;
  if (transformed) {
    float2 c = mix(lo, hi, corner);
    float3 c1{c.x, c.y, 1};
    float3 h{dot(t0, c1), dot(t1, c1), dot(t2, c1)};
    if (h.z > 0) {
      float2 s{h.x / h.z, h.y / h.z};
      // a, cc, b and d are the derivatives of the frame point by local x and y at this corner.
      // Inverting them tells how far one frame pixel reaches in local units: at a uniform scale of
      // 0.5, det is 0.25 and reach is 2. A corner with h.z <= 0 has no such point and keeps the
      // plain growth.
      float a = (t0.x - s.x * t2.x) / h.z;
      float cc = (t0.y - s.x * t2.y) / h.z;
      float b = (t1.x - s.y * t2.x) / h.z;
      float d = (t1.y - s.y * t2.y) / h.z;
      float det = std::fabs(a * d - b * cc);
      float2 reach = float2{std::fabs(d) + std::fabs(cc), std::fabs(b) + std::fabs(a)} / det;
      lo = lo - reach;
      hi = hi + reach;
    }
  } else {
    t0 = {1, 0, 0};
    t1 = {0, 1, 0};
    t2 = {0, 0, 1};
  }
  float2 p = mix(lo, hi, corner);
  float3 p1{p.x, p.y, 1};
  float3 h{dot(t0, p1), dot(t1, p1), dot(t2, p1)};
  VSOut out;
  // Clip space with h.z as w, so the later division gives the frame point: at width 200, x = 50
  // lands on -0.5. The y sign flips because frame y runs down.
  out.position = {2 * h.x / b->width - h.z, -2 * h.y / b->height + h.z, 0, h.z};
  out.p = p;
  out.world = h;
  out.tex = i.uv.xy() + (p - i.rect.xy()) / i.rect.zw() * (i.uv.zw() - i.uv.xy());
  return out;
}

// Signed distance, negative inside. For rect (0, 0, 100, 40) and r = 10 the point (0, 0) gives q =
// (10, 10), hence 14.14 - 10 = 4.14 outside.
float Program::sdRoundRect(float2 p, float4 rect, float r) const {
  float2 half_ = rect.zw() * 0.5f;
  float2 q = abs(p - (rect.xy() + half_)) - half_ + r;
  return length(max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// Radii run clockwise from the top left: x, y, z, w. A point on a centre line counts as right or
// bottom.
float Program::quadrantRadius(float2 p, float4 rect, float4 radii) const {
  bool left = p.x < rect.x + rect.z * 0.5f;
  bool top = p.y < rect.y + rect.w * 0.5f;
  return top ? (left ? radii.x : radii.y) : (left ? radii.w : radii.z);
}

// Area shared by the rect and the unit square around p: an edge at 10.25 covers 0.75 of the pixel
// centred on 10.5. The clamp keeps two negative overlaps from multiplying into a positive area.
float Program::areaCoverage(float2 p, float4 rect) const {
  float2 lo = max(rect.xy(), p - 0.5f);
  float2 hi = min(rect.xy() + rect.zw(), p + 0.5f);
  float2 k = clamp(hi - lo, 0.0f, 1.0f);
  return k.x * k.y;
}

// Prepares one corner; rh and rv are the radii at the other ends of its horizontal and vertical
// sides. cx is 0 while the side has room for both full extents and 1 once it only fits the bare
// radii: with two radii of 10, from 30.57 down to 20. eff shrinks from e to r accordingly.
Program::ContCorner Program::contCorner(float r, float rh, float rv, float w, float h) const {
  ContCorner c{};
  c.r = r;
  c.e = kExtent * r;
  c.cx = clamp((kExtent - w / std::max(r + rh, 0.000001f)) / (kExtent - 1), 0.0f, 1.0f);
  c.cy = clamp((kExtent - h / std::max(r + rv, 0.000001f)) / (kExtent - 1), 0.0f, 1.0f);
  c.eff = c.e + (r - c.e) * std::max(c.cx, c.cy);
  return c;
}

// Distance-like value for a point u and v inside the two edges, negative inside the shape. It
// blends the continuous curve f1 with the circular arc f2 by how squeezed each side is.
float Program::contDist(ContCorner c, float u, float v) const {
  float2 a{std::max(0.0f, 1 - u / c.e), std::max(0.0f, 1 - v / c.e)};
  float l = length(a);
  float hi = std::max(a.x, a.y);
  // rho is 0 along an edge and 1 on the diagonal. At 0 the curve term drops out and f1 equals l,
  // so the corner joins the straight edge without a step.
  float rho = hi > 0 ? std::min(std::min(a.x, a.y) / hi, 1.0f) : 0.0f;
  float pp = (((-0.926054f * rho + 3.15601f) * rho - 3.64122f) * rho + 1.26803f) * rho + 0.268531f;
  float f1 = l + 1 - 1 / (1 - rho * rho * std::min(l, 1.0f) * pp);
  // The two literals are 1 / kExtent and 1 - 1 / kExtent, so c.e * (f2 - 1) comes out as the
  // distance to a circle of radius r. They have to change with kExtent.
  float f2 = length(max(a * kExtent - (kExtent - 1), 0.0f)) * 0.654166f + 0.345834f;
  float sg = a.y > a.x ? 1.0f : -1.0f;
  // w is 0 near the horizontal edge, 1 near the vertical one and 0.5 on the diagonal from both
  // sides, so switching from fx to fy leaves no seam.
  float w = clamp(0.5f - sg + sg * rho, 0.0f, 1.0f);
  float fx = f1 + (f2 - f1) * c.cx;
  float fy = f1 + (f2 - f1) * c.cy;
  return std::min(std::max(c.eff - u, c.eff - v), 0.0f) + c.e * (fx + (fy - fx) * w - 1);
}

float Program::contValue(float2 p, float4 rect, float4 r, bool& curved) const {
  float left = p.x - rect.x;
  float top = p.y - rect.y;
  float right = rect.x + rect.z - p.x;
  float bottom = rect.y + rect.w - p.y;
  float d = std::max(std::max(-left, -top), std::max(-right, -bottom));
  curved = false;
  // Each corner passes its horizontal neighbour before its vertical one, and the order matches us
  // and vs_ below. Reordering one list alone would pair a radius with the wrong corner.
  const ContCorner cs[4] = {
      contCorner(r.x, r.y, r.w, rect.z, rect.w), contCorner(r.y, r.x, r.z, rect.z, rect.w),
      contCorner(r.z, r.w, r.y, rect.z, rect.w), contCorner(r.w, r.z, r.x, rect.z, rect.w)};
  const float us[4] = {left, right, right, left};
  const float vs_[4] = {top, top, bottom, bottom};
  for (int k = 0; k < 4; k++) {
    if (cs[k].r > 0 && us[k] < cs[k].e && vs_[k] < cs[k].e) {
      // Taking the larger value lets a corner only cut away from the rect, never add to it.
      d = std::max(d, contDist(cs[k], us[k], vs_[k]));
      curved = true;
    }
  }
  return d;
}

float Program::contCoverage(float2 p, float4 rect, float4 r) const {
  bool curved = false;
  float d = contValue(p, rect, r, curved);
  if (!curved) return areaCoverage(p, rect);
  if (d < -2) return 1;
  if (d > 2) return 0;
  float h = 1.0f / 16;
  bool unused = false;
  // The corner value is not a true distance, so its slope is measured with a step of 1/16 and
  // divided out. With d = 0.25 and slope 1 along x alone, coverage is 0.25.
  float dx = contValue(p + float2{h, 0}, rect, r, unused);
  float dy = contValue(p + float2{0, h}, rect, r, unused);
  return clamp(0.5f - d * h / std::max(std::fabs(dx - d) + std::fabs(dy - d), 0.000001f), 0.0f,
               1.0f);
}

// Finds how far the outline lies in from the vertical side at depth v, by solving contDist = 0 for
// u. v must not be negative, or the square roots fail; boxShadow clamps its samples to the shape
// for this.
float Program::contInset(ContCorner c, float v) const {
  if (v >= c.e || c.r <= 0) return 0;
  // The arcs of radius r and e bracket the root: at r = 10 and v = 2, lo is 4 and hi about 7.73.
  float lo = v < c.r ? c.r - std::sqrt(v * (2 * c.r - v)) : 0.0f;
  float hi = c.e - std::sqrt(v * (2 * c.e - v));
  float dlo = contDist(c, lo, v);
  float dhi = contDist(c, hi, v);
  if (dlo <= 0) return lo;
  if (dhi >= 0) return hi;
  // False position: moved remembers which end was replaced last. If the same end moves twice
  // running, the other end's value is halved, which keeps a stale end from slowing convergence.
  // dlo stays positive and dhi never does, so the divisor is not zero.
  int moved = 0;
  for (int k = 0; k < 5; k++) {
    float m = (lo * dhi - hi * dlo) / (dhi - dlo);
    float dm = contDist(c, m, v);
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
  return (lo * dhi - hi * dlo) / (dhi - dlo);
}

float Program::rectCoverage(float2 p, float4 rect, float4 radii) const {
  // One negative radius switches all four corners to the continuous shape, and the magnitudes are
  // used from there on.
  if (kContinuous() && anyNegative(radii)) return contCoverage(p, rect, abs(radii));
  float r = quadrantRadius(p, rect, radii);
  if (r > 0) return clamp(0.5f - sdRoundRect(p, rect, r), 0.0f, 1.0f);
  return areaCoverage(p, rect);
}

// Inverts the transform for a frame point. The cross products are the inverse's columns times the
// determinant, which cancels in the division by q.z. With scale 2 and shift 10 along x, s.x = 30
// gives 40 / 4 = 10.
float2 Program::localOf(const Inst& i, float2 s) const {
  float3 t0 = i.transform0.xyz();
  float3 t1 = i.transform1.xyz();
  float3 r2{i.transform2.x, i.transform2.y, 1};
  float3 c0 = cross(t1, r2);
  float3 c1 = cross(r2, t0);
  float3 c2 = cross(t0, t1);
  float3 q = c0 * s.x + c1 * s.y + c2;
  return {q.x / q.z, q.y / q.z};
}

float Program::localValue(float2 p, float4 rect, float4 radii) const {
  if (kContinuous() && anyNegative(radii)) {
    bool curved = false;
    return contValue(p, rect, abs(radii), curved);
  }
  return sdRoundRect(p, rect, quadrantRadius(p, rect, abs(radii)));
}

bool Program::perspective(const Inst& i) const {
  return i.transform2.x != 0 || i.transform2.y != 0;
}

// Coverage under any transform: upright shapes use the analytic form, others count 16 samples
// inside the pixel.
float Program::localCoverage(float2 p, float4 rect, float4 radii, bool transformed, float2 frame,
                             const Inst& i, const VSOut& in) const {
  if (!kTransformed() || !transformed) return rectCoverage(p, rect, radii);
  float2 dx;
  float2 dy;
  float reach = 0;
  bool persp = perspective(i);
  if (persp) {
    // Under perspective, p and the pixel's half diagonals are recomputed from the frame point,
    // since one pair of derivatives would not hold across the pixel. The affine branch builds the
    // same half diagonals from dpdx and dpdy.
    p = localOf(i, frame);
    dx = localOf(i, frame + float2{0.5f, 0.5f}) - p;
    dy = localOf(i, frame + float2{0.5f, -0.5f}) - p;
    reach = 2 * std::max(std::fabs(dx.x) + std::fabs(dx.y), std::fabs(dy.x) + std::fabs(dy.y));
  } else {
    dx = in.dpdx;
    dy = in.dpdy;
    float2 a = (dx + dy) * 0.5f;
    float2 b = (dx - dy) * 0.5f;
    reach = 2 * std::max(std::fabs(a.x) + std::fabs(a.y), std::fabs(b.x) + std::fabs(b.y));
  }
  float v = localValue(p, rect, radii);
  // Beyond reach the pixel cannot touch the outline, so sampling is skipped.
  if (v < -reach) return 1;
  if (v > reach) return 0;
  int inside = 0;
  for (int n = 0; n < 4; n++) {
    for (int m = 0; m < 4; m++) {
      // Offsets are -0.375, -0.125, 0.125 and 0.375 on each axis; 8 hits out of 16 give 0.5.
      float2 o{(static_cast<float>(n) + 0.5f) / 4 - 0.5f,
               (static_cast<float>(m) + 0.5f) / 4 - 0.5f};
      float2 q = persp ? localOf(i, frame + o) : p + dx * o.x + dy * o.y;
      if (localValue(q, rect, radii) <= 0) inside++;
    }
  }
  return static_cast<float>(inside) / 16;
}

float2 Program::frameOf(const VSOut& in, const Inst& i) const {
  if (kTransformed() && i.transform0.w > 0.5f && perspective(i)) return in.position.xy();
  return {in.world.x / in.world.z, in.world.y / in.world.z};
}

float Program::clipCoverage(const VSOut& in, const Inst& i, float2 s) const {
  // The mode picks what clips: 0 the rounded clip rect, 1 the mask alone, 2 a local rect times the
  // mask, 3 nothing. In mode 1 clip is the frame area the mask spans; in mode 2 clip is local and
  // square, and clipRadii holds the mask's area instead.
  float mode = i.transform1.w;
  if (mode > 2.5f) return 1;
  if (mode < 0.5f) return rectCoverage(s, i.clip, i.clipRadii);
  if (mode > 1.5f) {
    bool transformed = kTransformed() && i.transform0.w > 0.5f;
    float local = localCoverage(in.p, i.clip, float4{}, transformed, s, i, in);
    float2 m = (s - i.clipRadii.xy()) / i.clipRadii.zw();
    return local * sampleOf(b->clipMask, m)[3];
  }
  return sampleOf(b->clipMask, (s - i.clip.xy()) / i.clip.zw())[3];
}

float4 Program::sampleLocal(const Texture& t, float2 tc, const Inst& i, bool transformed) const {
  if (transformed) {
    // A transformed quad is widened, so its texture coordinates run past uv. Holding them half a
    // texel inside keeps neighbouring atlas entries out; min and max allow for a flipped uv.
    float2 half_ = float2{0.5f, 0.5f} / float2{static_cast<float>(t.w), static_cast<float>(t.h)};
    float2 lo = min(i.uv.xy(), i.uv.zw()) + half_;
    float2 hi = max(i.uv.xy(), i.uv.zw()) - half_;
    tc = clamp(tc, lo, hi);
  }
  return v4(sampleOf(&t, tc));
}

float4 Program::sampleImage(const Texture& t, float2 tc, float4 uv, bool pixelated,
                            float2 dtex) const {
  float2 size{static_cast<float>(t.w), static_cast<float>(t.h)};
  if (pixelated) {
    float2 c = tc * size - 0.5f;
    float2 k = floor(c);
    // Keeps texels flat, with a blend one output pixel wide between them. At 4x magnification dtex
    // * size is 0.25, so a fraction of 0.3 snaps to 0 and 0.6 becomes 0.9; at 1x the coordinate is
    // unchanged.
    float2 f = clamp((c - k - 0.5f) / clamp(dtex * size, 0.00001f, 1.0f) + 0.5f, 0.0f, 1.0f);
    tc = (k + f + 0.5f) / size;
  }
  float2 lo = min(uv.xy(), uv.zw());
  float2 hi = max(uv.xy(), uv.zw());
  tc = clamp(tc, lo + float2{0.5f, 0.5f} / size, hi - float2{0.5f, 0.5f} / size);
  return v4(sampleOf(&t, tc));
}

float4 Program::premul(float4 c) const { return {c.x * c.w, c.y * c.w, c.z * c.w, c.w}; }

float4 Program::unpremul(float4 c) const {
  // Zero alpha gives all zeros instead of a division by zero.
  return c.w > 0 ? float4{c.x / c.w, c.y / c.w, c.z / c.w, c.w} : float4{};
}

float Program::textCoverage(float a, float3 c, float contrast, float boost, float4 g) const {
  // Contrast applies in full up to a luma of 0.5 and fades out at 0.75, so dark text is
  // strengthened more than light text.
  float k = contrast * clamp(3 - 4 * (0.30f * c.x + 0.59f * c.y + 0.11f * c.z), 0.0f, 1.0f) + boost;
  // Leaves 0 and 1 fixed and lifts what lies between when k is positive: a = 0.5 with k = 1
  // becomes 0.667. The a * (1 - a) factor below pins the same ends.
  a = a * (k + 1) / (a * k + 1);
  float f = 0.25f * c.x + 0.5f * c.y + 0.25f * c.z;
  return clamp(a + a * (1 - a) * ((g.x * f + g.y) * a + (g.z * f + g.w)), 0.0f, 1.0f);
}

float3 Program::subpixelCoverage(float3 a, float3 c, float contrast, float boost, float4 g) const {
  float k = contrast * clamp(3 - 4 * (0.30f * c.x + 0.59f * c.y + 0.11f * c.z), 0.0f, 1.0f) + boost;
  auto one = [&](float av, float cv) {
    av = av * (k + 1) / (av * k + 1);
    // Unlike textCoverage, each channel is corrected by its own colour component; k is shared.
    return clamp(av + av * (1 - av) * ((g.x * cv + g.y) * av + (g.z * cv + g.w)), 0.0f, 1.0f);
  };
  return {one(a.x, c.x), one(a.y, c.y), one(a.z, c.z)};
}

float Program::erf_(float x) const {
  float ax = std::fabs(x);
  float x2 = ax * ax;
  float d = 1 + 0.278393f * ax + 0.230389f * x2 + 0.078108f * x2 * x2;
  float d2 = d * d;
  return sign(x) * (1 - 1 / (d2 * d2));
}

float Program::gaussian(float x, float s) const {
  return std::exp(-x * x / (2 * s * s)) / (2.50662827463f * s);
}

float Program::shadowX(float x, float c, float s) const {
  float k = std::sqrt(0.5f) / s;
  return 0.5f * erf_((x + c) * k) - 0.5f * erf_((x - c) * k);
}

// Blurred box at p: exact across x through shadowX, summed over four strips in y. s must be above
// zero, as ps checks before calling. One radius, the largest magnitude, stands for all four
// corners.
float Program::boxShadow(float2 p, float4 rect, float s, float4 radii) const {
  float r = std::max(std::max(std::fabs(radii.x), std::fabs(radii.y)),
                     std::max(std::fabs(radii.z), std::fabs(radii.w)));
  bool cont = kContinuous() && anyNegative(radii) && r > 0;
  ContCorner c = contCorner(r, r, r, rect.z, rect.w);
  float2 half_ = rect.zw() * 0.5f;
  float2 q = p - (rect.xy() + half_);
  // Limits the window to the rows the shape occupies. When p lies more than 3 * s above or below
  // it, both ends meet, dy is 0 and the sum is 0.
  float from = clamp(-3 * s, q.y - half_.y, q.y + half_.y);
  float to = clamp(3 * s, q.y - half_.y, q.y + half_.y);
  float dy = (to - from) / 4;
  float sum = 0;
  for (int k = 0; k < 4; k++) {
    float yk = from + dy * (static_cast<float>(k) + 0.5f);
    float y = q.y - yk;
    float halfW = 0;
    if (cont) {
      float v = half_.y - std::fabs(y);
      halfW = v < c.e ? half_.x - contInset(c, v) : half_.x;
    } else {
      // Half width of the row at y: for a half size of (50, 20) and r = 10, a row at 16 has d = -6
      // and half width 40 + 8 = 48.
      float d = std::min(half_.y - r - std::fabs(y), 0.0f);
      halfW = half_.x - r + std::sqrt(std::max(0.0f, r * r - d * d));
    }
    sum += shadowX(q.x, halfW, s) * gaussian(yk, s) * dy;
  }
  return sum;
}

float3 Program::toLinear(float3 c) const {
  auto one = [](float v) {
    float a = std::fabs(v);
    return sign(v) * (a <= 0.04045f ? a / 12.92f : std::pow((a + 0.055f) / 1.055f, 2.4f));
  };
  return {one(c.x), one(c.y), one(c.z)};
}

float3 Program::toSRGB(float3 c) const {
  auto one = [](float v) {
    float a = std::fabs(v);
    return sign(v) * (a <= 0.0031308f ? 12.92f * a : 1.055f * std::pow(a, 1 / 2.4f) - 0.055f);
  };
  return {one(c.x), one(c.y), one(c.z)};
}

float3 Program::oklab(float3 srgb) const {
  float3 c = toLinear(srgb);
  // The sign is taken out first because pow of a negative base with a fractional exponent is NaN.
  auto cbrt = [](float v) { return sign(v) * std::pow(std::fabs(v), 1.0f / 3); };
  float3 lms{cbrt(0.4122214708f * c.x + 0.5363325363f * c.y + 0.0514459929f * c.z),
             cbrt(0.2119034982f * c.x + 0.6806995451f * c.y + 0.1073969566f * c.z),
             cbrt(0.0883024619f * c.x + 0.2817188376f * c.y + 0.6299787005f * c.z)};
  return {0.2104542553f * lms.x + 0.7936177850f * lms.y - 0.0040720468f * lms.z,
          1.9779984951f * lms.x - 2.4285922050f * lms.y + 0.4505937099f * lms.z,
          0.0259040371f * lms.x + 0.7827717662f * lms.y - 0.8086757660f * lms.z};
}

float3 Program::fromOklab(float3 lab) const {
  float3 lms{lab.x + 0.3963377774f * lab.y + 0.2158037573f * lab.z,
             lab.x - 0.1055613458f * lab.y - 0.0638541728f * lab.z,
             lab.x - 0.0894841775f * lab.y - 1.2914855480f * lab.z};
  lms = lms * lms * lms;
  return toSRGB({4.0767416621f * lms.x - 3.3077115913f * lms.y + 0.2309699292f * lms.z,
                 -1.2684380046f * lms.x + 2.6097574011f * lms.y - 0.3413193965f * lms.z,
                 -0.0041960863f * lms.x - 0.7034186147f * lms.y + 1.7076147010f * lms.z});
}

// lab comes in multiplied by alpha, so it is divided out before the nonlinear conversion and
// multiplied back after. Only wide targets keep values outside 0 to 1.
float4 Program::fromLabMix(float3 lab, float alpha, bool wide) const {
  if (alpha <= 0) return {};
  float3 rgb = fromOklab(lab / alpha);
  if (!wide) rgb = clamp(rgb, 0.0f, 1.0f);
  return {rgb.x * alpha, rgb.y * alpha, rgb.z * alpha, alpha};
}

float4 Program::stopTexel(int k) const {
  const Texture* t = b->stops;
  if (t == nullptr || t->w == 0) return {};
  // Stops fill rows of 1024 texels: index 2050 is column 2 of row 2.
  return v4(t->read(k % 1024, k / 1024));
}

// Looks up a gradient of c2.y stops starting at stop c2.x. A stop takes two texels: its colour,
// then its position followed by its Lab value. Outside the first and last positions the end colour
// holds.
float4 Program::stopsAt(float4 c2, float t, bool lab, bool wide) const {
  int first = static_cast<int>(c2.x);
  int n = static_cast<int>(c2.y);
  if (n <= 0) return {};
  float4 c0 = stopTexel(2 * first);
  float4 p0 = stopTexel(2 * first + 1);
  if (t <= p0.x) return premul(c0);
  float4 cl = stopTexel(2 * (first + n - 1));
  float4 pl = stopTexel(2 * (first + n - 1) + 1);
  if (t >= pl.x) return premul(cl);
  // Moves past stops at or before t, so the later of two equal positions wins and makes a hard
  // edge: for 0, 0.5, 0.5, 1 and t = 0.5, j ends at 3 and f is 0.
  int j = 1;
  while (j < n - 1 && !(t < stopTexel(2 * (first + j) + 1).x)) j++;
  float4 ca = stopTexel(2 * (first + j - 1));
  float4 pa = stopTexel(2 * (first + j - 1) + 1);
  float4 cb = stopTexel(2 * (first + j));
  float4 pb = stopTexel(2 * (first + j) + 1);
  float f = clamp((t - pa.x) / std::max(pb.x - pa.x, 0.000001f), 0.0f, 1.0f);
  float alpha = mix(ca.w, cb.w, f);
  if (!lab) {
    float3 rgb = mix(ca.xyz() * ca.w, cb.xyz() * cb.w, f);
    return {rgb.x, rgb.y, rgb.z, alpha};
  }
  float3 la{pa.y, pa.z, pa.w};
  float3 lb{pb.y, pb.z, pb.w};
  return fromLabMix(mix(la * ca.w, lb * cb.w, f), alpha, wide);
}

// Returns a premultiplied colour: mode 0 is solid, 1 and 2 two-colour linear, 3 stripes, and from
// 4 on stop lists, linear, angular, then radial. There c2 holds the stop range, not a colour.
float4 Program::paint(float2 p, float mode, float4 rect, float4 c1, float4 c2, float4 g,
                      bool wide) const {
  if (mode < 0.5f) return premul(c1);
  if (mode < 2.5f) {
    float2 d = g.zw() - g.xy();
    float t = clamp(dot(p - g.xy(), d) / std::max(dot(d, d), 0.0001f), 0.0f, 1.0f);
    float alpha = mix(c1.w, c2.w, t);
    if (mode < 1.5f) {
      float3 rgb = mix(c1.xyz() * c1.w, c2.xyz() * c2.w, t);
      return {rgb.x, rgb.y, rgb.z, alpha};
    }
    return fromLabMix(mix(oklab(c1.xyz()) * c1.w, oklab(c2.xyz()) * c2.w, t), alpha, wide);
  }
  if (mode < 3.5f) {
    float s = dot(p - rect.xy(), g.xy());
    // g.w is the period and g.z the width of the c1 stripe. With 4 in 10, phase 2 is fully c1, 4
    // is half, and 9.75 already takes 0.25 from the next stripe.
    float phase = s - g.w * std::floor(s / g.w);
    float cov = clamp(0.5f - std::min(std::max(-phase, phase - g.z), g.w - phase), 0.0f, 1.0f);
    return premul(c1) * cov + premul(c2) * (1 - cov);
  }
  float t = 0;
  if (mode < 5.5f) {
    float2 d = g.zw() - g.xy();
    t = dot(p - g.xy(), d) / std::max(dot(d, d), 0.0001f);
  } else if (mode < 7.5f) {
    float2 d = p - g.xy();
    // Zero points up and the angle grows clockwise with y down; a point straight right gives 0.25
    // when g.z is 0.
    t = fract((std::atan2(d.x, -d.y) - g.z) / (2 * kPi));
  } else {
    t = length(p - g.xy()) / std::max(g.z, 0.0001f);
  }
  bool lab = static_cast<int>(mode + 0.5f) % 2 == 1;
  return stopsAt(c2, t, lab, wide);
}

float Program::dash(float2 p, float4 rect, float4 widths) const {
  float2 q = p - rect.xy();
  float inf = 1e30f;
  // Dividing by the width splits corners along the line between the outer and inner corner. Sides
  // of zero width never win against a real one.
  const float d[4] = {
      widths.x > 0 ? q.y / widths.x : inf, widths.y > 0 ? (rect.z - q.x) / widths.y : inf,
      widths.z > 0 ? (rect.w - q.y) / widths.z : inf, widths.w > 0 ? q.x / widths.w : inf};
  int side = 0;
  for (int k = 1; k < 4; k++) {
    if (d[k] < d[side]) side = k;
  }
  float s = 0;
  float len = 0;
  float bw = 0;
  if (side == 0) {
    s = q.x;
    len = rect.z;
    bw = widths.x;
  } else if (side == 1) {
    s = q.y;
    len = rect.w;
    bw = widths.y;
  } else if (side == 2) {
    s = rect.z - q.x;
    len = rect.z;
    bw = widths.z;
  } else {
    s = rect.w - q.y;
    len = rect.w;
    bw = widths.w;
  }
  // Equal dashes and gaps near 3 * bw, with a dash at both ends. For len = 100 and bw = 2, n is 9
  // and seg 100 / 17 = 5.88. The two corrections after it only settle float rounding when len is
  // close to whole periods.
  float n = std::max(1.0f, std::floor((len / (3 * bw) + 1) * 0.5f + 0.5f));
  float period = 6 * bw;
  if (n * period <= len) n += 1;
  if ((n - 1) * period > len) n -= 1;
  float seg = len / (2 * n - 1);
  float k = std::floor(s / seg);
  float f = s - k * seg;
  float edge = std::min(f, seg - f);
  bool gap = std::fmod(k, 2.0f) > 0.5f;
  return clamp(gap ? 0.5f - edge : 0.5f + edge, 0.0f, 1.0f);
}

PSOut Program::ps(const VSOut& in, const Inst& i) const {
  float2 dtex = abs(in.dtexdx) + abs(in.dtexdy);
  float2 p = in.p;
  float2 s = frameOf(in, i);
  bool transformed = kTransformed() && i.transform0.w > 0.5f;
  bool wide = b->wide;
  float kind = i.params.x;
  float4 res{};
  PSOut out;
  bool own = false;
  static const Texture kEmpty;
  const Texture& maskAtlas = b->maskAtlas != nullptr ? *b->maskAtlas : kEmpty;
  const Texture& colorAtlas = b->colorAtlas != nullptr ? *b->colorAtlas : kEmpty;
  const Texture& image = b->image != nullptr ? *b->image : kEmpty;
  // Without kGeneral every instance takes this short path, whatever its kind; otherwise only
  // solid, upright fills with no border do.
  if (kPlain() &&
      (!kGeneral() || (kind < 0.5f && !transformed && i.params.z < 0.5f && !anyPositive(i.uv)))) {
    res = premul(i.color) * rectCoverage(p, i.rect, i.radii);
  } else if (kFill() && kind < 0.5f) {
    float outer = localCoverage(p, i.rect, i.radii, transformed, s, i, in);
    // params.y packs two flags: 1 is dashed, and adding 2 moves the paint from the fill to the
    // border.
    bool borderPaint = i.params.y > 1.5f;
    float4 pc = paint(p, i.params.z, i.rect, i.color, i.color2, i.grad, wide);
    res = (borderPaint ? premul(i.color) : pc) * outer;
    if (anyPositive(i.uv)) {
      // For fills uv holds border widths as top, right, bottom, left. If they use up the rect,
      // inner is 0 and the border covers it all.
      float4 w = i.uv;
      float4 innerRect{i.rect.x + w.w, i.rect.y + w.x, i.rect.z - w.w - w.y, i.rect.w - w.x - w.z};
      float inner = innerRect.z > 0 && innerRect.w > 0
                        ? localCoverage(p, innerRect, i.inner, transformed, s, i, in)
                        : 0.0f;
      float bc = clamp(outer - inner, 0.0f, 1.0f);
      float dashed = i.params.y - (borderPaint ? 2.0f : 0.0f);
      if (dashed > 0.5f) bc *= dash(p, i.rect, w);
      float4 bcol = (borderPaint ? pc * premul(i.border) : premul(i.border)) * bc;
      res = bcol + res * (1 - bcol.w);
    }
  } else if (kShadow() && inBand(kind, 1) && i.params.y > 0.5f) {
    float hole = 0;
    // Here uv is the opening left unshaded; with no size, hole stays 0 and the whole rect is
    // filled.
    if (i.uv.z > 0 && i.uv.w > 0) {
      hole = i.params.z > 0 ? boxShadow(p, i.uv, i.params.z, i.inner)
                            : localCoverage(p, i.uv, i.inner, transformed, s, i, in);
    }
    res = premul(i.color) * localCoverage(p, i.rect, i.radii, transformed, s, i, in) * (1 - hole);
  } else if (kShadow() && inBand(kind, 1)) {
    float sh = i.params.z > 0 ? boxShadow(p, i.rect, i.params.z, i.radii)
                              : localCoverage(p, i.rect, i.radii, transformed, s, i, in);
    if (i.uv.z > 0 && i.uv.w > 0) {
      sh *= 1 - localCoverage(p, i.uv, i.inner, transformed, s, i, in);
    }
    res = premul(i.color) * sh;
  } else if (kGlyph() && inBand(kind, 2)) {
    float4 c = paint(p, i.params.z, i.rect, i.color, i.color2, i.grad, wide);
    float a = sampleLocal(maskAtlas, in.tex, i, transformed).x;
    float quad = transformed ? localCoverage(p, i.rect, float4{}, true, s, i, in) : 1.0f;
    res = c * textCoverage(a, unpremul(c).xyz(), i.inner.x, i.inner.y, i.radii) * quad;
  } else if (kImage() && inBand(kind, 3)) {
    float quad = transformed ? localCoverage(p, i.rect, float4{}, true, s, i, in) : 1.0f;
    res = sampleLocal(colorAtlas, in.tex, i, transformed) * i.color.w * quad;
  } else if (kImage() && inBand(kind, 4)) {
    float4 c = sampleImage(image, in.tex, i.uv, i.params.z > 0.5f, dtex);
    if (i.params.y > 0.5f) {
      float g = 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
      c = {g, g, g, c.w};
    }
    c = c * float4{i.color.x * i.color.w, i.color.y * i.color.w, i.color.z * i.color.w, i.color.w};
    float quad = transformed ? localCoverage(p, i.rect, float4{}, true, s, i, in) : 1.0f;
    res = c * localCoverage(p, i.rect, i.radii, transformed, s, i, in) * quad;
  } else if (kSubpixel() && inBand(kind, 5)) {
    float4 c = paint(p, i.params.z, i.rect, i.color, i.color2, i.grad, wide);
    float3 straight = unpremul(c).xyz();
    float3 a = sampleLocal(colorAtlas, in.tex, i, transformed).xyz();
    float clip = clipCoverage(in, i, s) * i.params.w;
    // Transformed text averages the three channels into one coverage; upright text keeps a blend
    // factor per channel in out.alpha.
    if (transformed) {
      float g = (a.x + a.y + a.z) / 3;
      float quad = localCoverage(p, i.rect, float4{}, true, s, i, in);
      res = c * textCoverage(g, straight, i.inner.x, i.inner.y, i.radii) * quad * clip;
      out.color = res;
      out.alpha = {res.w, res.w, res.w, res.w};
    } else {
      float3 w = subpixelCoverage(a, straight, i.inner.x, i.inner.y, i.radii) * (c.w * clip);
      float wa = (w.x + w.y + w.z) / 3;
      out.color = {straight.x * w.x, straight.y * w.y, straight.z * w.z, wa};
      out.alpha = {w.x, w.y, w.z, wa};
    }
    // Clip and opacity are already in both outputs, so the shared step below must not apply them
    // again.
    own = true;
  }
  if (!own) {
    out.color = res * (clipCoverage(in, i, s) * i.params.w);
    out.alpha = {out.color.w, out.color.w, out.color.w, out.color.w};
  }
  return out;
}

}  // namespace orvo::gpu::model::shader
