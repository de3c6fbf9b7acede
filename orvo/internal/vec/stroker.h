#pragma once

// stroker turns flattened polylines into the outline of their stroke: small
// closed polygons, one per segment, join and cap, all with a non-negative
// signed area. Their union under the nonzero rule is the stroke; overlaps
// neither double nor cancel because nonzero coverage saturates, so no polygon
// union or offsetting is computed.
//
//   vec::stroker s;
//   s.hw = width / 2; s.join = vec::Join::kRound; s.tol = 0.1 / m.stretch();
//   s.out = &outline;
//   s.stroke(centreLines);       // then transform outline and fill it
//
// dash cuts polylines into dashes first. Both are bounded: the outline stops
// taking polygons at 2,097,152 points, and dashing stops when a budget of
// dash ends runs out.
//
// Not thread-safe; reused by its owner from stroke to stroke.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "orvo/internal/vec/geometry.h"
#include "orvo/internal/vec/polys.h"

namespace orvo::vec {

enum class Join : uint8_t { kMiter = 0, kRound = 1, kBevel = 2 };
enum class Cap : uint8_t { kButt = 0, kRound = 1, kSquare = 2 };

struct stroker {
  // Half the stroke width, in the polylines' coordinates.
  double hw = 0.5;
  Join join = Join::kMiter;
  Cap cap = Cap::kButt;
  // The miter limit (at least 1).
  double miter = 4;
  // How far round parts may stray from the true circle, in the polylines'
  // coordinates.
  double tol = 0.1;
  // The unit direction a square dot's sides follow (a polyline of one point
  // has no direction of its own).
  point dotDir{1, 0};
  // Receives the outline polygons; must be set before stroke.
  polys* out = nullptr;
  // Scratch: the current polyline without repeated points, and the length
  // of each of its segments (segment j from point j to the next).
  std::vector<point> pts;
  std::vector<double> lens;

  // Writes the outline of every polyline of in (which must not be *out).
  void stroke(const polys& in);

  // Each takes the lengths of the segments it meets, as stroke works them
  // out.
  void segment(point a, point b, double len);
  void joinAt(point p, point q, point r, double lenPQ, double lenQR);
  // Whether a round join whose unit directions have the given cross and dot
  // products strays from its bevel by less than tol (and is drawn as one).
  bool roundJoinIsFlat(double turn, double along) const;
  void capAt(point end, point neighbour, double len);
  void dot(point p);
  // A circular fan at c from vector v through the signed angle a (radians);
  // a full turn is a disc.
  void wedge(point c, point v, double a);
  void polygon(std::initializer_list<point> points);
  void finish();
  bool full() const;
};

// Where dashes may show: the rectangle left..right by top..bottom in the
// space that m maps the polylines into (a picture and the reach of its
// stroke around it); back is m's inverse.
struct dashWindow {
  matrix m;
  matrix back;
  double left = 0, top = 0, right = 0, bottom = 0;

  // The part of the edge a-b inside, from *from to *to: a and b themselves
  // where they lie inside, else where the edge crosses the rectangle's side.
  // False when no part is inside or an end maps to no finite point.
  bool clip(point a, point b, point* from, point* to) const;
};

// Writes the dashes of every polyline of src into dst as open polylines.
// lengths is even in count, none negative, with a positive sum. The pattern
// restarts at each polyline, shifted by offset. Every dash end made takes one
// from *budget, and dashing stops when none is left, so one budget can bound
// many calls. With a window (may be null), only the parts of the polylines
// inside it are dashed: the pattern runs on over the parts outside in time
// that does not grow with their length, and a dash crossing the window's edge
// is cut there.
void dash(const polys& src, std::span<const double> lengths, polys& dst, int64_t* budget,
          double offset, const dashWindow* window);

}  // namespace orvo::vec
