#pragma once

// The rounded rectangle that bounds every op, and how much of a pixel it
// covers. A corner is either circular or continuous: a smoother corner whose
// curve starts 1.528665 radii from the corner and bends gradually, blended
// toward a quarter circle when the rectangle is too short for its extent.
// Coverage is exact area for straight edges (so fractional edges and
// hairlines are exact) and a clamped signed distance near curves. The GPU
// shader program computes the same values with the same constants.
//
// Radius convention: callers fit the radii to the rectangle first and negate
// all four for continuous corners; newShape reads any negative radius as
// "continuous" and keeps the magnitudes. Plain values, safe on any thread.

#include <array>

#include "orvo/internal/scene/geometry.h"

namespace orvo::raster::detail {

// How far along each edge a continuous corner's curve starts, in radii.
inline constexpr float kContinuousExtent = 1.528665f;
inline constexpr float kContinuousExtentLess1 = 0.528665f;

// Pixel columns [x0, x1); empty when x0 >= x1.
struct span {
  int x0 = 0;
  int x1 = 0;

  bool empty() const { return x0 >= x1; }
  bool has(int x) const { return x0 <= x && x < x1; }
  span intersect(span o) const { return {x0 > o.x0 ? x0 : o.x0, x1 < o.x1 ? x1 : o.x1}; }
};

// One continuous corner.
struct contCorner {
  float r = 0;    // radius
  float e = 0;    // extent: where the curve starts along each edge
  float eff = 0;  // where the curve's box ends after blending
  float cx = 0;   // blend toward a quarter circle along the horizontal edge, 0..1
  float cy = 0;   // the same along the vertical edge

  // About the signed distance (negative inside) of a point u inside the
  // corner's vertical edge and v inside its horizontal edge to the curve.
  float dist(float u, float v) const;

  struct insetResult {
    float estimate = 0;  // where the curve lies, u for the given v
    float inside = 0;    // a u known to lie on or inside the curve
  };
  // How far inside the vertical edge the curve lies at v inside the
  // horizontal edge; both 0 beyond the corner's reach.
  insetResult inset(float v) const;
};

// inset of four corners at four heights side by side (corner i at v[i]): the
// same floats, to the bit, as four calls give. The corners must outlive the
// call; the same corner may fill several lanes.
std::array<contCorner::insetResult, 4> insetFour(const std::array<const contCorner*, 4>& corners,
                                                 const std::array<float, 4>& v);

// A continuous corner of radius r whose horizontal neighbour has radius rh
// and vertical neighbour rv, on a w x h rectangle.
contCorner newContCorner(float r, float rh, float rv, float w, float h);

// Corner indices, in the order of Radii.
enum corner : int { kTopLeft = 0, kTopRight = 1, kBottomRight = 2, kBottomLeft = 3 };

struct shape {
  scene::Rect r;
  std::array<float, 4> radii{};  // non-negative
  bool continuous = false;
  std::array<contCorner, 4> corners{};  // filled only when continuous

  // Any radius above 0.
  bool rounded() const { return radii[0] > 0 || radii[1] > 0 || radii[2] > 0 || radii[3] > 0; }

  struct distResult {
    float value = 0;      // negative inside
    bool curved = false;  // some corner's curve reaches the point
  };
  // The value of a continuous shape at a point: the largest edge distance and
  // corner value there.
  distResult contDist(float x, float y) const;
  // How far inside the vertical edge the shape's edge lies at v inside the
  // horizontal edge, near corner k; a value known to lie inside for
  // continuous corners.
  float inset(int k, float v) const;
  // The columns the shape covers fully over rows y0..y1; empty when none can
  // be proven.
  span solidSpan(float y0, float y1) const;
};

// A shape from a rectangle and four radii (negative: continuous).
shape newShape(const scene::Rect& r, const scene::Radii& radii);
// The radii fitted to the rectangle, negated when continuous.
scene::Radii signedRadii(const scene::Rect& r, const scene::Radii& radii, bool continuous);
// newShape of the fitted, signed radii: the shape of an op's box.
shape opShape(const scene::Rect& r, const scene::Radii& radii, bool continuous);

// How much of the pixel centred at (x, y) the shape covers, 0..1.
float coverage(const shape& s, float x, float y);
// coverage of a continuous shape.
float contCoverage(const shape& s, float x, float y);
// The area of the unit pixel centred at (x, y) inside the rectangle.
float areaCoverage(float x, float y, const scene::Rect& r);

}  // namespace orvo::raster::detail
