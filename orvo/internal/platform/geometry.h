#pragma once

// The plain geometry and colour values of the platform contract.
//
// Screen geometry (Point, Size, Rect) is in integer points with the origin at
// the top-left corner of the primary display and y growing downwards; a
// backend whose system counts from the bottom-left converts at its edge.
// Surface geometry (RectF) is in floating-point points from the top-left
// corner of a drawing surface. Colours are four 8-bit channels with straight
// (not premultiplied) alpha.
//
// Thread contract: plain values.

#include "base/color.h"
#include "base/geometry.h"

namespace orvo::platform {

using Point = base::IntPoint;

struct Size {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct RectF {
  double X = 0;
  double Y = 0;
  double W = 0;
  double H = 0;

  // Whether (x, y) lies inside: the left and top edges count as inside, the
  // right and bottom edges as outside, so adjacent rectangles never share a point.
  bool Contains(double x, double y) const { return X <= x && Y <= y && x < X + W && y < Y + H; }

  friend bool operator==(const RectF&, const RectF&) = default;
};

using Color = base::StraightRGBA8;

}  // namespace orvo::platform
