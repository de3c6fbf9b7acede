/*
 * Fits corner radii to a rectangle and derives the shape left inside its borders. InnerRadii works
 * on magnitudes, passes them through FitRadii and restores the continuous-corner sign last.
 */
#include "orvo/internal/scene/radii.h"

#include <algorithm>
#include <cmath>

namespace orvo::scene {
namespace {

enum Corner { kTopLeft = 0, kTopRight = 1, kBottomRight = 2, kBottomLeft = 3 };
enum Side { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };

// Lowers s so that two corners sharing a side of `length` fit on it.
void fitSide(float& s, float length, float first, float second) {
  // A negative length, from borders thicker than the rect, makes s negative, and FitRadii then
  // clamps positive radii to 0. Requiring a positive sum rules out division by zero.
  float sum = first + second;
  if (sum > length && sum > 0) s = std::min(s, length / sum);
}

}  // namespace

Radii FitRadii(const Rect& rect, const Radii& radii) {
  // Starting at 1 means radii are never enlarged. A top side of 40 with radii 30 and 30 gives 2/3,
  // which then scales the bottom corners too.
  float s = 1;
  fitSide(s, rect.W, radii[kTopLeft], radii[kTopRight]);
  fitSide(s, rect.W, radii[kBottomRight], radii[kBottomLeft]);
  fitSide(s, rect.H, radii[kBottomLeft], radii[kTopLeft]);
  fitSide(s, rect.H, radii[kBottomRight], radii[kTopRight]);
  Radii out;
  for (int i = 0; i < 4; i++) {
    float r = radii[i] * s;
    out[i] = r < 0 ? 0 : r;
  }
  return out;
}

InnerShape InnerRadii(const Rect& rect, const Radii& radii, const Float4& borders) {
  float top = borders[kTop];
  float right = borders[kRight];
  float bottom = borders[kBottom];
  float left = borders[kLeft];
  Rect inner{rect.X + left, rect.Y + top, rect.W - left - right, rect.H - top - bottom};
  auto shrink = [](float radius, float first, float second) {
    return std::max(0.0f, std::fabs(radius) - std::max(first, second));
  };
  Radii shrunk{shrink(radii[kTopLeft], top, left), shrink(radii[kTopRight], top, right),
               shrink(radii[kBottomRight], bottom, right),
               shrink(radii[kBottomLeft], bottom, left)};
  Radii fitted = FitRadii(inner, shrunk);
  bool continuous = std::ranges::any_of(radii, [](float r) { return r < 0; });
  // The sign goes back on after fitting, because FitRadii turns negative radii into 0.
  if (continuous) {
    for (float& r : fitted) r = -r;
  }
  return {inner, fitted};
}

}  // namespace orvo::scene
