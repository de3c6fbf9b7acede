/*
 * Rectangle set operations and the conversion from float coordinates to pixels. Degenerate input
 * is settled first, so that empty rectangles and not-a-number values cannot distort the results.
 */
#include "orvo/internal/scene/geometry.h"

#include <algorithm>
#include <cmath>

namespace orvo::scene {

Rect Rect::Intersect(const Rect& other) const {
  float x0 = std::max(X, other.X);
  float y0 = std::max(Y, other.Y);
  float x1 = std::min(X + W, other.X + other.W);
  float y1 = std::min(Y + H, other.Y + other.H);
  // Written as negated comparisons so that a not-a-number edge also ends here; x1 <= x0 would let
  // it pass.
  if (!(x1 > x0) || !(y1 > y0)) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

IRect IRect::Intersect(const IRect& other) const {
  IRect r{{std::max(Min.X, other.Min.X), std::max(Min.Y, other.Min.Y)},
          {std::min(Max.X, other.Max.X), std::min(Max.Y, other.Max.Y)}};
  if (r.Empty()) return {};
  return r;
}

IRect IRect::Union(const IRect& other) const {
  // Without these checks an empty rectangle at the origin would stretch the union to (0, 0).
  if (Empty()) return other;
  if (other.Empty()) return *this;
  return {{std::min(Min.X, other.Min.X), std::min(Min.Y, other.Min.Y)},
          {std::max(Max.X, other.Max.X), std::max(Max.Y, other.Max.Y)}};
}

bool IRect::Overlaps(const IRect& other) const {
  // The emptiness tests matter: a zero-width rectangle at x = 3 inside 0..10 passes all four
  // comparisons.
  return !Empty() && !other.Empty() && Min.X < other.Max.X && other.Min.X < Max.X &&
         Min.Y < other.Max.Y && other.Min.Y < Max.Y;
}

bool IRect::In(const IRect& other) const {
  if (Empty()) return true;
  return other.Min.X <= Min.X && Max.X <= other.Max.X && other.Min.Y <= Min.Y &&
         Max.Y <= other.Max.Y;
}

IRect IRect::Canon() const {
  return {{std::min(Min.X, Max.X), std::min(Min.Y, Max.Y)},
          {std::max(Min.X, Max.X), std::max(Min.Y, Max.Y)}};
}

int64_t IRect::Area() const {
  // Two negative extents would otherwise multiply to a positive area.
  if (Empty()) return 0;
  return static_cast<int64_t>(Dx()) * Dy();
}

int SaturatingInt(double v) {
  constexpr double kLimit = 1 << 30;
  // clamp hands not-a-number through unchanged, and casting it to int is undefined.
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

}  // namespace orvo::scene
