#pragma once

// An opaque box painted by an ancestor of the element being painted: text
// over it may be rasterised with per-channel coverage. Holes punched for
// native content after the box was recorded pierce it.
//
// Thread contract: a plain value.

#include "orvo/internal/scene/geometry.h"

namespace orvo::ui {

struct opaqueBox {
  scene::Rect r;  // window points
  int holes = 0;  // how many holes existed when it was recorded
};

}  // namespace orvo::ui
