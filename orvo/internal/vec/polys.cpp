/*
 * Packs polylines end to end in one array; end records a polyline's first index and closure
 * together, so starts and closed keep the same length.
 */
#include "orvo/internal/vec/polys.h"

namespace orvo::vec {

void polys::reset() {
  pts.clear();
  starts.clear();
  closed.clear();
  begin = 0;
  building = false;
}

std::span<const point> polys::poly(size_t i) const {
  size_t from = starts[i];
  // The last polyline runs to the end of pts, so call this only when none is being built.
  size_t to = i + 1 < starts.size() ? starts[i + 1] : pts.size();
  return std::span<const point>(pts).subspan(from, to - from);
}

std::span<point> polys::poly(size_t i) {
  size_t from = starts[i];
  size_t to = i + 1 < starts.size() ? starts[i + 1] : pts.size();
  return std::span<point>(pts).subspan(from, to - from);
}

void polys::start(point p) {
  end(Closure::kOpen);
  begin = pts.size();
  building = true;
  pts.push_back(p);
}

void polys::end(Closure closure) {
  if (!building) return;
  building = false;
  if (pts.size() - begin > 1) {
    starts.push_back(begin);
    closed.push_back(closure);
    return;
  }
  // Leftover points would otherwise join the polyline recorded before them.
  pts.resize(begin);
}

void polys::transform(const matrix& m) {
  for (point& p : pts) p = m.apply(p);
}

}  // namespace orvo::vec
