/*
 * Draws SVG icons as alpha masks that are tinted when placed, so one mask serves every colour.
 * Both Icon() and iconContent() end in drawIcon(), which snaps the box to pixels, rounds the
 * rotation, sizes a canvas for it and asks the text system for the mask under a key made from
 * those values. The rasterizer handed along with the key draws into a canvas buffer shared through
 * the engine. The finished mask joins the scene as a glyph.
 */
#include "orvo/ui/paint/paint_icon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "orvo/internal/svg/doc.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/startup.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/pictures/svg_image.h"
#include "orvo/ui/style/paint_stages.h"

namespace orvo::ui {

namespace {

// The first byte of every icon key, apart from the other masks' keys.
constexpr uint8_t kIconTag = 0x73;

// Rounds up, matches the parity of side and adds 2, so the difference from side is even and
// centring shifts by whole pixels. Side 15 with extent 21.2 gives 22, then 23, then 25: 5 pixels
// on either side.
int grownSide(double extent, int side) {
  int c = static_cast<int>(std::ceil(extent));
  return c + (c - side) % 2 + 2;
}

// Draws the icon's document black into the engine's canvas and keeps its
// alpha: the mask every colour of the icon shares.
text::MaskPixels rasterizeIcon(engine& rt, const SVG& svg, int w, int h, iconCanvasSize canvas,
                               float r) {
  size_t bytes = static_cast<size_t>(canvas.w) * static_cast<size_t>(canvas.h) * 4;
  // The buffer is reused between icons, so it has to be cleared each time.
  rt.iconCanvas.assign(bytes, 0);
  svg::Image img{rt.iconCanvas, int64_t{canvas.w} * 4, 0, 0, canvas.w, canvas.h};
  const svg::Color black{0, 0, 0, 255};
  if (r == 0) {
    svg.doc().Draw(img, black, svg::Stretch::kNo);
  } else {
    svg.doc().DrawRotated(img, black, w, h, r);
  }
  text::MaskPixels mask;
  mask.W = canvas.w;
  mask.H = canvas.h;
  mask.Pix.resize(bytes / 4);
  for (size_t i = 0; i < mask.Pix.size(); ++i) mask.Pix[i] = rt.iconCanvas[4 * i + 3];
  return mask;
}

}  // namespace

// Brings the angle into [0, 360) in steps of a sixteenth of a degree, so nearly equal angles share
// a mask. -90 becomes 270; 359.99 rounds up to 360 and is returned as 0.
float iconRotation(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360;
  r = std::round(16 * r) / 16;
  return r == 360 ? 0 : r;
}

iconCanvasSize iconCanvas(int w, int h, float r) {
  if (r == 0) return {w, h};
  double a = r * std::numbers::pi / 180;
  // At whole quarter turns the computed cosine or sine is a rounding error
  // away from 0, which would grow the canvas by a pixel.
  constexpr double kZero = 1e-9;
  double c = std::fabs(std::cos(a));
  double s = std::fabs(std::sin(a));
  if (c < kZero) c = 0;
  if (s < kZero) s = 0;
  return {grownSide(w * c + h * s, w), grownSide(w * s + h * c, h)};
}

// Packs the fields without gaps, 1 + 8 + 4 + 4 + 4 = 21 bytes, so no padding gets hashed. The
// colour is left out on purpose of sharing; r should come from iconRotation().
uint64_t iconKey(uint64_t svgId, int w, int h, float r) {
  char bytes[21];
  bytes[0] = static_cast<char>(kIconTag);
  std::memcpy(bytes + 1, &svgId, 8);
  std::memcpy(bytes + 9, &w, 4);
  std::memcpy(bytes + 13, &h, 4);
  std::memcpy(bytes + 17, &r, 4);
  return hashBytesSeeded(iconSeed(), std::string_view(bytes, sizeof bytes));
}

void Painter::Icon(const SVG& svg, float x, float y, float w, float h, Color colour) {
  drawIcon(svg, {x, y, w, h}, 0, colour);
}

void Painter::iconContent(const node& e) {
  Color c = resolvedTextField(e, kTextColor, &textStyle::color);
  if (e.rare().grayscale) {
    // Weighted grey, with 0.5 added so the cast rounds to nearest: pure red gives 54.
    auto l = static_cast<uint8_t>(0.2126 * c.R + 0.7152 * c.G + 0.0722 * c.B + 0.5);
    c = RGBA(l, l, l, c.A);
  }
  const std::array<float, 4>& b = e.border;
  const std::array<float, 4>& p = e.pad;
  Rect content{e.x + b[3] + p[3], e.y + b[0] + p[0], std::max(e.w - b[1] - b[3] - p[1] - p[3], 0.f),
               std::max(e.h - b[0] - b[2] - p[0] - p[2], 0.f)};
  // A stage that returns true has taken over the drawing.
  if (e.contentSet && stages().contentIcon != nullptr &&
      stages().contentIcon(*this, e, content.X, content.Y, content.W, content.H, c))
    return;
  drawIcon(e.rare().svg, content, e.rare().rotate, c);
}

void Painter::drawIcon(const SVG& svg, const Rect& box, float deg, Color colour) {
  // The margin of width plus height keeps a rotated icon whose corners reach outside its box from
  // being culled.
  if (!svg || colour.A == 0 || !visible(box, box.W + box.H)) return;
  if (rt == nullptr || rt->text == nullptr) return;
  Rect px = snap(box);
  if (px.W < 1 || px.H < 1 || px.W > kMaxIconSide || px.H > kMaxIconSide) return;
  auto w = static_cast<int>(px.W);
  auto h = static_cast<int>(px.H);
  float r = iconRotation(deg);
  iconCanvasSize canvas = iconCanvas(w, h, r);
  engine& e = *rt;
  text::GlyphImage img = rt->text->Mask(iconKey(svg.id(), w, h, r),
                                        [&] { return rasterizeIcon(e, svg, w, h, canvas, r); });
  if (!img.OK) return;
  scene::Glyph g;
  // The mask is centred on the upright box: a 36-pixel canvas for a 24-pixel icon starts 6 pixels
  // further left.
  placeMask(g, img, px.X - static_cast<float>(canvas.w - w) / 2,
            px.Y - static_cast<float>(canvas.h - h) / 2);
  g.Color = {colour.R, colour.G, colour.B, glyphAlpha(colour.A, opacity)};
  g.Wide = glyphWide(colour);
  auto first = static_cast<int32_t>(s->Glyphs.size());
  s->Glyphs.push_back(g);
  glyphOp(first);
}

}  // namespace orvo::ui
