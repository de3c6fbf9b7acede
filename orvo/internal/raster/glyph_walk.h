#pragma once

// The pixel walk over a transformed glyph that drawing transformed text and
// masked effects share. Its arithmetic fixes the golden images' bits; inline
// so that each caller's per-pixel work is compiled into the loop.

#include <optional>

#include "orvo/internal/raster/band.h"
#include "orvo/internal/raster/sampling.h"
#include "orvo/internal/scene/atlas.h"

namespace orvo::raster::detail {

template <class F>
void renderer::eachTransformedGlyphPixel(const scene::Atlas& atlas, const scene::Glyph& g,
                                         const scene::Affine& transform,
                                         const scene::Affine& inverse, float opacity, F&& f) {
  scene::Rect local = glyphQuad(g);
  float gx = local.X;
  float gy = local.Y;
  shape boxShape = newShape(local, {});
  pixelBox box = boxOf(transform.Bounds(local));
  for (int j = box.y0; j < box.y1; j++) {
    for (int i = box.x0; i < box.x1; i++) {
      float pxc = static_cast<float>(i) + 0.5f;
      float pyc = static_cast<float>(j) + 0.5f;
      float v = transformedCoverage(boxShape, transform, inverse, pxc, pyc);
      if (!(v > 0)) continue;
      v *= clipCoverage(i, j) * opacity;
      if (!(v > 0)) continue;
      scene::Vec2 l = inverse.Point(pxc, pyc);
      color4 tex = atlasSample(atlas, g.U, g.V, g.UW, g.VH, l.X + g.U - gx, l.Y + g.V - gy);
      f(i, j, v, l, tex);
    }
  }
}

}  // namespace orvo::raster::detail
