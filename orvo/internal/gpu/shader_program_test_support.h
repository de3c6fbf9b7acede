/*
 * Supplies the small vector language and data types with which the shader functions run on the
 * CPU. An Instance becomes an Inst through instOf, Program::vs turns it into a VSOut per corner,
 * and Program::ps turns an interpolated VSOut into a PSOut. Between the two calls the position has
 * to be replaced by the pixel centre and the derivatives filled in, because ps reads both.
 * Program's methods are const and share only the constants in k and the bindings behind b.
 */
#pragma once

// The shader program as C++ (shader_model.h), the part the rasteriser and the
// passes share with the program itself: the few vector types and functions of
// the shading language, the instance as the shader reads it, the vertex
// stage's output and the program with its constants and bindings. The
// program's functions are in shader_program_test_support.cpp, in the order of
// the Metal source; the rasteriser, textures, passes and Draw in
// shader_model_test_support.cpp.

#include <algorithm>
#include <array>
#include <cmath>

#include "orvo/internal/gpu/shader_model.h"

namespace orvo::gpu::model::shader {

// The few vector types and functions of the shading language the program uses.
struct float2 {
  float x = 0;
  float y = 0;
};
struct float3 {
  float x = 0;
  float y = 0;
  float z = 0;
};
struct float4 {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;
  float2 xy() const { return {x, y}; }
  float2 zw() const { return {z, w}; }
  float3 xyz() const { return {x, y, z}; }
};

inline float2 operator+(float2 a, float2 b) { return {a.x + b.x, a.y + b.y}; }
inline float2 operator-(float2 a, float2 b) { return {a.x - b.x, a.y - b.y}; }
inline float2 operator*(float2 a, float2 b) { return {a.x * b.x, a.y * b.y}; }
inline float2 operator/(float2 a, float2 b) { return {a.x / b.x, a.y / b.y}; }
// A scalar operand applies to both components, which lets callers grow or inset a point evenly on
// each axis.
inline float2 operator+(float2 a, float k) { return {a.x + k, a.y + k}; }
inline float2 operator-(float2 a, float k) { return {a.x - k, a.y - k}; }
inline float2 operator*(float2 a, float k) { return {a.x * k, a.y * k}; }
inline float2 operator/(float2 a, float k) { return {a.x / k, a.y / k}; }
inline float3 operator+(float3 a, float3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline float3 operator*(float3 a, float3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float3 operator*(float3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float3 operator/(float3 a, float k) { return {a.x / k, a.y / k, a.z / k}; }
inline float4 operator+(float4 a, float4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline float4 operator*(float4 a, float4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
inline float4 operator*(float4 a, float k) { return {a.x * k, a.y * k, a.z * k, a.w * k}; }

// The upper bound is applied last, so it wins when the bounds cross: clamp(5, 3, 2) is 2.
// sampleImage can meet this when uv spans less than one texel.
inline float clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float2 clamp(float2 v, float2 lo, float2 hi) {
  return {clamp(v.x, lo.x, hi.x), clamp(v.y, lo.y, hi.y)};
}
inline float2 clamp(float2 v, float lo, float hi) {
  return {clamp(v.x, lo, hi), clamp(v.y, lo, hi)};
}
inline float3 clamp(float3 v, float lo, float hi) {
  return {clamp(v.x, lo, hi), clamp(v.y, lo, hi), clamp(v.z, lo, hi)};
}
inline float2 abs(float2 v) { return {std::fabs(v.x), std::fabs(v.y)}; }
inline float4 abs(float4 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z), std::fabs(v.w)};
}
inline float2 max(float2 a, float k) { return {std::max(a.x, k), std::max(a.y, k)}; }
inline float2 min(float2 a, float2 b) { return {std::min(a.x, b.x), std::min(a.y, b.y)}; }
inline float2 max(float2 a, float2 b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }
inline float2 floor(float2 v) { return {std::floor(v.x), std::floor(v.y)}; }
inline float length(float2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline float dot(float2 a, float2 b) { return a.x * b.x + a.y * b.y; }
inline float dot(float3 a, float3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float3 cross(float3 a, float3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// t is not limited, so values outside 0 to 1 extrapolate: mix(2, 6, 1.5) is 8. Callers clamp t
// where that matters.
inline float mix(float a, float b, float t) { return a + (b - a) * t; }
// Takes a separate t per axis; vs passes a corner of zeros and ones to pick lo or hi for x and y
// independently.
inline float2 mix(float2 a, float2 b, float2 t) { return {mix(a.x, b.x, t.x), mix(a.y, b.y, t.y)}; }
inline float3 mix(float3 a, float3 b, float t) {
  return {mix(a.x, b.x, t), mix(a.y, b.y, t), mix(a.z, b.z, t)};
}
// Tells continuous corners from circular ones, which are marked by the sign of a radius.
inline bool anyNegative(float4 v) { return v.x < 0 || v.y < 0 || v.z < 0 || v.w < 0; }
inline bool anyPositive(float4 v) { return v.x > 0 || v.y > 0 || v.z > 0 || v.w > 0; }
// Zero gives 0, so the odd functions built on it, such as erf_ and the colour curves, return 0 at
// 0.
inline float sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }
// Uses floor rather than truncation, so negatives wrap upwards: -0.25 becomes 0.75. The angular
// gradient needs this for angles before its start.
inline float fract(float v) { return v - std::floor(v); }

inline float4 f4(const Float4& v) { return {v[0], v[1], v[2], v[3]}; }
inline std::array<float, 4> arr(float4 v) { return {v.x, v.y, v.z, v.w}; }

// Length of a continuous corner along its edge, as a multiple of the radius: a radius of 10 bends
// over about 15.29. contDist also holds literals derived from this value.
inline constexpr float kExtent = 1.528665f;
inline constexpr float kPi = 3.14159265358979f;

inline bool inBand(float kind, float k) { return kind > k - 0.5f && kind < k + 0.5f; }

// The instance as the shader reads it.
struct Inst {
  // Fields change meaning with the kind in params.x: uv is border widths for a fill, a second rect
  // for a shadow and texture coordinates for glyphs and images. The w of transform0 flags a
  // transform and that of transform1 holds the clip mode.
  float4 rect, radii, inner, color, color2, border, grad, uv, clip, clipRadii, params, transform0,
      transform1, transform2;
};

inline Inst instOf(const Instance& i) {
  // Values are matched by position, and since all have one type, a swapped pair would still
  // compile. Keep the order of Inst.
  return {f4(i.Rect),   f4(i.Radii),      f4(i.Inner),      f4(i.Color),     f4(i.Color2),
          f4(i.Border), f4(i.Grad),       f4(i.UV),         f4(i.Clip),      f4(i.ClipRadii),
          f4(i.Params), f4(i.Transform0), f4(i.Transform1), f4(i.Transform2)};
}

struct PSOut {
  // Premultiplied colour, with clip and opacity applied.
  float4 color;
  // Blend factor per channel; the four are equal except for upright subpixel text.
  float4 alpha;
};

// What the vertex stage hands on, and what the rasteriser adds: the pixel
// centre (position) and the derivatives the hardware takes from the
// neighbouring pixel centres.
struct VSOut {
  // Clip-space from vs, but read by ps as the pixel centre in frame units.
  float4 position;
  float2 p;
  // Homogeneous frame point; divide by z before use.
  float3 world;
  float2 tex;
  // Change of p from one pixel to the next along x, used for affine edge sampling.
  float2 dpdx;
  float2 dpdy;
  float2 dtexdx;
  float2 dtexdy;
};

// The program: its constants and bindings.
struct Program {
  Constants k;
  // Must be set before vs or ps runs, as both dereference it unchecked. Individual textures behind
  // it may be null.
  const Bindings* b = nullptr;
  bool kTransformed() const { return k.transformed; }
  bool kContinuous() const { return k.continuous; }
  bool kPlain() const { return k.plain; }
  bool kFill() const { return k.fill; }
  bool kShadow() const { return k.shadow; }
  bool kGlyph() const { return k.glyph; }
  bool kSubpixel() const { return k.subpixel; }
  bool kImage() const { return k.image; }
  bool kGeneral() const { return k.general(); }

  VSOut vs(unsigned vid, const Inst& i) const;
  float sdRoundRect(float2 p, float4 rect, float r) const;
  float quadrantRadius(float2 p, float4 rect, float4 radii) const;
  float areaCoverage(float2 p, float4 rect) const;
  struct ContCorner {
    // e is the full extent along an edge and eff the extent left after squeezing; cx and cy give
    // the squeeze of the horizontal and vertical side, from 0 to 1.
    float r, e, eff, cx, cy;
  };
  ContCorner contCorner(float r, float rh, float rv, float w, float h) const;
  float contDist(ContCorner c, float u, float v) const;
  // Sets curved when p falls within a rounded corner's extent; contCoverage uses exact area
  // otherwise.
  float contValue(float2 p, float4 rect, float4 r, bool& curved) const;
  float contCoverage(float2 p, float4 rect, float4 r) const;
  float contInset(ContCorner c, float v) const;
  float rectCoverage(float2 p, float4 rect, float4 radii) const;
  float2 localOf(const Inst& i, float2 s) const;
  float localValue(float2 p, float4 rect, float4 radii) const;
  bool perspective(const Inst& i) const;
  float localCoverage(float2 p, float4 rect, float4 radii, bool transformed, float2 frame,
                      const Inst& i, const VSOut& in) const;
  float2 frameOf(const VSOut& in, const Inst& i) const;
  float clipCoverage(const VSOut& in, const Inst& i, float2 s) const;
  float4 sampleLocal(const Texture& t, float2 tc, const Inst& i, bool transformed) const;
  float4 sampleImage(const Texture& t, float2 tc, float4 uv, bool pixelated, float2 dtex) const;
  float4 premul(float4 c) const;
  float4 unpremul(float4 c) const;
  float textCoverage(float a, float3 c, float contrast, float boost, float4 g) const;
  float3 subpixelCoverage(float3 a, float3 c, float contrast, float boost, float4 g) const;
  float erf_(float x) const;
  float gaussian(float x, float s) const;
  float shadowX(float x, float c, float s) const;
  float boxShadow(float2 p, float4 rect, float s, float4 radii) const;
  float3 toLinear(float3 c) const;
  float3 toSRGB(float3 c) const;
  float3 oklab(float3 srgb) const;
  float3 fromOklab(float3 lab) const;
  float4 fromLabMix(float3 lab, float alpha, bool wide) const;
  float4 stopTexel(int k) const;
  float4 stopsAt(float4 c2, float t, bool lab, bool wide) const;
  float4 paint(float2 p, float mode, float4 rect, float4 c1, float4 c2, float4 g, bool wide) const;
  float dash(float2 p, float4 rect, float4 widths) const;
  PSOut ps(const VSOut& in, const Inst& i) const;
};

}  // namespace orvo::gpu::model::shader
