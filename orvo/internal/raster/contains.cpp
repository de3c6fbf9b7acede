/*
 * Tests a point against the rectangle first, then by the sign of its distance to the rounded
 * outline, where 0 counts as inside.
 */
#include "orvo/internal/raster/contains.h"

#include "orvo/internal/raster/shape.h"
#include "orvo/internal/scene/effect.h"

namespace orvo::raster {

bool Contains(Corners corners, const scene::Rect& rect, const scene::Radii& radii, float x,
              float y) {
  if (x < rect.X || y < rect.Y || x >= rect.X + rect.W || y >= rect.Y + rect.H) return false;
  bool continuous = corners == Corners::kContinuous;
  // The fitted radii also carry the corner kind, since newShape gets no flag.
  scene::Radii fitted = detail::signedRadii(rect, radii, continuous);
  detail::shape s = detail::newShape(rect, fitted);
  if (s.continuous) return s.contDist(x, y).value <= 0;
  return scene::SDRoundRect({x, y}, rect, fitted) <= 0;
}

}  // namespace orvo::raster
