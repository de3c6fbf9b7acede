#include "orvo/internal/scene/effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "orvo/internal/scene/image.h"
#include "orvo/internal/scene/scene.h"

namespace orvo::scene {
namespace {

TEST(Backdrop, DownsamplingSigmaAndArea) {
  struct Case {
    float blur;
    int down;
    int radius;
  };
  const Case cases[] = {
      {0, 1, 0}, {-5, 1, 0}, {NAN, 1, 0}, {1, 1, 3},    {3.9f, 1, 12},
      {4, 2, 6}, {8, 4, 6},  {16, 8, 6},  {100, 8, 38},
  };
  for (const Case& c : cases) {
    Backdrop b = BackdropOf(1000, 1000, {500, 500, 20, 20}, c.blur);
    EXPECT_EQ(b.Down, c.down) << c.blur;
    EXPECT_EQ(b.Radius, c.radius) << c.blur;
    int reach = c.down * (c.radius + 1);
    EXPECT_EQ(b.Area, (IRect{{500 - reach, 500 - reach}, {520 + reach, 520 + reach}})) << c.blur;
  }
  // A blur past any frame's size, up to an infinite one, reaches as far as
  // the widest: 1,023 texels each way, the whole frame here.
  for (float blur : {1e30f, std::numeric_limits<float>::max(), INFINITY}) {
    Backdrop b = BackdropOf(1000, 1000, {500, 500, 20, 20}, blur);
    EXPECT_EQ(b.Down, 8) << blur;
    EXPECT_EQ(b.Radius, 1023) << blur;
    EXPECT_FLOAT_EQ(b.Sigma, 341) << blur;
    EXPECT_EQ(b.Area, (IRect{{0, 0}, {1000, 1000}})) << blur;
  }
  Backdrop none = BackdropOf(100, 100, {10, 10, 20, 20}, 0);
  EXPECT_EQ(none.Area, (IRect{{9, 9}, {31, 31}}));
  EXPECT_EQ(none.Sigma, 0);
  // What averaging d x d squares leaves of the blur, in texels.
  EXPECT_FLOAT_EQ(BackdropOf(100, 100, {}, 4).Sigma, std::sqrt(16.0f - 4.0f / 12) / 2);
}

TEST(Backdrop, AreaIsCutAtTheFrame) {
  Backdrop edge = BackdropOf(100, 50, {90.5f, -5, 20, 20}, 0);
  EXPECT_EQ(edge.Area, (IRect{{89, 0}, {100, 16}}));
  EXPECT_TRUE(BackdropOf(100, 50, {300, 300, 20, 20}, 2).Area.Empty());
  // A rect of negative size spans from its far edge grown inwards, normalised.
  EXPECT_EQ(BackdropOf(100, 100, {30, 30, -10, -10}, 0).Area, (IRect{{21, 21}, {29, 29}}));
}

TEST(Backdrop, TexelGeometry) {
  Backdrop b{IRect{{10, 20}, {31, 40}}, 4, 1, 2};
  EXPECT_EQ(b.Size(), (IPoint{6, 5}));
  EXPECT_EQ(b.ImageSrc({14, 28, 8, 4}), (Rect{1, 2, 2, 1}));
}

TEST(BackdropImage, SampleIsBilinearAndClampsToTheEdges) {
  BackdropImage img;
  img.Area = {{100, 100}, {104, 102}};
  img.Down = 2;
  img.W = 2;
  img.H = 1;
  // Texel 0 red, texel 1 blue, both opaque.
  img.Pix = {1, 0, 0, 1, 0, 0, 1, 1};
  auto near = [](std::array<float, 3> got, std::array<float, 3> want) {
    for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
  };
  near(img.Sample(101, 101), {1, 0, 0});  // texel 0's centre
  near(img.Sample(102, 101), {0.5f, 0, 0.5f});
  near(img.Sample(50, 0), {1, 0, 0});  // beyond the area: the edge texel
  near(img.Sample(500, 300), {0, 0, 1});
  // Local points go through the op's transform first.
  img.Transform = Translation(100, 100);
  near(img.Sample(3, 1), {0, 0, 1});
  EXPECT_EQ(BackdropImage{}.Sample(0, 0), (std::array<float, 3>{0, 0, 0}));
}

TEST(ShaderLayout, PackWritesLittleEndianLanesInsideTheBlock) {
  ShaderLayout layout{{0, 8, 14, 40}, 16};
  std::vector<uint8_t> buffer(64, 0xFF);
  const uint32_t words[] = {0x04030201, 0x08070605, 0x0C0B0A09, 0xFFFFFFFF};
  layout.Pack(&buffer, words);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 0, 0, 9, 10}));
  // Fewer words than lanes leave the rest zero.
  layout.Pack(&buffer, std::span<const uint32_t>(words, 1));
  EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(EffectOp, SameComparesParametersButNeverImages) {
  auto effect = std::make_shared<Effect>();
  EffectOp a;
  a.Effect = effect;
  a.Blur = 2;
  a.Uniforms = {1, 2, 3};
  a.Params[2] = {1, 2, 3, 4};
  EffectOp b = a;
  EXPECT_TRUE(a.Same(b));

  auto img = NewImageRGBA(1, 1, {});
  EffectOp withImage = a;
  withImage.Images[1] = img;
  EXPECT_FALSE(withImage.Same(a));
  EXPECT_FALSE(withImage.Same(withImage));
  EffectOp otherImage = a;
  otherImage.Images[1] = NewImageRGBA(1, 1, {});
  EXPECT_FALSE(withImage.Same(otherImage));

  struct Change {
    const char* name;
    void (*apply)(EffectOp&);
  };
  const Change changes[] = {
      {"effect", [](EffectOp& op) { op.Effect = std::make_shared<Effect>(); }},
      {"blur", [](EffectOp& op) { op.Blur = 3; }},
      {"params", [](EffectOp& op) { op.Params[4][3] = 1; }},
      {"uniform", [](EffectOp& op) { op.Uniforms[2] = 4; }},
      {"uniform count", [](EffectOp& op) { op.Uniforms.push_back(0); }},
      {"wide uniforms", [](EffectOp& op) { op.WideUniforms = {1}; }},
      {"masked",
       [](EffectOp& op) {
         op.Glyphs = {0, 2};
       }},
      {"origin",
       [](EffectOp& op) {
         op.Origin = {1, 0};
       }},
  };
  for (const Change& c : changes) {
    EffectOp changed = a;
    c.apply(changed);
    EXPECT_FALSE(a.Same(changed)) << c.name;
  }
  // Masked by ranges of equal length at other places in the glyph list.
  EffectOp m1 = a;
  m1.Glyphs = {0, 3};
  EffectOp m2 = a;
  m2.Glyphs = {5, 8};
  EXPECT_TRUE(m1.Same(m2));
  EXPECT_TRUE(m1.Masked());
  EXPECT_FALSE(a.Masked());
}

TEST(Effect, ImageAreaBlurWeightAndRoundRectDistance) {
  EXPECT_EQ(ImageArea(100, 100, {10.5f, 20.2f, 5, 5}), (IRect{{10, 20}, {16, 26}}));
  EXPECT_EQ(ImageArea(100, 100, {20, 20, -10, -5}), (IRect{{10, 15}, {20, 20}}));
  EXPECT_EQ(ImageArea(100, 100, {90, -10, 50, 20}), (IRect{{90, 0}, {100, 10}}));

  EXPECT_EQ(BlurWeight(3, 0), 1);
  EXPECT_EQ(BlurWeight(0, 2), 1);
  EXPECT_FLOAT_EQ(BlurWeight(2, 2), std::exp(-0.5f));

  Rect r{0, 0, 100, 50};
  Radii radii{10, 0, 0, 0};
  EXPECT_FLOAT_EQ(SDRoundRect({50, 25}, r, radii), -25);
  EXPECT_FLOAT_EQ(SDRoundRect({50, -3}, r, radii), 3);
  EXPECT_FLOAT_EQ(SDRoundRect({100, 0}, r, radii), 0);  // a square corner
  // The rounded top-left corner: the distance from its arc.
  EXPECT_NEAR(SDRoundRect({0, 0}, r, radii), 10 * std::sqrt(2.0f) - 10, 1e-5);
  // Continuous (negative) radii are measured by magnitude.
  EXPECT_FLOAT_EQ(SDRoundRect({0, 0}, r, {-10, 0, 0, 0}), SDRoundRect({0, 0}, r, radii));
}

}  // namespace
}  // namespace orvo::scene
