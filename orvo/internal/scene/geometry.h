#pragma once

// The small value types of the display list: float points and rectangles in
// device pixels, integer pixel rectangles (min inclusive, max exclusive),
// 8-bit straight colours and the four-float groups (corner radii, gradient
// geometry, border widths). All are plain values, safe to copy anywhere.

#include <array>
#include <cstdint>

#include "base/color.h"
#include "base/geometry.h"

namespace orvo::scene {

// Four floats: corner radii (top-left, top-right, bottom-right, bottom-left),
// border widths (top, right, bottom, left) or paint geometry.
using Float4 = std::array<float, 4>;
using Radii = Float4;

struct Vec2 {
  float X = 0;
  float Y = 0;
  bool operator==(const Vec2&) const = default;
};

// 8-bit sRGB with straight (not premultiplied) alpha.
using Color = base::StraightRGBA8;

struct Rect {
  float X = 0;
  float Y = 0;
  float W = 0;
  float H = 0;

  // W <= 0 or H <= 0.
  bool Empty() const { return !(W > 0) || !(H > 0); }
  // The overlap; without one, the larger X and Y with zero size.
  Rect Intersect(const Rect& other) const;
  // X <= x < X + W and Y <= y < Y + H.
  bool Contains(float x, float y) const { return X <= x && x < X + W && Y <= y && y < Y + H; }
  bool operator==(const Rect&) const = default;
};

// A pixel corner.
using IPoint = base::IntPoint;

// Integer pixel rectangle: Min inclusive, Max exclusive. Empty when either
// extent is not positive; an empty rectangle never overlaps anything.
struct IRect {
  IPoint Min;
  IPoint Max;

  static constexpr IRect FromXYWH(int x, int y, int w, int h) { return {{x, y}, {x + w, y + h}}; }

  int Dx() const { return Max.X - Min.X; }
  int Dy() const { return Max.Y - Min.Y; }
  bool Empty() const { return Min.X >= Max.X || Min.Y >= Max.Y; }
  // The overlap, or the zero rectangle when there is none.
  IRect Intersect(const IRect& other) const;
  // The smallest rectangle holding both; an empty side is ignored.
  IRect Union(const IRect& other) const;
  // Both non-empty and sharing at least one pixel.
  bool Overlaps(const IRect& other) const;
  // Empty, or lying wholly inside `other`.
  bool In(const IRect& other) const;
  // Grown by n pixels on every side (shrunk for negative n).
  IRect Grown(int n) const { return {{Min.X - n, Min.Y - n}, {Max.X + n, Max.Y + n}}; }
  // With Min and Max swapped where Min lay beyond Max.
  IRect Canon() const;
  // Dx() x Dy() as a 64-bit count; 0 when empty.
  int64_t Area() const;
  bool operator==(const IRect&) const = default;
};

// v truncated to an int (callers pass floor or ceil results), saturated to
// +-2^30 so that pixel arithmetic on the result cannot overflow; not-a-number
// gives 0. Float-to-int conversion of an out-of-range value is undefined in
// C++, so every float coordinate becomes a pixel through here.
int SaturatingInt(double v);

}  // namespace orvo::scene
