#pragma once

// Colour maths behind wide colour, in double precision: the sRGB transfer
// function, conversions between linear sRGB, Oklab, Oklch and linear Display
// P3, and the mapping of an Oklch colour that a target gamut cannot show onto
// the nearest colour it can (the CSS Color 4 gamut mapping with deltaEOK).
//
//   gamut::Triple rgb = gamut::Map(gamut::Space::kDisplayP3, 0.7, 0.3, 40);
//
// Linear RGB values may lie outside [0, 1] (extended values) everywhere except
// in the result of Map. Oklch hues are in degrees in [0, 360). The package has
// no state; every function is safe from any thread.

#include <array>
#include <cstdint>

namespace orvo::gamut {

// Three components of one colour: (r, g, b), (L, a, b) or (L, C, H).
using Triple = std::array<double, 3>;

// The target of Map.
enum class Space : uint8_t {
  kSRGB = 0,
  kDisplayP3 = 1,
};

// The sRGB transfer function to linear light, odd-symmetric for extended values.
double Decode(double x);
// The inverse of Decode, odd-symmetric as well.
double Encode(double x);

// Linear sRGB to Oklab (L, a, b), through LMS and cube roots.
Triple Oklab(double r, double g, double b);
// Oklab to linear sRGB; the inverse of Oklab.
Triple LinearSRGB(double l, double a, double b);
// Oklab to Oklch: C = hypot(a, b), H = atan2(b, a) in degrees in [0, 360).
Triple Oklch(double l, double a, double b);
// Oklch (H in degrees) to Oklab.
Triple FromOklch(double l, double c, double h);

// The fixed matrices between linear sRGB and linear Display P3 (D65 in both).
Triple LinearSRGBToP3(double r, double g, double b);
Triple LinearP3ToSRGB(double r, double g, double b);

// Linear RGB of `space` for the Oklch colour (l, c, h), each component in
// [0, 1]: in-gamut colours come back unchanged (up to clamping), others are
// brought in by reducing chroma until clipping is no longer noticeable.
// Lightness >= 1 gives white, <= 0 or not a number gives black.
Triple Map(Space space, double l, double c, double h);

}  // namespace orvo::gamut
