#include <algorithm>
#include <cmath>

#include "orvo/internal/vec/path.h"
#include "orvo/internal/vec/polys.h"

namespace orvo::vec {

namespace {

// Once a polys holds this many points every further cubic is one chord, so
// that no path can make flattening unbounded.
constexpr size_t kMaxFlatPoints = 1 << 20;

// Subdivisions of a cubic (control points in device space) that keep the
// chords within a fraction of a pixel of the curve.
int steps(point p0, point p1, point p2, point p3) {
  double ddx = std::max(std::fabs(p0.x - 2 * p1.x + p2.x), std::fabs(p1.x - 2 * p2.x + p3.x));
  double ddy = std::max(std::fabs(p0.y - 2 * p1.y + p2.y), std::fabs(p1.y - 2 * p2.y + p3.y));
  double d = std::hypot(ddx, ddy);
  double n = std::ceil(std::sqrt(7.5 * d));
  if (!(n >= 1)) return 1;
  return static_cast<int>(std::min(n, 1000.0));
}

}  // namespace

void path::flatten(Space space, polys& out, const matrix& m) const {
  auto store = [&](point p) { return space == Space::kDevice ? m.apply(p) : p; };
  point current;
  size_t k = 0;
  for (PathOp op : ops) {
    switch (op) {
      case PathOp::kMove:
        current = pts[k++];
        out.start(store(current));
        break;
      case PathOp::kLine:
        current = pts[k++];
        out.add(store(current));
        break;
      case PathOp::kCubic: {
        point p0 = current, p1 = pts[k], p2 = pts[k + 1], p3 = pts[k + 2];
        k += 3;
        int n = out.pts.size() >= kMaxFlatPoints
                    ? 1
                    : steps(m.apply(p0), m.apply(p1), m.apply(p2), m.apply(p3));
        for (int i = 1; i < n; ++i) {
          out.add(store(bezier(p0, p1, p2, p3, static_cast<double>(i) / n)));
        }
        out.add(store(p3));
        current = p3;
        break;
      }
      case PathOp::kClose:
        if (out.building && out.pts.size() - out.begin == 1) out.add(out.pts.back());
        out.end(Closure::kClosed);
        break;
    }
  }
  out.end(Closure::kOpen);
}

}  // namespace orvo::vec
