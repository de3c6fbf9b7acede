#pragma once

// The sRGB transfer curve and Oklab, written once for any floating-point type:
// gamut.cpp instantiates them in double precision for colour choices, and the
// 32-bit forms below serve pixel work (the display list's Oklab gradient stops
// and the software renderer's per-pixel mix back to sRGB), where golden images
// fix every bit. So the operation order and constants here must not change.
// Inline so that pixel loops keep them inlined; every includer is built
// without floating-point contraction.
//
// Pure functions, safe on any thread.

#include <array>
#include <cmath>
#include <cstdint>

namespace orvo::gamut {
namespace formula {

// The sRGB curve to linear light as written for x >= 0; everything at or
// below the knee, negatives included, takes the linear segment.
template <typename T>
T DecodeCurve(T x) {
  if (x <= T(0.04045)) return x / T(12.92);
  return std::pow((x + T(0.055)) / T(1.055), T(2.4));
}

// The inverse of DecodeCurve, with the same treatment of negatives.
template <typename T>
T EncodeCurve(T x) {
  if (x <= T(0.0031308)) return T(12.92) * x;
  return T(1.055) * std::pow(x, T(1) / T(2.4)) - T(0.055);
}

// Linear sRGB to Oklab (L, a, b), through LMS and cube roots.
template <typename T>
std::array<T, 3> Oklab(T r, T g, T b) {
  T l = std::cbrt(T(0.4122214708) * r + T(0.5363325363) * g + T(0.0514459929) * b);
  T m = std::cbrt(T(0.2119034982) * r + T(0.6806995451) * g + T(0.1073969566) * b);
  T s = std::cbrt(T(0.0883024619) * r + T(0.2817188376) * g + T(0.6299787005) * b);
  return {T(0.2104542553) * l + T(0.7936177850) * m - T(0.0040720468) * s,
          T(1.9779984951) * l - T(2.4285922050) * m + T(0.4505937099) * s,
          T(0.0259040371) * l + T(0.7827717662) * m - T(0.8086757660) * s};
}

// Oklab to linear sRGB; the inverse of Oklab.
template <typename T>
std::array<T, 3> LinearSRGB(T l, T a, T b) {
  T lp = l + T(0.3963377774) * a + T(0.2158037573) * b;
  T mp = l - T(0.1055613458) * a - T(0.0638541728) * b;
  T sp = l - T(0.0894841775) * a - T(1.2914855480) * b;
  T l3 = lp * lp * lp;
  T m3 = mp * mp * mp;
  T s3 = sp * sp * sp;
  return {T(4.0767416621) * l3 - T(3.3077115913) * m3 + T(0.2309699292) * s3,
          T(-1.2684380046) * l3 + T(2.6097574011) * m3 - T(0.3413193965) * s3,
          T(-0.0041960863) * l3 - T(0.7034186147) * m3 + T(1.7076147010) * s3};
}

}  // namespace formula

// Oklab lightness, a and b of an 8-bit sRGB colour, in 32-bit floats.
inline std::array<float, 3> OklabOf8Bit(uint8_t red, uint8_t green, uint8_t blue) {
  auto linear = [](uint8_t channel) {
    return formula::DecodeCurve(static_cast<float>(channel) / 255);
  };
  return formula::Oklab(linear(red), linear(green), linear(blue));
}

// Oklab to sRGB-encoded red, green and blue in 32-bit floats, unclamped;
// negative linear values stay on the linear segment.
inline std::array<float, 3> EncodedSRGBOfOklab(float l, float a, float b) {
  std::array<float, 3> rgb = formula::LinearSRGB(l, a, b);
  return {formula::EncodeCurve(rgb[0]), formula::EncodeCurve(rgb[1]), formula::EncodeCurve(rgb[2])};
}

}  // namespace orvo::gamut
