// The golden corpus: small hand-built scenes, each exercising one area of
// the renderer, drawn and compared with committed PNGs.

#include <cmath>

#include "orvo/internal/raster/test_support.h"
#include "orvo/internal/scene/effect.h"
#include "orvo/internal/scene/image.h"

namespace orvo::raster::testing {
namespace {

using scene::Color;
using scene::Op;
using scene::OpKind;
using scene::PaintKind;
using scene::Rect;
using scene::Scene;

constexpr int kW = 128;
constexpr int kH = 96;
constexpr Color kPaper{246, 244, 239, 255};
constexpr Color kInk{28, 30, 38, 255};
constexpr Color kBlue{40, 110, 220, 255};
constexpr Color kRed{220, 60, 50, 255};
constexpr Color kGreen{40, 170, 90, 255};
constexpr Color kAmber{240, 170, 30, 255};

// Returns the op just appended so that a caller can add a paint, mask or transform to it. The
// caller must do so before it adds the next op, because growing the list can move its elements.
Op& pushClip(Scene& s, Rect r, scene::Radii radii = {}, bool continuous = false) {
  Op& op = s.Ops.emplace_back();
  op.Kind = OpKind::kPushClip;
  op.Rect = r;
  op.Radii = radii;
  op.Continuous = continuous;
  return op;
}

// Each scene pairs this with an earlier pushClip; nested clips close innermost first.
void popClip(Scene& s) { s.Ops.emplace_back().Kind = OpKind::kPopClip; }

// src is given in the image's own pixels, whatever the size of r; a negative width mirrors the
// picture.
Op& addImage(Scene& s, Rect r, std::shared_ptr<scene::Image> img, Rect src) {
  Op& op = s.Ops.emplace_back();
  op.Kind = OpKind::kImage;
  op.Rect = r;
  op.Image = std::move(img);
  op.Src = src;
  return op;
}

Op& addShadow(Scene& s, Rect r, float blur, Color c, scene::Radii radii = {}) {
  Op& op = s.Ops.emplace_back();
  op.Kind = OpKind::kShadow;
  op.Rect = r;
  op.Blur = blur;
  op.Color = c;
  op.Radii = radii;
  return op;
}

// Gradients share one list of stops in the scene, so the index returned here is where the caller's
// range begins. Ranges are half-open: four stops added to an empty list give {0, 4}, and two more
// then give {4, 6}.
int32_t addStops(Scene& s, std::initializer_list<scene::Stop> stops) {
  int32_t first = static_cast<int32_t>(s.Stops.size());
  s.Stops.insert(s.Stops.end(), stops);
  return first;
}

// The op refers to its effect by index, kept in Start, so the effect has to be appended first.
// Until the next call, s.Effects.back() is the entry made here, which is how the effects scene
// adds glyphs to it.
Op& addEffectOp(Scene& s, Rect r, std::shared_ptr<scene::Effect> e, float blur) {
  scene::EffectOp& eop = s.Effects.emplace_back();
  eop.Effect = std::move(e);
  eop.Blur = blur;
  Op& op = s.Ops.emplace_back();
  op.Kind = OpKind::kEffect;
  op.Rect = r;
  op.Start = static_cast<int32_t>(s.Effects.size() - 1);
  return op;
}

// Stripes of colour behind effects and clips, so their edges show.
void busyBackground(Scene& s) {
  for (int i = 0; i < 8; i++) {
    // Eight stripes of 16 pixels fill the width of 128 exactly, with no paper left between them.
    Color c = (i % 2 == 0) ? kBlue : kAmber;
    AddFill(s, {static_cast<float>(i) * 16, 0, 16, kH}, c);
  }
  AddFill(s, {0, 40, kW, 12}, kInk);
}

Scene roundedRects() {
  Scene s = NewScene(kW, kH, kPaper);
  AddFill(s, {8.25f, 8.5f, 40, 28}, kBlue, {6, 6, 6, 6});
  AddFill(s, {56, 8, 30, 30}, kRed, {15, 15, 15, 15});
  AddFill(s, {94.5f, 8.5f, 26, 28}, kGreen, {0, 12, 0, 12});
  // Hairlines and sub-pixel widths.
  for (int i = 0; i < 6; i++) {
    // Widths grow from 0.25 to 1.5 pixels. The step of 6.3 puts the left edges at 8, 14.3, 20.6,
    // 26.9, 33.2 and 39.5, so each bar meets the pixel grid at a different fraction.
    AddFill(s, {8 + static_cast<float>(i) * 6.3f, 44, 0.25f + 0.25f * static_cast<float>(i), 44},
            kInk);
  }
  Op& half = AddFill(s, {48, 46, 70, 40}, kAmber, {20, 4, 20, 4});
  half.Opacity = 0.5f;
  // This fill is translucent through its colour's alpha, while the one beneath it is translucent
  // through its op's opacity; the overlap shows both ways blending.
  AddFill(s, {60, 56, 40, 20}, {30, 30, 30, 128}, {10, 10, 10, 10});
  return s;
}

Scene continuousRects() {
  Scene s = NewScene(kW, kH, kPaper);
  Op& a = AddFill(s, {6, 6, 54, 40}, kBlue, {14, 14, 14, 14});
  a.Continuous = true;
  // The same rectangle and radii with circular corners, to be compared with the continuous one on
  // its left.
  AddFill(s, {68, 6, 54, 40}, kBlue, {14, 14, 14, 14});
  // Too short for the continuous extent: blends toward quarter circles.
  Op& b = AddFill(s, {6, 54, 36, 36}, kRed, {18, 18, 18, 18});
  b.Continuous = true;
  Op& c = AddFill(s, {50, 60, 70, 24}, kGreen, {12, 12, 12, 12});
  c.Continuous = true;
  // Radii of 3 and 8 meet on the vertical sides and need 11 pixels where the height is only 10, so
  // they do not fit as given.
  Op& d = AddFill(s, {52.5f, 62.5f, 20, 10}, kPaper, {3, 8, 3, 8});
  d.Continuous = true;
  return s;
}

Scene borders() {
  Scene s = NewScene(kW, kH, kPaper);
  Op& a = AddFill(s, {6, 6, 54, 38}, {255, 255, 255, 255}, {10, 10, 10, 10});
  a.Border = {2, 2, 2, 2};
  a.BorderColor = kInk;
  Op& b = AddFill(s, {68, 6, 54, 38}, {230, 240, 255, 255});
  // Four different widths, one of them below a pixel, so that no edge can borrow its neighbour's
  // width unnoticed.
  b.Border = {1, 6, 3, 0.5f};
  b.BorderColor = kBlue;
  // A gradient border around a plain inside.
  Op& c = AddFill(s, {6, 52, 54, 38}, {255, 250, 240, 255}, {12, 12, 12, 12});
  c.Continuous = true;
  c.Border = {4, 4, 4, 4};
  c.BorderColor = {255, 255, 255, 255};
  c.BorderPaint = true;
  c.Paint = PaintKind::kLinear;
  c.Color = kRed;
  c.Color2 = kBlue;
  // The gradient runs between opposite corners of the rectangle: 6 + 54 = 60 and 52 + 38 = 90.
  c.Gradient = {6, 52, 60, 90};
  // A border whose colour is transparent is not drawn.
  Op& d = AddFill(s, {68, 52, 54, 38}, kGreen, {6, 6, 6, 6});
  d.Border = {5, 5, 5, 5};
  // Red at zero alpha on a green fill: if the alpha were ignored, the border would stand out at
  // once.
  d.BorderColor = {255, 0, 0, 0};
  // A half-transparent border over a fill.
  Op& e = AddFill(s, {80, 60, 30, 22}, kAmber, {4, 4, 4, 4});
  e.Border = {3, 3, 3, 3};
  e.BorderColor = {0, 0, 0, 100};
  return s;
}

Scene dashedBorders() {
  Scene s = NewScene(kW, kH, kPaper);
  // A transparent fill leaves the dashes alone on the paper.
  Op& a = AddFill(s, {6, 6, 54, 38}, {0, 0, 0, 0});
  a.Border = {1, 1, 1, 1};
  a.BorderColor = kInk;
  a.Dashed = true;
  Op& b = AddFill(s, {68, 6, 54, 38}, {255, 255, 255, 255}, {8, 8, 8, 8});
  b.Border = {2, 2, 2, 2};
  b.BorderColor = kBlue;
  b.Dashed = true;
  Op& c = AddFill(s, {6, 52, 114, 38}, {250, 235, 235, 255}, {18, 18, 18, 18});
  c.Continuous = true;
  // Alternating widths of 3 and 1 make the dashes change thickness as they pass the continuous
  // corners.
  c.Border = {3, 1, 3, 1};
  c.BorderColor = kRed;
  c.Dashed = true;
  return s;
}

Scene gradientsSRGB() {
  Scene s = NewScene(kW, kH, kPaper);
  Op& lin = AddFill(s, {4, 4, 58, 26}, kRed, {6, 6, 6, 6});
  lin.Paint = PaintKind::kLinear;
  lin.Color2 = kBlue;
  lin.Gradient = {4, 4, 62, 30};
  Op& stripes = AddFill(s, {66, 4, 58, 26}, kAmber, {6, 6, 6, 6});
  stripes.Paint = PaintKind::kStripes;
  stripes.Color2 = kInk;
  // The first two values form a unit vector along the diagonal, since 0.7071 squared twice adds up
  // to 1.
  stripes.Gradient = {0.70710677f, 0.70710677f, 4, 9};
  // The linear, conic and radial gradients below all use this one range, so they differ in
  // geometry and not in colour.
  int32_t first = addStops(s, {{kRed, 0}, {kAmber, 0.3f}, {kGreen, 0.6f}, {kBlue, 1}});
  Op& stops = AddFill(s, {4, 34, 120, 14}, {});
  stops.Paint = PaintKind::kLinearStops;
  stops.Stops = {first, first + 4};
  stops.Gradient = {4, 0, 124, 0};
  Op& conic = AddFill(s, {4, 52, 40, 40}, {}, {20, 20, 20, 20});
  conic.Paint = PaintKind::kConicStops;
  conic.Stops = {first, first + 4};
  // The centre (24, 72) is the middle of the rectangle: 4 + 20 and 52 + 20.
  conic.Gradient = {24, 72, 0.5f, 0};
  Op& radial = AddFill(s, {48, 52, 40, 40}, {});
  radial.Paint = PaintKind::kRadialStops;
  radial.Stops = {first, first + 4};
  radial.Gradient = {68, 72, 26, 0};
  int32_t fade = addStops(s, {{{0, 0, 0, 255}, 0}, {{0, 0, 0, 0}, 1}});
  Op& faded = AddFill(s, {92, 52, 32, 40}, {}, {4, 4, 4, 4});
  faded.Paint = PaintKind::kLinearStops;
  faded.Stops = {fade, fade + 2};
  faded.Gradient = {0, 52, 0, 92};
  // The op's opacity comes on top of stops that already fade to transparent, so the two have to
  // combine.
  faded.Opacity = 0.75f;
  return s;
}

Scene gradientsOklab() {
  Scene s = NewScene(kW, kH, {255, 255, 255, 255});
  Op& lin = AddFill(s, {4, 4, 120, 18}, kRed);
  lin.Paint = PaintKind::kLinearOklab;
  lin.Color2 = kBlue;
  lin.Gradient = {4, 0, 124, 0};
  // Opaque to transparent keeps its hue.
  Op& fade = AddFill(s, {4, 26, 120, 18}, kRed);
  fade.Paint = PaintKind::kLinearOklab;
  fade.Color2 = {0, 0, 255, 0};
  fade.Gradient = {4, 0, 124, 0};
  int32_t first = addStops(s, {{kRed, 0}, {kGreen, 0.5f}, {kBlue, 1}});
  Op& stops = AddFill(s, {4, 48, 120, 10}, {});
  stops.Paint = PaintKind::kLinearStopsOklab;
  stops.Stops = {first, first + 3};
  stops.Gradient = {4, 0, 124, 0};
  Op& conic = AddFill(s, {4, 60, 34, 34}, {}, {17, 17, 17, 17});
  conic.Paint = PaintKind::kConicStopsOklab;
  conic.Stops = {first, first + 3};
  conic.Gradient = {21, 77, 0, 0};
  Op& radial = AddFill(s, {44, 60, 34, 34}, {}, {8, 8, 8, 8});
  radial.Paint = PaintKind::kRadialStopsOklab;
  radial.Stops = {first, first + 3};
  radial.Gradient = {61, 77, 20, 0};
  // An invalid stop range paints nothing, but its border is drawn.
  Op& invalid = AddFill(s, {84, 60, 40, 34}, {}, {6, 6, 6, 6});
  invalid.Paint = PaintKind::kRadialStopsOklab;
  // The scene holds three stops, so the range begins at a real one, index 2, but its end of 101
  // lies far past the list. The start alone would not reveal that the range is invalid.
  invalid.Stops = {first + 2, first + 99};
  invalid.Border = {2, 2, 2, 2};
  invalid.BorderColor = kInk;
  return s;
}

Scene holes() {
  // The background is fully transparent, so what a hole removes shows in the image's alpha and not
  // merely as a change of colour.
  Scene s = NewScene(kW, kH, {0, 0, 0, 0});
  AddFill(s, {4, 4, 120, 88}, kBlue, {10, 10, 10, 10});
  // Holes are built as fills for their rectangle and radii, and turned into holes by changing the
  // kind.
  Op& h1 = AddFill(s, {14, 14, 40, 30}, {}, {8, 8, 8, 8});
  h1.Kind = OpKind::kHole;
  Op& h2 = AddFill(s, {64.5f, 14.5f, 50, 30}, {});
  h2.Kind = OpKind::kHole;
  h2.Opacity = 0.5f;
  Op& h3 = AddFill(s, {14, 52, 100, 30}, {}, {15, 15, 15, 15});
  h3.Kind = OpKind::kHole;
  h3.Continuous = true;
  // Drawn after the hole it lies in, so it must stay visible: a hole takes away only what came
  // before it.
  AddFill(s, {40, 60, 48, 14}, {255, 255, 255, 200}, {7, 7, 7, 7});
  return s;
}

Scene maskGlyphs() {
  Scene s = NewScene(kW, kH, kPaper);
  GlyphAtlases a = NewGlyphAtlases();
  AddText(s, a, 4, 4, "the quick brown fox", kInk);
  // Fractional positions in both directions exercise glyph placement between whole pixels.
  AddText(s, a, 4.5f, 18.4f, "jumps over", kRed);
  AddText(s, a, 4, 32, "lazy dogs", {40, 110, 220, 160});
  // A run painted with a gradient, with its op's opacity.
  Op& g = AddText(s, a, 4, 46, "gradient text", {});
  g.Paint = PaintKind::kLinear;
  g.Color = kRed;
  g.Color2 = kBlue;
  g.Gradient = {4, 0, 94, 0};
  g.Opacity = 0.8f;
  // Light text on dark, with contrast and gamma correction and a thin run.
  AddFill(s, {0, 60, kW, 36}, kInk);
  // These settings belong to the scene and not to a run, so their place between two AddText calls
  // does not limit them to the text that follows.
  s.Text.Contrast = 0.5f;
  s.Text.GammaRatios = {0.1f, -0.2f, 0.15f, 0.05f};
  AddText(s, a, 4, 64, "white on ink", {255, 255, 255, 255});
  // The count is taken before the run is added, so that the loop below marks only the new glyphs
  // as thin and leaves the earlier runs alone.
  int32_t thinFirst = static_cast<int32_t>(s.Glyphs.size());
  AddText(s, a, 4, 80, "thin", {255, 255, 255, 255});
  for (size_t i = static_cast<size_t>(thinFirst); i < s.Glyphs.size(); i++) s.Glyphs[i].Thin = true;
  return s;
}

Scene colorGlyphs() {
  Scene s = NewScene(kW, kH, kPaper);
  GlyphAtlases a = NewGlyphAtlases();
  // The glyphs are appended by hand here and not through AddText, so the scene must be given its
  // atlases directly.
  s.MaskAtlas = a.mask;
  s.ColorAtlas = a.color;
  // This reference stays usable through the two loops because they add glyphs, not ops. End has to
  // be set before AddFill appends the next op.
  Op& run = s.Ops.emplace_back();
  run.Kind = OpKind::kGlyphs;
  run.Start = 0;
  for (int i = 0; i < 6; i++) {
    scene::Glyph& g = s.Glyphs.emplace_back();
    g.X = 6 + static_cast<float>(i) * 18;
    g.Y = 6;
    g.U = static_cast<uint16_t>(a.emojiAt.X);
    g.V = static_cast<uint16_t>(a.emojiAt.Y);
    g.UW = g.VH = 12;
    g.Colored = true;
    // Alpha falls in steps of 40 from 255 to 55 for the sixth glyph, so the subtraction stays
    // within a byte.
    g.Color = {255, 255, 255, static_cast<uint8_t>(255 - i * 40)};  // fades, never tints
  }
  for (int i = 0; i < 10; i++) {
    scene::Glyph& g = s.Glyphs.emplace_back();
    g.X = 6 + static_cast<float>(i) * 9;
    g.Y = 30;
    g.U = static_cast<uint16_t>(a.subpixelAt.X);
    g.V = static_cast<uint16_t>(a.subpixelAt.Y);
    g.UW = GlyphAtlases::kGlyphW;
    g.VH = GlyphAtlases::kGlyphH;
    g.Subpixel = true;
    g.Color = i < 5 ? kInk : kRed;
  }
  run.End = static_cast<int32_t>(s.Glyphs.size());
  // The dark ground must be added before the light run, since ops are drawn in order. The same
  // subpixel glyph is thus seen dark on light and light on dark.
  AddFill(s, {0, 50, kW, 46}, kInk);
  Op& light = s.Ops.emplace_back();
  light.Kind = OpKind::kGlyphs;
  light.Start = static_cast<int32_t>(s.Glyphs.size());
  for (int i = 0; i < 10; i++) {
    scene::Glyph& g = s.Glyphs.emplace_back();
    g.X = 6 + static_cast<float>(i) * 9;
    g.Y = 60;
    g.U = static_cast<uint16_t>(a.subpixelAt.X);
    g.V = static_cast<uint16_t>(a.subpixelAt.Y);
    g.UW = GlyphAtlases::kGlyphW;
    g.VH = GlyphAtlases::kGlyphH;
    g.Subpixel = true;
    g.Color = {255, 255, 255, 255};
  }
  light.End = static_cast<int32_t>(s.Glyphs.size());
  s.Text.SubpixelContrast = 0.3f;
  return s;
}

Scene images() {
  Scene s = NewScene(kW, kH, kPaper);
  auto pic = TestPicture();
  // The picture is 16 x 12, so this enlarges it evenly by 3.5; the 36 x 27 copies below enlarge it
  // by 2.25. Several ops share the one image.
  addImage(s, {4, 4, 56, 42}, pic, {0, 0, 16, 12});
  Op& round = addImage(s, {66, 4, 56, 42}, pic, {0, 0, 16, 12});
  round.Radii = {12, 12, 12, 12};
  round.Continuous = true;
  Op& grey = addImage(s, {4, 50, 36, 27}, pic, {0, 0, 16, 12});
  grey.Grayscale = true;
  Op& tint = addImage(s, {44, 50, 36, 27}, pic, {0, 0, 16, 12});
  tint.Color = {255, 255, 255, 128};
  // Flipped horizontally, and a source reaching past the picture's edge.
  addImage(s, {84.5f, 50.25f, 36, 27}, pic, {16, 0, -16, 12});
  // The source spans x 10 to 20 and y 6 to 14 of a 16 x 12 picture, so its last four columns and
  // two rows lie outside.
  Op& part = addImage(s, {4, 80, 60, 14}, pic, {10, 6, 10, 8});
  part.Opacity = 0.7f;
  // An image whose pixels were dropped and are restored.
  auto dropped = scene::NewImageRGBA(pic->W, pic->H, {});
  std::vector<uint8_t> pixels = pic->Pix;
  dropped->Pix.clear();
  // The lambda holds its own copy of the pixels and returns a fresh copy on each call, so it
  // depends neither on pic nor on being called only once.
  dropped->Restore = [pixels] { return pixels; };
  addImage(s, {70, 80, 24, 14}, dropped, {0, 0, 16, 12});
  // An image without pixels or Restore draws nothing.
  auto empty = scene::NewImageRGBA(4, 4, {});
  empty->Pix.clear();
  addImage(s, {100, 80, 20, 14}, empty, {0, 0, 4, 4});
  return s;
}

Scene pixelArt() {
  Scene s = NewScene(kW, kH, kPaper);
  auto art = PixelArtPicture();
  // Scale 2 at a whole position makes every texel exactly 2 x 2 pixels. The next op uses scale 1.5
  // at a fractional position, where texels cannot all be equally wide.
  Op& x2 = addImage(s, {4, 4, 16, 16}, art, {0, 0, 8, 8});
  x2.Pixelated = true;
  Op& x15 = addImage(s, {24.3f, 4.6f, 12, 12}, art, {0, 0, 8, 8});
  x15.Pixelated = true;
  Op& x4 = addImage(s, {40, 4, 32, 32}, art, {0, 0, 8, 8});
  x4.Pixelated = true;
  // The same picture at the same size without Pixelated, as a contrast to the one before.
  Op& smooth = addImage(s, {76, 4, 32, 32}, art, {0, 0, 8, 8});
  (void)smooth;
  // Rotated pixel art keeps hard texel edges.
  Op& rot = addImage(s, {-20, -20, 40, 40}, art, {0, 0, 8, 8});
  rot.Pixelated = true;
  rot.Transform = scene::Translation(40, 66).Mul(scene::Rotation(30));
  Op& rot2 = addImage(s, {-16, -16, 32, 32}, art, {0, 0, 8, 8});
  rot2.Transform = scene::Translation(96, 66).Mul(scene::Rotation(-20));
  return s;
}

Scene shadows() {
  Scene s = NewScene(kW, kH, kPaper);
  addShadow(s, {10, 10, 40, 28}, 8, {0, 0, 0, 90}, {6, 6, 6, 6});
  AddFill(s, {10, 10, 40, 28}, {255, 255, 255, 255}, {6, 6, 6, 6});
  // A drop shadow with its casting box cut out (a translucent card).
  Op& cast = addShadow(s, {70, 12, 44, 26}, 6, {20, 40, 120, 140}, {8, 8, 8, 8});
  cast.Cast = {70, 10, 44, 26};
  cast.CastRadii = {8, 8, 8, 8};
  AddFill(s, {70, 10, 44, 26}, {255, 255, 255, 60}, {8, 8, 8, 8});
  // Continuous corners; a sharp shadow (blur below 1) is a plain fill.
  Op& cont = addShadow(s, {10, 54, 40, 30}, 10, {120, 0, 0, 110}, {12, 12, 12, 12});
  cont.Continuous = true;
  addShadow(s, {58, 54, 16, 16}, 0.5f, {0, 0, 0, 255}, {3, 3, 3, 3});
  // Inner shadows: blurred with a hole, and sharp without one.
  Op& inner = addShadow(s, {84, 52, 34, 34}, 6, {0, 0, 0, 150}, {8, 8, 8, 8});
  inner.Inset = true;
  inner.Cast = {80, 48, 40, 40};
  inner.CastRadii = {10, 10, 10, 10};
  // The empty rectangle leaves no hole to cut, so Cast alone gives the shape.
  Op& plain = addShadow(s, {0, 0, 0, 0}, 4, {200, 120, 0, 200});
  plain.Inset = true;
  plain.Cast = {58, 74, 16, 16};
  return s;
}

Scene blurredImages() {
  Scene s = NewScene(kW, kH, kPaper);
  auto pic = TestPicture();
  Op& a = addImage(s, {4, 4, 56, 42}, pic, {0, 0, 16, 12});
  a.Blur = 1.5f;
  Op& b = addImage(s, {66, 4, 56, 42}, pic, {0, 0, 16, 12});
  b.Blur = 6;
  b.Radii = {10, 10, 10, 10};
  // A large blur downsamples first.
  auto big = scene::NewImageRGBA(64, 48, {});
  for (int y = 0; y < 48; y++) {
    for (int x = 0; x < 64; x++) {
      uint8_t* p = &big->Pix[static_cast<size_t>((y * 64 + x) * 4)];
      // Squares of 8 x 8 pixels alternate in red, a hard pattern for the blur to smooth. The other
      // channels ramp up to 63 * 4 = 252 and 47 * 5 = 235, so neither overflows its byte.
      bool on = ((x / 8) + (y / 8)) % 2 == 0;
      p[0] = on ? 230 : 20;
      p[1] = static_cast<uint8_t>(x * 4);
      p[2] = static_cast<uint8_t>(y * 5);
      p[3] = 255;
    }
  }
  Op& c = addImage(s, {4, 50, 120, 42}, big, {0, 0, 64, 48});
  c.Blur = 18;
  return s;
}

Scene clipMasks() {
  Scene s = NewScene(kW, kH, kPaper);
  // A rounded clip and, inside it, a continuous one.
  pushClip(s, {4, 4, 58, 42}, {14, 14, 14, 14});
  busyBackground(s);
  popClip(s);
  pushClip(s, {66, 4, 58, 42}, {14, 14, 14, 14}, /*continuous=*/true);
  busyBackground(s);
  pushClip(s, {80.5f, 12.5f, 30, 26}, {6, 6, 6, 6});
  // The fill spans the whole canvas, so its visible outline comes only from the two nested clips.
  AddFill(s, {0, 0, kW, kH}, {255, 255, 255, 180});
  popClip(s);
  popClip(s);
  // A clip whose gradient paint fades what it holds.
  Op& fade = pushClip(s, {4, 50, 58, 42});
  fade.Paint = PaintKind::kLinear;
  fade.Color = {0, 0, 0, 255};
  fade.Color2 = {0, 0, 0, 0};
  // The fade runs across the clip from x = 4 to 4 + 58 = 62. Only the paint's alpha matters to a
  // clip, so its black does not darken the stripes.
  fade.Gradient = {4, 0, 62, 0};
  busyBackground(s);
  popClip(s);
  // A clip masked by an image's alpha.
  Op& masked = pushClip(s, {66, 50, 58, 42}, {6, 6, 6, 6});
  // The picture's transparent corner cuts away the clip's upper left, in addition to the rounding.
  masked.Image = TestPicture();
  masked.Src = {0, 0, 16, 12};
  busyBackground(s);
  popClip(s);
  return s;
}

Scene transformed() {
  Scene s = NewScene(kW, kH, kPaper);
  GlyphAtlases a = NewGlyphAtlases();
  // References to ops last only until the next op is added.
  const scene::Affine cardAt = scene::Translation(30, 24).Mul(scene::Rotation(20));
  const scene::Affine shadowAt = scene::Translation(30, 70).Mul(scene::Rotation(-15));
  // Local rectangles here are centred on the origin, so each rotation turns a shape about its
  // middle and the translation then places it.
  Op& card = AddFill(s, {-20, -12, 40, 24}, kBlue, {6, 6, 6, 6});
  card.Transform = cardAt;
  card.Border = {2, 2, 2, 2};
  card.BorderColor = kInk;
  Op& dashed = AddFill(s, {-16, -16, 32, 32}, {255, 255, 255, 255}, {4, 4, 4, 4});
  dashed.Transform = scene::Translation(92, 26).Mul(scene::Rotation(45));
  dashed.Border = {1.5f, 1.5f, 1.5f, 1.5f};
  dashed.BorderColor = kRed;
  dashed.Dashed = true;
  Op& shadow = addShadow(s, {-18, -12, 36, 24}, 6, {0, 0, 0, 120}, {5, 5, 5, 5});
  shadow.Transform = shadowAt;
  Op& top = AddFill(s, {-18, -12, 36, 24}, kAmber, {5, 5, 5, 5});
  top.Transform = shadowAt;
  top.Paint = PaintKind::kLinear;
  top.Color2 = kRed;
  top.Gradient = {-18, 0, 18, 0};
  Op& text = AddText(s, a, -24, -6, "rotated", kInk);
  text.Transform = scene::Translation(88, 70).Mul(scene::Rotation(-12));
  // A perspective plane: nothing behind the viewer.
  Op& persp = AddFill(s, {60, 84, 64, 10}, kGreen);
  // An identity matrix but for the 0.004, which alone makes the transform a projection.
  persp.Transform = {1, 0, 0, 1, 0, 0, 0.004f, 0, true};
  Op& hole = AddFill(s, {-4, -4, 8, 8}, {});
  hole.Kind = OpKind::kHole;
  // With the card's transform, the hole's 8 x 8 square lands in the middle of the card and turns
  // with it.
  hole.Transform = cardAt;
  return s;
}

Scene transformedClip() {
  Scene s = NewScene(kW, kH, kPaper);
  const scene::Affine tilt = scene::Translation(64, 48).Mul(scene::Rotation(-25));
  Op& clip = pushClip(s, {-36, -26, 72, 52}, {12, 12, 12, 12});
  // Only the clip tilts. The stripes drawn into it keep their own untransformed coordinates and so
  // stay upright.
  clip.Transform = tilt;
  busyBackground(s);
  Op& inner = addShadow(s, {-30, -20, 60, 40}, 8, {0, 0, 0, 160}, {8, 8, 8, 8});
  // The shadow's hole is inset by 6 pixels on every side of Cast, which equals the clip's
  // rectangle. Sharing the tilt keeps the shading along the clip's edges.
  inner.Inset = true;
  inner.Cast = {-36, -26, 72, 52};
  inner.CastRadii = {12, 12, 12, 12};
  inner.Transform = tilt;
  popClip(s);
  // A clip that cannot be inverted hides what it holds.
  Op& flat = pushClip(s, {0, 0, 20, 20});
  // Scaling x by 0 flattens the clip to a line, so no point can be mapped back. If the clip were
  // ignored instead, the red fill would flood the whole canvas.
  flat.Transform = scene::Scaling(0, 1);
  AddFill(s, {0, 0, kW, kH}, kRed);
  popClip(s);
  return s;
}

Scene backdropBlur() {
  Scene s = NewScene(kW, kH, kPaper);
  busyBackground(s);
  GlyphAtlases a = NewGlyphAtlases();
  AddText(s, a, 20, 20, "behind the glass", {255, 255, 255, 255});
  // The 6 given to GlassEffect only picks the effect's name; the blur itself is the last argument,
  // stored on the effect op. The stripes and text must come first, as they are what the glass
  // shows.
  Op& glass = addEffectOp(s, {16, 14, 96, 44}, GlassEffect(6), 6);
  glass.Radii = {12, 12, 12, 12};
  glass.Continuous = true;
  AddText(s, a, 24, 30, "over it", kInk);
  // A second, unblurred backdrop read on a transformed effect.
  Op& tilted = addEffectOp(s, {-20, -10, 40, 20}, GlassEffect(0), 0);
  tilted.Transform = scene::Translation(96, 76).Mul(scene::Rotation(10));
  return s;
}

Scene effects() {
  Scene s = NewScene(kW, kH, kPaper);
  Op& ramp = addEffectOp(s, {6, 6, 56, 40}, RampEffect(), 0);
  ramp.Radii = {10, 10, 10, 10};
  Op& faded = addEffectOp(s, {66, 6, 56, 40}, RampEffect(), 0);
  faded.Opacity = 0.5f;
  // An effect through glyph masks: the ramp on text.
  GlyphAtlases a = NewGlyphAtlases();
  s.MaskAtlas = a.mask;
  s.ColorAtlas = a.color;
  int32_t first = static_cast<int32_t>(s.Glyphs.size());
  const char* text = "effect text";
  for (int i = 0; text[i] != 0; i++) {
    // A space adds no glyph, but i still advances, so the gap between the words remains.
    if (text[i] == ' ') continue;
    scene::Glyph& g = s.Glyphs.emplace_back();
    g.X = 8 + static_cast<float>(i) * 9;
    g.Y = 56;
    // Letters index the atlas from 'a', so 'e' takes entry 4. The text may hold only lower-case
    // letters and spaces.
    const scene::IPoint& at = a.maskAt[static_cast<size_t>(text[i] - 'a')];
    g.U = static_cast<uint16_t>(at.X);
    g.V = static_cast<uint16_t>(at.Y);
    g.UW = GlyphAtlases::kGlyphW;
    g.VH = GlyphAtlases::kGlyphH;
  }
  int32_t end = static_cast<int32_t>(s.Glyphs.size());
  Op& masked = addEffectOp(s, {8, 56, 100, 12}, RampEffect(), 0);
  // No glyph op draws these glyphs; they serve only as the effect's mask. The range is set on the
  // entry addEffectOp has just appended, and the tilted effect below uses the same glyphs again.
  s.Effects.back().Glyphs = {first, end};
  s.Effects.back().Origin = {8, 56};
  (void)masked;
  Op& tilt = addEffectOp(s, {8, 56, 100, 12}, RampEffect(), 0);
  s.Effects.back().Glyphs = {first, end};
  s.Effects.back().Origin = {8, 56};
  tilt.Transform = scene::Translation(0, 18).Mul(scene::Rotation(3));
  return s;
}

// A frosted-glass program: the blurred backdrop lightened toward white.
class glassPixels : public scene::EffectPixels {
 public:
  void Begin(const scene::EffectOp&, const scene::Rect&, const scene::Radii&) override {}
  std::array<float, 4> Color(float x, float y, const scene::BackdropImage* b) const override {
    // Without a backdrop there is nothing to lighten, so the pixel stays fully transparent.
    if (b == nullptr) return {0, 0, 0, 0};
    std::array<float, 3> c = b->Sample(x, y);
    // Black becomes 0.4 and white stays 1, so channels from 0 to 1 remain in that range. The
    // result is opaque and replaces what lies beneath.
    return {c[0] * 0.6f + 0.4f, c[1] * 0.6f + 0.4f, c[2] * 0.6f + 0.4f, 1};
  }
};

// A colour ramp across the effect's rectangle.
class rampPixels : public scene::EffectPixels {
 public:
  // Color divides by this rectangle's size, so Begin must run first and the rectangle must not be
  // empty.
  void Begin(const scene::EffectOp&, const scene::Rect& r, const scene::Radii&) override { r_ = r; }
  std::array<float, 4> Color(float x, float y, const scene::BackdropImage*) const override {
    // Clamping holds the end colours for points outside the rectangle. At its middle t and u are
    // both 0.5, giving (0.5, 0.55, 0.5, 1).
    float t = std::clamp((x - r_.X) / r_.W, 0.0f, 1.0f);
    float u = std::clamp((y - r_.Y) / r_.H, 0.0f, 1.0f);
    return {t, 0.3f + 0.5f * u, 1 - t, 1};
  }

 private:
  scene::Rect r_;
};

}  // namespace

std::shared_ptr<scene::Image> TestPicture() {
  std::vector<uint8_t> pix(16 * 12 * 4);
  for (int y = 0; y < 12; y++) {
    for (int x = 0; x < 16; x++) {
      uint8_t* p = &pix[static_cast<size_t>((y * 16 + x) * 4)];
      // The 15 pixels with x + y below 5 are transparent. The factor a / 255 below is then 0 or 1,
      // so their colours become 0 too, as premultiplied pixels require.
      uint8_t a = (x + y < 5) ? 0 : 255;  // a transparent corner
      p[0] = static_cast<uint8_t>(x * 16 * a / 255);
      p[1] = static_cast<uint8_t>(y * 21 * a / 255);
      p[2] = static_cast<uint8_t>(((x / 4 + y / 4) % 2 ? 200 : 60) * a / 255);
      p[3] = a;
    }
  }
  return scene::NewImageRGBA(16, 12, std::move(pix));
}

std::shared_ptr<scene::Image> PixelArtPicture() {
  static const char* rows[] = {"..rrrr..", ".rrrrrr.", "rrwwrwwr", "rrbwrbwr",
                               "rrrrrrrr", "rrrrrrrr", "rr.rr.rr", "r..r..r."};
  // The vector starts out zeroed, so a '.' in the rows needs no case of its own and stays
  // transparent.
  std::vector<uint8_t> pix(8 * 8 * 4);
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 8; x++) {
      uint8_t* p = &pix[static_cast<size_t>((y * 8 + x) * 4)];
      switch (rows[y][x]) {
        case 'r':
          p[0] = 230, p[1] = 50, p[2] = 60, p[3] = 255;
          break;
        case 'w':
          p[0] = p[1] = p[2] = p[3] = 255;
          break;
        case 'b':
          p[0] = 20, p[1] = 30, p[2] = 120, p[3] = 255;
          break;
        default:
          break;
      }
    }
  }
  return scene::NewImageRGBA(8, 8, std::move(pix));
}

std::shared_ptr<scene::Effect> GlassEffect(float blur) {
  auto e = std::make_shared<scene::Effect>();
  e->Name = blur > 0 ? "glass" : "clear glass";
  e->Backdrop = true;
  // Pixels is a factory: each call makes a new program, so whatever one stores in Begin is not
  // shared with another.
  e->Pixels = [] { return std::make_unique<glassPixels>(); };
  return e;
}

// Backdrop is not set here, because the ramp's colour depends on position alone.
std::shared_ptr<scene::Effect> RampEffect() {
  auto e = std::make_shared<scene::Effect>();
  e->Name = "ramp";
  e->Pixels = [] { return std::make_unique<rampPixels>(); };
  return e;
}

const std::vector<CorpusScene>& Corpus() {
  // Built once, on the first call, and shared by reference afterwards. Entries hold functions and
  // not finished scenes, so a scene is made only when its function is called.
  static const std::vector<CorpusScene> corpus = {
      {"rounded_rects", roundedRects},
      {"continuous_rects", continuousRects},
      {"borders", borders},
      {"dashed_borders", dashedBorders},
      {"gradients_srgb", gradientsSRGB},
      {"gradients_oklab", gradientsOklab},
      {"holes", holes},
      {"mask_glyphs", maskGlyphs},
      {"color_glyphs", colorGlyphs},
      {"images", images},
      {"pixel_art", pixelArt},
      {"shadows", shadows},
      {"blurred_images", blurredImages},
      {"clip_masks", clipMasks},
      {"transformed", transformed},
      {"transformed_clip", transformedClip},
      {"backdrop_blur", backdropBlur},
      {"effects", effects},
  };
  return corpus;
}

}  // namespace orvo::raster::testing
