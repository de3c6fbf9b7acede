/*
 * Multiplies a clip's two fades, the paint's alpha and the mask image's alpha, at one point.
 * newClipMasking gathers what the clip offers, and atFrame maps a frame point back into the clip's
 * space before at evaluates it there.
 */
#include "orvo/internal/raster/clip_masking.h"

#include "orvo/internal/raster/sampling.h"

namespace orvo::raster::detail {

clipMasking newClipMasking(const scene::ClipShape& c) {
  clipMasking m;
  if (c.Paint != scene::PaintKind::kPlain) {
    scene::Op op;
    op.Rect = c.Rect;
    op.Paint = c.Paint;
    op.Gradient = c.Gradient;
    op.Color = c.Color;
    op.Color2 = c.Color2;
    op.Stops = {0, static_cast<int32_t>(c.Stops.size())};
    m.paint = newPainter(op, c.Stops, /*opacity=*/1);
  }
  if (c.Mask && c.Mask->W > 0 && c.Mask->H > 0) {
    m.img = c.Mask;
    m.src = c.MaskSrc;
    m.dst = c.Rect;
  }
  return m;
}

float clipMasking::at(float x, float y) const {
  float m = 1;
  if (paint) m = paint->at(x, y)[3];
  if (!img) return m;
  // Rejecting an empty rectangle first keeps the divisions below from dividing by zero.
  if (dst.Empty() || x < dst.X || y < dst.Y || x >= dst.X + dst.W || y >= dst.Y + dst.H) return 0;
  float u = src.X + src.W * (x - dst.X) / dst.W;
  float v = src.Y + src.H * (y - dst.Y) / dst.H;
  return m * sample(*img, u, v, normalised(src))[3];
}

float clipMasking::atFrame(const scene::Affine& transform, const scene::Affine& inverse, bool valid,
                           float x, float y) const {
  // Without a transform, local space is frame space, so valid is not consulted.
  if (!transform.Set) return at(x, y);
  if (!valid) return 0;
  scene::Vec2 l = inverse.Point(x, y);
  if (transform.Perspective() && transform.W(l.X, l.Y) <= 0) return 0;
  return at(l.X, l.Y);
}

}  // namespace orvo::raster::detail
