#pragma once

// polys holds flattened polylines, all points in one array, each polyline
// recorded with its first index and whether it is closed. It is built point by
// point (start, add, end) and reused: reset keeps the arrays' capacity. Every
// recorded polyline has at least two points; a polyline that ends with fewer
// is dropped.
//
// Not thread-safe; a value owned by one renderer or stroker.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "orvo/internal/vec/geometry.h"

namespace orvo::vec {

enum class Closure : uint8_t { kOpen, kClosed };

struct polys {
  std::vector<point> pts;
  std::vector<size_t> starts;
  std::vector<Closure> closed;
  size_t begin = 0;
  bool building = false;

  // Empties it, keeping capacity.
  void reset();
  // The number of recorded polylines.
  size_t len() const { return starts.size(); }
  // The points of polyline i, valid until the next change.
  std::span<const point> poly(size_t i) const;
  std::span<point> poly(size_t i);
  bool isClosed(size_t i) const { return closed[i] == Closure::kClosed; }

  // Ends any polyline being built (as open) and begins a new one at p.
  void start(point p);
  // Appends a point to the polyline being built.
  void add(point p) { pts.push_back(p); }
  // Finishes the polyline being built; one of fewer than two points is removed.
  // Nothing when none is being built.
  void end(Closure closure);
  // Applies the matrix to every point.
  void transform(const matrix& m);
};

}  // namespace orvo::vec
