#pragma once

// The mask part of a clip: a paint whose alpha fades what the clip holds, and
// a mask image stretched over the clip's rectangle whose alpha does the same.
// Both are evaluated in the clip's local space. Read only once made; safe
// from several workers at once.

#include <memory>
#include <optional>

#include "orvo/internal/raster/painter.h"
#include "orvo/internal/scene/clip_shape.h"

namespace orvo::raster::detail {

struct clipMasking {
  std::optional<painter> paint;       // none for a clip without paint
  std::shared_ptr<scene::Image> img;  // the mask image, or none
  scene::Rect src;                    // the part of the image shown
  scene::Rect dst;                    // where: the clip's rectangle

  // The mask's value at a local point, 0..1.
  float at(float x, float y) const;
  // The mask's value at a frame point (a pixel centre) through the clip's
  // transform; 0 where that cannot be inverted or the point lies behind the
  // projection.
  float atFrame(const scene::Affine& transform, const scene::Affine& inverse, bool valid, float x,
                float y) const;
};

clipMasking newClipMasking(const scene::ClipShape& c);

}  // namespace orvo::raster::detail
