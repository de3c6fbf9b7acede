/*
 * Computes the box and matrix operations; boxes are turned into edges or corners, worked on, and
 * turned back into an origin and a size.
 */
#include "orvo/internal/vec/geometry.h"

#include <algorithm>
#include <cmath>

namespace orvo::vec {

box box::unionWith(const box& other) const {
  double left = std::min(x, other.x);
  double top = std::min(y, other.y);
  double right = std::max(x + w, other.x + other.w);
  double bottom = std::max(y + h, other.y + other.h);
  return {left, top, right - left, bottom - top};
}

box box::transform(const matrix& m) const {
  // All four corners are needed, since after a rotation or skew any of them can be the outermost.
  point corners[4] = {m.apply({x, y}), m.apply({x + w, y}), m.apply({x, y + h}),
                      m.apply({x + w, y + h})};
  double left = corners[0].x, right = corners[0].x;
  double top = corners[0].y, bottom = corners[0].y;
  for (const point& p : corners) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  return {left, top, right - left, bottom - top};
}

matrix matrix::mul(const matrix& o) const {
  return {a * o.a + c * o.b, b * o.a + d * o.b,     a * o.c + c * o.d,
          b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
}

std::optional<matrix> matrix::invert() const {
  double det = a * d - b * c;
  // Very large entries can overflow the determinant to infinity, and dividing by that would give a
  // useless matrix.
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  return matrix{d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
}

// This is the larger singular value of the linear part; e and f play no role. For a = 2 and d = 4,
// sum is 20 and diff is -12, so the result is sqrt((20 + 12) / 2) = 4.
double matrix::stretch() const {
  double sum = a * a + b * b + c * c + d * d;
  double diff = a * a + b * b - c * c - d * d;
  double mixed = a * c + b * d;
  return std::sqrt((sum + std::sqrt(diff * diff + 4 * (mixed * mixed))) / 2);
}

point matrix::apply(point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }

}  // namespace orvo::vec
