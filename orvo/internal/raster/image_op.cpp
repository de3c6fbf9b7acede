// Image ops without transform: each pixel samples the source rectangle
// stretched over the op's rounded rectangle.

#include <cmath>

#include "orvo/internal/raster/band.h"
#include "orvo/internal/raster/blend.h"
#include "orvo/internal/raster/painter.h"
#include "orvo/internal/raster/sampling.h"
#include "orvo/internal/scene/image.h"

namespace orvo::raster::detail {

bool drawableImage(const scene::Op& op) {
  const scene::Image* img = op.Image.get();
  if (img == nullptr || img->W <= 0 || img->H <= 0) return false;
  if (op.Rect.Empty() || op.Src.W == 0 || op.Src.H == 0) return false;
  return !img->Pix.empty();
}

void renderer::image(const scene::Op& op) {
  if (!drawableImage(op)) return;
  const scene::Image& img = *op.Image;
  const scene::Rect& r = op.Rect;
  float opacity = opacityOf(op);
  shape sh = opShape(r, op.Radii, op.Continuous);
  const opSampler sampler(op, img);
  float sx = op.Src.W / r.W;
  float sy = op.Src.H / r.H;
  float du = std::fabs(sx);
  float dv = std::fabs(sy);
  pixelBox box = boxOf(r);
  for (int y = box.y0; y < box.y1; y++) {
    float fy = static_cast<float>(y);
    float cy = fy + 0.5f;
    // Square corners too: inside its whole pixels a rectangle's coverage is
    // exactly 1, so those pixels take the opacity alone.
    span solid = sh.solidSpan(fy, fy + 1);
    span clipSpan = clipSolid(y);
    float v = op.Src.Y + sy * (cy - r.Y);
    const opSampler::row samples = sampler.at(v, dv);
    uint8_t* row = dst_.row(y);
    for (int x = box.x0; x < box.x1; x++) {
      float g = boxCoverage(sh, solid, clipSpan, opacity, x, y);
      if (!(g > 0)) continue;
      float u = op.Src.X + sx * (static_cast<float>(x) + 0.5f - r.X);
      uint8_t* px = row + static_cast<ptrdiff_t>(x) * 4;
      // An image drawn at its own size, such as a kept layer, is mostly
      // texels taken whole: a clear one leaves the pixel as blend would, and
      // an opaque one at full coverage gives its own bytes, as blend's
      // arithmetic does for every byte (to8(unit(b)) is b).
      if (const uint8_t* texel = samples.exactTexel(u)) {
        if (texel[3] == 0) continue;
        if (texel[3] == 255 && g == 1) {
          px[0] = texel[2];
          px[1] = texel[1];
          px[2] = texel[0];
          px[3] = 255;
          continue;
        }
      }
      blend(px, g, samples.at(u, du));
    }
  }
}

}  // namespace orvo::raster::detail
