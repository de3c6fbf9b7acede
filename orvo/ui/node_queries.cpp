/*
 * Gives a node's transformed box from its state, or an empty one without a state or an open
 * engine.
 */
#include "orvo/ui/node.h"

#include "orvo/ui/context.h"
#include "orvo/ui/runtime.h"

namespace orvo::ui {

Rect node::Bounds() const {
  if (c == nullptr || c->rt == nullptr || st == nullptr || c->rt->closed) return {};
  return st->world.Bounds({st->x, st->y, st->w, st->h});
}

}  // namespace orvo::ui
