#pragma once

// Plain 2D geometry in 64-bit floats: points, boxes and affine matrices. A
// matrix (a, b, c, d, e, f) maps (x, y) to (a·x + c·y + e, b·x + d·y + f);
// the product A.mul(B) applies B first, then A.
//
// Plain values; thread-safe as any value is.

#include <algorithm>
#include <optional>

namespace orvo::vec {

struct point {
  double x = 0;
  double y = 0;
};

struct matrix;

// An origin and a size. A box of zero size stands for a point.
struct box {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;

  // The smallest box holding both.
  box unionWith(const box& other) const;
  // The bounding box of the four corners after the matrix.
  box transform(const matrix& m) const;
};

// Accumulates the bounds of points; empty until the first add.
struct extent {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;

  void add(point p) {
    if (!any) {
      left = right = p.x;
      top = bottom = p.y;
      any = true;
      return;
    }
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  box toBox() const { return {left, top, right - left, bottom - top}; }
};

struct matrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;

  static matrix translate(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  static matrix scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

  // this·other: other applies first.
  matrix mul(const matrix& other) const;
  // The inverse, or nothing when the determinant is 0 or not finite.
  std::optional<matrix> invert() const;
  // The largest factor by which the matrix lengthens a vector.
  double stretch() const;
  point apply(point p) const;
};

}  // namespace orvo::vec
