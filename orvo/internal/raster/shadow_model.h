#pragma once

// The blurred-rounded-box model of shadows, shared by the untransformed and
// transformed shadow routines: the blur is exact across the box (an
// error-function integral) and sampled at four heights along it. The GPU
// shader program uses the same model and constants. Pure functions.

#include <array>

#include "orvo/internal/raster/shape.h"

namespace orvo::raster::detail {

// 1 / sqrt(2): erf's argument per sigma.
inline constexpr float kSqrtHalf = 0.70710677f;
// Pixels whose shadow coverage is at most this would not change a byte.
inline constexpr float kVisible = 0.002f;
// Columns further than kSolidMargin / k inside a row's narrowest half width
// are taken as wholly covered; erfApprox(kSolidMargin) is kSolidIntegral, the
// least horizontal integral there.
inline constexpr float kSolidMargin = 2.6f;
inline constexpr float kSolidIntegral = 0.999546f;

// The error function after Abramowitz and Stegun 7.1.27 with the fourth-power
// term in place of the cubic one, as the shader program has it:
// 1 - 1 / (1 + 0.278393 a + 0.230389 a^2 + 0.078108 a^4)^4, odd.
float erfApprox(float a);
// The normal density exp(-y^2 / (2 sigma^2)) / (sqrt(2 pi) sigma).
float gaussian(float y, float sigma);

// The blurred shape, its four radii reduced to the largest one.
struct blurredBox {
  float cx = 0;  // centre
  float cy = 0;
  float w = 0;  // size
  float h = 0;
  float corner = 0;         // the radius of every corner
  bool continuous = false;  // continuous corners, described by cc
  contCorner cc;
};
blurredBox newBlurredBox(const shape& s);

// The four vertical samples of the row whose centre lies y' below the box's
// centre: weights, half widths of the box at their heights, their sum and the
// narrowest half width.
struct rowSamples {
  std::array<float, 4> w{};
  std::array<float, 4> h{};
  float sum = 0;
  float halfW = 0;      // W / 2
  float narrowest = 0;  // min(W / 2, min h)

  // Some sample's half width is narrower than the box's.
  bool curved() const { return narrowest < halfW; }
};
rowSamples samplesAt(const blurredBox& b, float yc, float sigma);

// The horizontal coverage of a column x' from the box's centre: the samples'
// weighted error-function integrals, with k = sqrt(1/2) / sigma.
float horizontal(const rowSamples& s, float xc, float k);
// horizontal for the four columns x..x+3 of a box centred at column cx (each
// column's x' is its centre x + 0.5 less cx), computed side by side: the same
// floats, to the bit, as four calls give.
void horizontalFour(const rowSamples& s, int x, float cx, float k, float out[4]);

}  // namespace orvo::raster::detail
