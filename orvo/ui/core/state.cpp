/*
 * Maps window points and movements into an element's own coordinates through the inverse of its
 * world transform.
 */
#include "orvo/ui/core/state.h"

#include <optional>

namespace orvo::ui {

scene::Vec2 state::local(float windowX, float windowY) const {
  std::optional<scene::Affine> inverse = world.Inverse();
  if (!inverse) return {0, 0};
  scene::Vec2 p = inverse->Point(windowX, windowY);
  // With the box at (100, 40), an untransformed point (110, 45) becomes (10, 5).
  return {p.X - x, p.Y - y};
}

scene::Vec2 state::vector(float windowX, float windowY, float dx, float dy) const {
  std::optional<scene::Affine> inverse = world.Inverse();
  if (!inverse) return {0, 0};
  return inverse->VectorAt({windowX, windowY}, {dx, dy});
}

}  // namespace orvo::ui
