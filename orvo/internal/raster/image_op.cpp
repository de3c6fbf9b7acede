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
  bool rounded = sh.rounded();
  float sx = op.Src.W / r.W;
  float sy = op.Src.H / r.H;
  float du = std::fabs(sx);
  float dv = std::fabs(sy);
  pixelBox box = boxOf(r);
  for (int y = box.y0; y < box.y1; y++) {
    float fy = static_cast<float>(y);
    float cy = fy + 0.5f;
    span solid = rounded ? sh.solidSpan(fy, fy + 1) : span{};
    span clipSpan = clipSolid(y);
    float v = op.Src.Y + sy * (cy - r.Y);
    uint8_t* row = dst_.row(y);
    for (int x = box.x0; x < box.x1; x++) {
      float g = boxCoverage(sh, solid, clipSpan, opacity, x, y);
      if (!(g > 0)) continue;
      float u = op.Src.X + sx * (static_cast<float>(x) + 0.5f - r.X);
      blend(row + static_cast<ptrdiff_t>(x) * 4, g, sampleOp(op, img, u, v, du, dv));
    }
  }
}

}  // namespace orvo::raster::detail
