// The shader program's edge cases, on its model.

#include <gtest/gtest.h>

#include <cmath>

#include "orvo/internal/gpu/builder.h"
#include "orvo/internal/gpu/shader_model.h"
#include "orvo/internal/gpu/test_support.h"
#include "orvo/internal/raster/test_support.h"
#include "orvo/internal/scene/image.h"

namespace orvo::gpu {
namespace {

using raster::testing::AddFill;
using raster::testing::NewScene;
using scene::Op;
using scene::OpKind;

using testing::kWhite;
constexpr scene::Color kBlack{0, 0, 0, 255};

// Pixel (x, y) of a frame: premultiplied R, G, B, A bytes.
std::array<int, 4> pixelAt(const model::Frame& f, int x, int y) {
  // Rows lie one after another with 4 bytes a pixel and nothing is bounds-checked, so x and y must
  // lie inside the frame. In a 40-wide frame, pixel (5, 6) starts at byte (6 * 40 + 5) * 4 = 980.
  size_t k = (static_cast<size_t>(y) * static_cast<size_t>(f.w) + static_cast<size_t>(x)) * 4;
  return {f.rgba[k], f.rgba[k + 1], f.rgba[k + 2], f.rgba[k + 3]};
}

model::Frame drawModel(const scene::Scene& s) {
  Builder b;
  b.Classes = true;
  return model::Draw(b, s);
}

// The second box ends at x = 32.5 and y = 24.5. Pixel (32, 15) is half covered, so its alpha is
// 127.5, rounded to 128. Pixel (32, 24) is cut on both axes and gets 0.25 * 255 = 63.75, rounded
// to 64.
TEST(ShaderEdges, StraightEdgesCoverExactAreas) {
  scene::Scene s = NewScene(40, 40);
  AddFill(s, {5, 5, 0.5f, 4}, kWhite);
  AddFill(s, {10, 2, 22.5f, 22.5f}, kWhite).Radii = {8, 0, 0, 0};
  model::Frame f = drawModel(s);
  EXPECT_EQ(pixelAt(f, 5, 6)[3], 128) << "half of the pixel";
  EXPECT_EQ(pixelAt(f, 32, 15)[3], 128) << "a square corner's quadrant keeps exact edges";
  EXPECT_EQ(pixelAt(f, 32, 24)[3], 64);
  EXPECT_EQ(pixelAt(f, 10, 2)[3], 0) << "the rounded corner";
  EXPECT_EQ(pixelAt(f, 12, 12)[3], 255);
}

// A continuous corner of radius 10 takes 15.28665 of each side it touches, so two of them need a
// side of 30.5733. At that length the corner must equal the one on a side of 60; at 22 it must
// differ. The extra 0.01 keeps float rounding from landing just under the limit.
TEST(ShaderEdges, ContinuousCornersBlendTowardCirclesOnShortSides) {
  auto corner = [](float side) {
    scene::Scene s = NewScene(80, 80);
    Op& op = AddFill(s, {0, 0, side, side}, kWhite);
    op.Radii = {10, 10, 10, 10};
    op.Continuous = true;
    model::Frame f = drawModel(s);
    std::vector<int> alphas;
    // These 8 x 8 pixels lie within the top left radius, and at side 22 the next corner starts at
    // 12, so a difference comes from this corner's own shape.
    for (int y = 0; y < 8; y++) {
      for (int x = 0; x < 8; x++) alphas.push_back(pixelAt(f, x, y)[3]);
    }
    return alphas;
  };
  std::vector<int> full = corner(60);
  EXPECT_EQ(corner(2 * 10 * 1.528665f + 0.01f), full);
  EXPECT_NE(corner(22), full);
}

// Each of the 11 segments on the top side is 60 / 11, about 5.45 pixels long. An odd count puts a
// dash at both ends, which the checks at x = 1 and x = 58 confirm.
TEST(ShaderEdges, DashesFitAnOddCountOnEachSide) {
  scene::Scene s = NewScene(60, 40);
  Op& op = AddFill(s, {0, 0, 60, 40}, {});
  op.Border = {2, 2, 2, 2};
  op.BorderColor = kBlack;
  op.Dashed = true;
  model::Frame f = drawModel(s);
  int runs = 0;
  bool inDash = false;
  for (int x = 0; x < 60; x++) {
    bool dash = pixelAt(f, x, 0)[3] > 128;
    // A run is counted where a dash begins, so the pixels that follow in the same dash add
    // nothing.
    if (dash && !inDash) runs++;
    inDash = dash;
  }
  EXPECT_EQ(runs, 6) << "11 segments: 6 dashes and 5 gaps";
  EXPECT_GT(pixelAt(f, 1, 0)[3], 128);
  EXPECT_GT(pixelAt(f, 58, 0)[3], 128);
}

// The ops share the scene's one stop list, and Stops is a half-open range in it: {0, 1} is one
// stop, {1, 1} is empty and {1, 3} is the black to white pair. The single stop sits at 0.5 and is
// read at t = 0.125 and t = 0.925, so its colour must hold on both sides.
TEST(ShaderEdges, StopGradients) {
  scene::Scene s = NewScene(100, 100);
  s.Stops.push_back({{200, 20, 20, 255}, 0.5f});
  s.Stops.push_back({kBlack, 0});
  s.Stops.push_back({kWhite, 1});
  Op& single = AddFill(s, {0, 0, 20, 20}, {});
  single.Paint = scene::PaintKind::kLinearStops;
  single.Stops = {0, 1};
  single.Gradient = {0, 0, 20, 0};
  Op& none = AddFill(s, {20, 0, 20, 20}, {});
  none.Paint = scene::PaintKind::kLinearStops;
  none.Stops = {1, 1};
  none.Gradient = {20, 0, 40, 0};
  Op& conic = AddFill(s, {0, 20, 100, 80}, {});
  conic.Paint = scene::PaintKind::kConicStops;
  conic.Stops = {1, 3};
  conic.Gradient = {50, 60, 0, 0};
  model::Frame f = drawModel(s);
  EXPECT_EQ(pixelAt(f, 2, 10), (std::array<int, 4>{200, 20, 20, 255}));
  EXPECT_EQ(pixelAt(f, 18, 10), (std::array<int, 4>{200, 20, 20, 255}));
  EXPECT_EQ(pixelAt(f, 30, 10)[3], 0) << "no stops paint nothing";
  EXPECT_LE(pixelAt(f, 50, 30)[0], 2) << "t = 0 straight above the centre";
  // The pixel centre (90.5, 59.5) lies half a pixel above the centre's height, so t is about 0.248
  // and red about 63, inside the tolerance.
  EXPECT_NEAR(pixelAt(f, 90, 59)[0], 64, 2) << "t = 0.25 to its right";
}

// One gradient instance is shaded under three sets of constants. Without the fill path it falls
// back to its first colour, and with the shadow path alone it is covered yet adds no colour. With
// all paths on, t at x = 15 is 15.5 / 20 = 0.775, hence the blue above 0.5.
TEST(ShaderEdges, PipelinesDrawOnlyTheirPaths) {
  scene::Scene s = NewScene(20, 20);
  Op& grad = AddFill(s, {0, 0, 20, 20}, {255, 0, 0, 255});
  grad.Paint = scene::PaintKind::kLinear;
  grad.Color2 = {0, 0, 255, 255};
  grad.Gradient = {0, 0, 20, 0};
  Builder b;
  b.Build(s, testing::NoTexture);
  const Instance& inst = b.Instances[0];
  model::Bindings bind;
  bind.width = bind.height = 20;
  model::Fragment plain =
      model::Shade(inst, model::Constants::Of(ClassBit(Class::kPlain), true), bind, 15, 5);
  EXPECT_EQ(plain.color, (std::array<float, 4>{1, 0, 0, 1})) << "drawn as a plain fill";
  model::Fragment none =
      model::Shade(inst, model::Constants::Of(ClassBit(Class::kShadow), false), bind, 15, 5);
  EXPECT_TRUE(none.covered);
  EXPECT_EQ(none.color, (std::array<float, 4>{0, 0, 0, 0}));
  model::Fragment general = model::Shade(inst, model::Constants{}, bind, 15, 5);
  EXPECT_GT(general.color[2], 0.5f);
}

// The returned reference points into s.Ops, so a caller sets the remaining fields before it adds
// another op.
Op& shadowOp(scene::Scene& s, scene::Rect r, float blur) {
  Op& op = s.Ops.emplace_back();
  op.Kind = OpKind::kShadow;
  op.Rect = r;
  op.Blur = blur;
  op.Color = kBlack;
  return op;
}

TEST(ShaderEdges, Shadows) {
  scene::Scene s = NewScene(200, 60);
  shadowOp(s, {10.5f, 10, 20, 20}, 0);
  shadowOp(s, {50, 10, 20, 20}, 8);
  // With Cast equal to Rect the box cuts its own shadow away, so the shadow shows outside the box
  // alone: pixel 98 is just left of the edge at 100.
  Op& under = shadowOp(s, {100, 10, 30, 30}, 8);
  under.Cast = under.Rect;
  // For an inset shadow, Rect is the hole and Cast is the box to fill. The empty Rect leaves no
  // hole, so the middle of the box is fully dark.
  Op& inner = shadowOp(s, {}, 8);
  inner.Inset = true;
  inner.Cast = {150, 10, 30, 30};
  model::Frame f = drawModel(s);
  EXPECT_EQ(pixelAt(f, 10, 15)[3], 128) << "a hard shadow has exact area coverage";
  EXPECT_EQ(pixelAt(f, 20, 15)[3], 255);
  EXPECT_NEAR(pixelAt(f, 49, 20)[3], 0.5 * 255 * 0.95, 16) << "about half at a blurred edge";
  EXPECT_EQ(pixelAt(f, 115, 25)[3], 0) << "nothing under the casting box";
  EXPECT_GT(pixelAt(f, 98, 25)[3], 60);
  EXPECT_EQ(pixelAt(f, 165, 25)[3], 255) << "an inner shadow with no hole fills its box";
}

TEST(ShaderEdges, GlyphContrastDependsOnTheTextColour) {
  // The temporary vector lives until the end of this statement, which is enough because TextureOf
  // copies the bytes into floats.
  model::Texture mask = model::TextureOf(std::vector<uint8_t>{128}.data(), 1, 1, 1);
  model::Bindings bind;
  bind.maskAtlas = &mask;
  bind.width = bind.height = 4;
  Instance inst;
  inst.Rect = {0, 0, 1, 1};
  inst.UV = {0, 0, 1, 1};
  inst.Inner = {0.5f, 0.25f, 0, 0};
  inst.Params = {kKindGlyph, 0, 0, 1};
  inst.Transform0 = {1, 0, 0, 0};
  inst.Transform1 = {0, 1, 0, 3};
  float a = 128.0f / 255;
  // For black text k is contrast plus boost, 0.5 + 0.25, which lifts a from 0.502 to about 0.638.
  // For white the contrast drops out, and k = 0.25 gives about 0.557.
  auto expected = [&](float k) { return a * (k + 1) / (a * k + 1); };
  inst.Color = {0, 0, 0, 1};
  model::Fragment black = model::Shade(inst, model::Constants{}, bind, 0, 0);
  EXPECT_FLOAT_EQ(black.color[3], expected(0.75f)) << "contrast and boost";
  inst.Color = {1, 1, 1, 1};
  model::Fragment white = model::Shade(inst, model::Constants{}, bind, 0, 0);
  EXPECT_FLOAT_EQ(white.color[3], expected(0.25f)) << "the boost only";
}

// A 16 x 16 picture of distinct texels.
std::shared_ptr<scene::Image> texelPattern() {
  // Red holds the texel's index, so no two texels match; blue stays 0. Texel (3, 2) has index 35
  // and holds (35, 245, 0, 255). Full alpha makes straight and premultiplied bytes equal.
  std::vector<uint8_t> pix(16 * 16 * 4);
  for (int i = 0; i < 256; i++) {
    pix[static_cast<size_t>(i) * 4] = static_cast<uint8_t>(i);
    pix[static_cast<size_t>(i) * 4 + 1] = static_cast<uint8_t>((i * 7) % 256);
    pix[static_cast<size_t>(i) * 4 + 3] = 255;
  }
  return scene::NewImageRGBA(16, 16, std::move(pix));
}

TEST(ShaderEdges, PixelatedImagesKeepHardBlocksAtWholeScales) {
  auto img = texelPattern();
  // At 64 a texel is 4 pixels wide and no pixel straddles two of them. At 40 it is 2.5 wide, so
  // one column and one row in five straddle an edge: 1600 - 32 * 32 = 576 pixels, under the bound
  // of 800.
  for (int size : {64, 40}) {
    scene::Scene s = NewScene(64, 64);
    Op& op = s.Ops.emplace_back();
    op.Kind = OpKind::kImage;
    op.Rect = {0, 0, static_cast<float>(size), static_cast<float>(size)};
    op.Image = img;
    op.Src = {0, 0, 16, 16};
    op.Pixelated = true;
    model::Frame f = drawModel(s);
    int blended = 0;
    for (int y = 0; y < size; y++) {
      for (int x = 0; x < size; x++) {
        int tx = x * 16 / size;
        int ty = y * 16 / size;
        size_t t = (static_cast<size_t>(ty) * 16 + static_cast<size_t>(tx)) * 4;
        std::array<int, 4> p = pixelAt(f, x, y);
        if (p[0] != img->Pix[t] || p[1] != img->Pix[t + 1]) blended++;
      }
    }
    if (size == 64) {
      EXPECT_EQ(blended, 0);
    } else {
      EXPECT_GT(blended, 0);
      EXPECT_LT(blended, size * size / 2) << "only across block edges";
    }
  }
}

TEST(ShaderEdges, GrayscaleTakesLuminance) {
  scene::Scene s = NewScene(4, 4);
  Op& op = s.Ops.emplace_back();
  op.Kind = OpKind::kImage;
  op.Rect = {0, 0, 4, 4};
  op.Image = scene::NewImageRGBA(1, 1, {255, 0, 0, 255});
  op.Src = {0, 0, 1, 1};
  op.Grayscale = true;
  model::Frame f = drawModel(s);
  int grey = static_cast<int>(std::lround(0.2126 * 255));
  EXPECT_EQ(pixelAt(f, 2, 2), (std::array<int, 4>{grey, grey, grey, 255}));
}

// Target texel 1 averages source columns 2 and 3 over rows 0 and 1, of which only (2, 0) exists.
// Repeating reads that texel four times and keeps 200 / 255; clearing counts it once in four.
// Texel 0 keeps two of its four samples, so its alpha is 2 / 4.
TEST(ShaderEdges, DownRepeatsOrClearsAnOddLastColumn) {
  std::vector<uint8_t> pix = {0, 0, 0, 255, 0, 0, 0, 255, 200, 0, 0, 200};
  model::Texture src = model::TextureOf(pix.data(), 3, 1, 4);
  Pass pass;
  pass.Limit = {2, 0};
  pass.Down = 2;
  model::Texture repeat = model::Down(src, pass, 2, 1);
  EXPECT_FLOAT_EQ(repeat.read(1, 0)[0], 200.0f / 255);
  EXPECT_FLOAT_EQ(repeat.read(1, 0)[3], 200.0f / 255);
  pass.Mode = kPassClear;
  model::Texture clear = model::Down(src, pass, 2, 1);
  EXPECT_FLOAT_EQ(clear.read(1, 0)[0], 200.0f / 255 / 4);
  EXPECT_FLOAT_EQ(clear.read(0, 0)[3], 2.0f / 4);
}

}  // namespace
}  // namespace orvo::gpu
