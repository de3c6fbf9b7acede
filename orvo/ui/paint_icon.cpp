/*
 * Draws icons as tinted glyphs cut from a shared mask atlas. drawIcon snaps the box to pixels,
 * rounds the angle, and asks the text system for a mask under a key made of the document, size and
 * angle; rasterizeIcon supplies the pixels when they are wanted. Colour stays out of the key and
 * is applied to the glyph, so one mask serves all tints.
 */
#include "orvo/ui/paint_icon.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "orvo/internal/svg/doc.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/key.h"
#include "orvo/ui/paint.h"
#include "orvo/ui/runtime.h"
#include "orvo/ui/startup.h"
#include "orvo/ui/svg_image.h"

namespace orvo::ui {

namespace {

// The first byte of every icon key, apart from the other masks' keys.
constexpr uint8_t kIconTag = 0x73;

// Keeps the result and side both even or both odd, so that half their difference is a whole pixel
// when drawIcon centres the canvas. Side 24 with extent 32.78 gives c = 33, then 33 + 1 + 2 = 36,
// a margin of 6 each way. The remainder may be -1 when the turned extent is smaller than side, and
// the parity still holds.
int grownSide(double extent, int side) {
  int c = static_cast<int>(std::ceil(extent));
  return c + (c - side) % 2 + 2;
}

// Draws the icon's document black into the engine's canvas and keeps its
// alpha: the mask every colour of the icon shares.
text::MaskPixels rasterizeIcon(engine& rt, const SVG& svg, int w, int h, iconCanvasSize canvas,
                               float r) {
  size_t bytes = static_cast<size_t>(canvas.w) * static_cast<size_t>(canvas.h) * 4;
  // The buffer belongs to the engine and is reused, so the previous icon's pixels must be cleared
  // first.
  rt.iconCanvas.assign(bytes, 0);
  svg::Image img{rt.iconCanvas, int64_t{canvas.w} * 4, 0, 0, canvas.w, canvas.h};
  const svg::Color black{0, 0, 0, 255};
  if (r == 0) {
    svg.doc().Draw(img, black, svg::Stretch::kNo);
  } else {
    // Takes the icon's own size as well, because the canvas is larger than the icon here.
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

float iconRotation(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360;
  r = std::round(16 * r) / 16;
  return r == 360 ? 0 : r;
}

iconCanvasSize iconCanvas(int w, int h, float r) {
  if (r == 0) return {w, h};
  double a = r * std::numbers::pi / 180;
  double c = std::fabs(std::cos(a));
  double s = std::fabs(std::sin(a));
  return {grownSide(w * c + h * s, w), grownSide(w * s + h * c, h)};
}

// Packs 1 + 8 + 4 + 4 + 4 = 21 bytes with no padding that could differ between calls. The angle
// goes in as raw bits, so pass it through iconRotation first.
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

void Painter::drawIcon(const SVG& svg, const Rect& box, float deg, Color colour) {
  // The extra W + H allows for rotation: a turned box is never wider or taller than the sum of its
  // sides.
  if (!svg || colour.A == 0 || !visible(box, box.W + box.H)) return;
  if (rt == nullptr || rt->text == nullptr) return;
  Rect px = snap(box);
  // Also bounds the canvas and keeps the casts to int in range.
  if (px.W < 1 || px.H < 1 || px.W > kMaxIconSide || px.H > kMaxIconSide) return;
  auto w = static_cast<int>(px.W);
  auto h = static_cast<int>(px.H);
  float r = iconRotation(deg);
  iconCanvasSize canvas = iconCanvas(w, h, r);
  engine& e = *rt;
  // The canvas size is not in the key because it follows from w, h and r, which are.
  text::GlyphImage img = rt->text->Mask(iconKey(svg.id(), w, h, r),
                                        [&] { return rasterizeIcon(e, svg, w, h, canvas, r); });
  if (!img.OK) return;
  scene::Glyph g;
  // Centres the grown canvas on the icon's box: a 36 px canvas for a 24 px icon starts 6 px
  // further left.
  g.X = px.X - static_cast<float>(canvas.w - w) / 2;
  g.Y = px.Y - static_cast<float>(canvas.h - h) / 2;
  g.W = img.W;
  g.H = img.H;
  g.U = img.X;
  g.V = img.Y;
  g.UW = img.W;
  g.VH = img.H;
  g.Color = {colour.R, colour.G, colour.B, glyphAlpha(colour.A, opacity)};
  g.Wide = glyphWide(colour);
  // Taken before the push, so it is the new glyph's index.
  auto first = static_cast<int32_t>(s->Glyphs.size());
  s->Glyphs.push_back(g);
  glyphOp(first);
}

}  // namespace orvo::ui
