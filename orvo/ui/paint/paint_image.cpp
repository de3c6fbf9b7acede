// Bitmaps and documents drawn into boxes: the fit computation, the choice of
// a halved level for pictures drawn small, and the image op.

#include "orvo/ui/paint/paint_image.h"

#include <algorithm>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/paint_svg.h"
#include "orvo/ui/pictures/bitmap.h"

namespace orvo::ui {
namespace {

// One factor for both axes keeps the picture's proportions. A 200 x 100 picture in a 100 x 100 box
// has the ratios 0.5 and 1: contain takes 0.5, cover takes 1. The sizes must not be zero, as they
// divide here.
float fitScaleOf(uint8_t fit, const Rect& box, float iw, float ih) {
  switch (fit) {
    case kFitContain:
      return std::min(box.W / iw, box.H / ih);
    case kFitCover:
      return std::max(box.W / iw, box.H / ih);
    case kFitScaleDown:
      return std::min({box.W / iw, box.H / ih, 1.f});
    default:
      return 1;
  }
}

// Nearest-neighbour sampling only while the bitmap is not drawn smaller.
bool samplesPixelated(const Bitmap& b, float ratio) { return b.pixelated() && ratio <= 1; }

}  // namespace

// Scales the picture, places it, cuts it to the box and turns the cut into fractions. With cover,
// 200 x 100 in a 100 x 100 box starts at (100 - 200) * 0.5 = -50, so the source starts at 50 / 200
// = 0.25 and is 0.5 wide.
fitted fitIn(uint8_t fit, const Rect& box, float iw, float ih, float posX, float posY) {
  if (fit == kFitFill) return {box, {0, 0, 1, 1}};
  float s = fitScaleOf(fit, box, iw, ih);
  float sw = iw * s, sh = ih * s;
  // At -0.5 the left edges meet, at 0.5 the right ones. A picture wider than the box has negative
  // free space, and the same formula then picks the part that shows.
  float ix = box.X + (box.W - sw) * (posX + 0.5f);
  float iy = box.Y + (box.H - sh) * (posY + 0.5f);
  float x0 = std::max(ix, box.X), y0 = std::max(iy, box.Y);
  float x1 = std::min(ix + sw, box.X + box.W), y1 = std::min(iy + sh, box.Y + box.H);
  // Written as negations so that NaN ends here too. Past this point sw and sh are positive, which
  // the divisions below need.
  if (!(x1 > x0) || !(y1 > y0)) return {{x0, y0, 0, 0}, {0, 0, 0, 0}};
  return {{x0, y0, x1 - x0, y1 - y0},
          {(x0 - ix) / sw, (y0 - iy) / sh, (x1 - x0) / sw, (y1 - y0) / sh}};
}

// Sides are indexed top, right, bottom, left.
Rect contentBox(const node& e) {
  const std::array<float, 4>& b = e.border;
  const std::array<float, 4>& p = e.pad;
  return {e.x + b[3] + p[3], e.y + b[0] + p[0], std::max(e.w - b[1] - b[3] - p[1] - p[3], 0.f),
          std::max(e.h - b[0] - b[2] - p[0] - p[2], 0.f)};
}

void Painter::image(const node& e) {
  Rect box = contentBox(e);
  if (e.rare().svg) {
    // A document takes precedence over the node's bitmap, and it is handed the element's resolved
    // text colour.
    drawSVG(e.rare().svg, e.rare().fit, e.rare().grayscale, box, e.rare().objectX, e.rare().objectY,
            e.radius, resolvedTextField(e, kTextColor, &textStyle::color));
    return;
  }
  auto [w, h] = e.rare().image.Size();
  if (w > 0 && h > 0)
    drawBitmap(e.rare().image, e.rare().fit, e.rare().grayscale, box, e.rare().objectX,
               e.rare().objectY, e.radius);
}

void Painter::drawBitmap(const Bitmap& b, uint8_t fit, bool gray, const Rect& box, float posX,
                         float posY, const scene::Radii& radii) {
  auto [bw, bh] = b.Size();
  if (bw <= 0 || bh <= 0) return;
  fitted f = fitIn(fit, box, static_cast<float>(bw), static_cast<float>(bh), posX, posY);
  if (!(f.dest.W > 0) || !(f.dest.H > 0)) return;
  // Bitmap pixels per device pixel. The smaller axis decides, so the less reduced axis doesn't
  // lose detail to the other: 1000 pixels drawn 200 wide at scale 1 give 5.
  float ratio = std::min(f.src.W * static_cast<float>(bw) / (f.dest.W * scale),
                         f.src.H * static_cast<float>(bh) / (f.dest.H * scale));
  std::shared_ptr<scene::Image> level = b.smaller(ratio);
  const scene::Image& full = *b.img();
  // Turns fractions of the bitmap into pixels of the chosen level. These must be read before level
  // is moved into the op.
  float fx = static_cast<float>(level->W) * static_cast<float>(bw) / static_cast<float>(full.W);
  float fy = static_cast<float>(level->H) * static_cast<float>(bh) / static_cast<float>(full.H);
  scene::Op op;
  op.Kind = scene::OpKind::kImage;
  op.Continuous = true;
  op.Rect = snap(f.dest);
  op.Radii = {radii[0] * scale, radii[1] * scale, radii[2] * scale, radii[3] * scale};
  op.Image = std::move(level);
  op.Src = {f.src.X * fx, f.src.Y * fy, f.src.W * fx, f.src.H * fy};
  op.Grayscale = gray;
  op.Pixelated = samplesPixelated(b, ratio);
  op.Opacity = opacity;
  add(std::move(op));
}

void Painter::Image(const Bitmap& b, const Rect& r, uint8_t fit) {
  auto [w, h] = b.Size();
  if (w > 0 && h > 0) drawBitmap(b, fit, /*gray=*/false, r, 0, 0, {});
}

void Painter::Image(const SVG& svg, const Rect& r, uint8_t fit) {
  if (!svg) return;
  // A painter may have no runtime and so no theme; the document then gets a default colour.
  Color text = rt != nullptr ? rt->passTheme.Text : Color{};
  drawSVG(svg, fit, /*gray=*/false, r, 0, 0, {}, text);
}

// src is in bitmap pixels and is stretched over dst without keeping its proportions.
void Painter::ImageRegion(const Bitmap& b, Rect src, const Rect& dst, const ImageOptions& options) {
  auto [bw, bh] = b.Size();
  if (bw <= 0 || bh <= 0 || !(dst.W > 0) || !(dst.H > 0) || !visible(dst, 1)) return;
  // One side that isn't positive discards the whole source, its position included.
  if (!(src.W > 0) || !(src.H > 0)) src = {0, 0, static_cast<float>(bw), static_cast<float>(bh)};
  float ratio = std::min(src.W / (dst.W * scale), src.H / (dst.H * scale));
  std::shared_ptr<scene::Image> level = b.smaller(ratio);
  const scene::Image& full = *b.img();
  // src is already in pixels, unlike the fractions in drawBitmap, so the level's share of the full
  // size is enough.
  float fx = static_cast<float>(level->W) / static_cast<float>(full.W);
  float fy = static_cast<float>(level->H) / static_cast<float>(full.H);
  scene::Op op;
  op.Kind = scene::OpKind::kImage;
  // Under a transform these coordinates are not yet the screen's pixel grid, so fractions are
  // kept: 10.3 at scale 2 stays 20.6, where snapping gives 21.
  op.Rect =
      transform.Set ? Rect{dst.X * scale, dst.Y * scale, dst.W * scale, dst.H * scale} : snap(dst);
  op.Image = std::move(level);
  op.Src = {src.X * fx, src.Y * fy, src.W * fx, src.H * fy};
  // A mirrored source starts at its far edge and runs backwards: X 8 with W 16 becomes X 24 with W
  // -16. X must move before W changes sign.
  if (options.FlipX) {
    op.Src.X += op.Src.W;
    op.Src.W = -op.Src.W;
  }
  if (options.FlipY) {
    op.Src.Y += op.Src.H;
    op.Src.H = -op.Src.H;
  }
  if (options.Tint != Color{}) op.Color = options.Tint.scene();
  op.Pixelated = samplesPixelated(b, ratio);
  op.Opacity = opacity;
  add(std::move(op));
}

}  // namespace orvo::ui
