#pragma once

// path is a vector path of moves, lines, cubic Béziers and closes. Quadratic
// curves, elliptical arcs, rounded rectangles and ellipses are stored as
// cubics and lines. Within a subpath every line and cubic follows a move: the
// builders insert a move at the current point when no subpath is open (so after
// a close a new segment starts again at the closed subpath's first point).
// The zero value is an empty path at (0, 0).
//
// flatten turns a path into polylines for the stroker and the rasterizer.
//
// A plain value; not thread-safe while being built, freely shared once built.

#include <cstdint>
#include <optional>
#include <vector>

#include "orvo/internal/vec/geometry.h"

namespace orvo::vec {

struct polys;

enum class PathOp : uint8_t { kMove = 0, kLine = 1, kCubic = 2, kClose = 3 };

// Whether flatten stores points transformed by its matrix (fills, clip
// shapes) or as they are (stroke centre lines, outlined before transforming).
enum class Space { kPath, kDevice };

struct path {
  std::vector<PathOp> ops;
  std::vector<point> pts;
  point start;
  point cur;
  bool open = false;

  bool empty() const { return ops.empty(); }

  void moveTo(point p);
  void lineTo(point p);
  // A quadratic with control q, stored as the equivalent cubic.
  void quadTo(point q, point p);
  void cubicTo(point c1, point c2, point p);
  // An elliptical arc to p (angle in degrees). Nothing when p is the current
  // point; a line when either radius is 0; radii too small to reach p grow.
  void arcTo(double rx, double ry, double angle, bool large, bool sweep, point p);
  // Closes the open subpath; nothing when none is open.
  void close();

  // A rectangle, rounded with the radii when both are above 0.
  void rect(double x, double y, double w, double h, double rx, double ry);
  void ellipse(double cx, double cy, double rx, double ry);

  // The exact bounds of every line and curve (curve extremes included, not
  // control points); nothing when the path has no line or curve.
  std::optional<box> bounds() const;

  // Appends the path's polylines to out. Curves are subdivided as seen
  // through m; points are stored transformed by m when space is kDevice.
  void flatten(Space space, polys& out, const matrix& m) const;
};

// The point at t of the cubic p0..p3.
point bezier(point p0, point p1, point p2, point p3, double t);

}  // namespace orvo::vec
