/*
 * Answers geometry questions from the rectangle and world transform in the node's state, with an
 * empty result when committed() is false.
 */
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {

bool node::committed() const {
  return c != nullptr && c->rt != nullptr && st != nullptr && !c->rt->closed;
}

Rect node::Bounds() const {
  if (!committed()) return {};
  return st->world.Bounds({st->x, st->y, st->w, st->h});
}

Rect node::LayoutBounds() const {
  if (!committed()) return {};
  return {st->x, st->y, st->w, st->h};
}

Point node::LocalToWindow(float lx, float ly) const {
  if (!committed()) return {};
  scene::Vec2 p = st->world.Point(lx + st->x, ly + st->y);
  return {p.X, p.Y};
}

std::optional<Point> node::WindowToLocal(float wx, float wy) const {
  if (!committed()) return std::nullopt;
  std::optional<scene::Affine> inverse = st->world.Inverse();
  // A transform that flattens an axis, such as a scale of zero, cannot be undone, so no local
  // point exists.
  if (!inverse) return std::nullopt;
  scene::Vec2 p = inverse->Point(wx, wy);
  return Point{p.X - st->x, p.Y - st->y};
}

}  // namespace orvo::ui
