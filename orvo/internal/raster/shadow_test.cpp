#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/raster/shadow_model.h"
#include "orvo/internal/raster/test_support.h"
#include "orvo/internal/scene/image.h"

namespace orvo::raster {
namespace {

using testing::At;
using testing::Draw;
using testing::NewScene;
using testing::Pixel;

scene::Op& addShadow(scene::Scene& s, scene::Rect r, float blur) {
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kShadow;
  op.Rect = r;
  op.Blur = blur;
  op.Color = {0, 0, 0, 255};
  return op;
}

using testing::SameBytes;

TEST(ShadowModel, ErrorFunctionUsesTheFourthPowerTerm) {
  EXPECT_EQ(detail::erfApprox(0), 0);
  // Within 1e-3 of erf everywhere, where a cubic last term errs by up to 0.009.
  for (float a = -4; a <= 4; a += 0.01f) {
    EXPECT_NEAR(detail::erfApprox(a), std::erf(a), 1e-3f) << a;
    EXPECT_EQ(detail::erfApprox(-a), -detail::erfApprox(a));
  }
  // The solid middle's least integral is the approximation at the margin.
  EXPECT_FLOAT_EQ(detail::erfApprox(detail::kSolidMargin), detail::kSolidIntegral);
}

TEST(ShadowModel, SamplesIntegrateTheGaussian) {
  // A tall box: the row in its middle sees the whole Gaussian.
  detail::shape s = detail::newShape({0, 0, 40, 200}, {});
  detail::blurredBox b = detail::newBlurredBox(s);
  detail::rowSamples r = detail::samplesAt(b, 0, 4);
  EXPECT_NEAR(r.sum, 1, 0.01f);
  EXPECT_FALSE(r.curved());
  // Far above the box nothing is left.
  EXPECT_FLOAT_EQ(detail::samplesAt(b, -100 - 13, 4).sum, 0);
}

// Columns worked out four at a time give the floats one column at a time
// gives, to the bit: rows across round and continuous corners, columns either
// side of the centre and far outside, boxes at fractional positions.
TEST(ShadowModel, FourColumnsAtOnceMatchOneAtATime) {
  const struct {
    scene::Rect r;
    float radius;
    bool continuous;
    float sigma;
  } boxes[] = {
      {{10.5f, 4.25f, 60, 20}, 8, false, 3},
      {{-7.75f, 0, 33, 64}, 24, true, 6},
      {{300, 200.5f, 900, 64}, 24, true, 6},
      {{0, 0, 2, 2}, 1, false, 0.6f},
  };
  for (const auto& box : boxes) {
    const scene::Radii radii = {box.radius, box.radius, box.radius, box.radius};
    detail::blurredBox b = detail::newBlurredBox(detail::opShape(box.r, radii, box.continuous));
    const float k = detail::kSqrtHalf / box.sigma;
    const int reach = static_cast<int>(std::ceil(3 * box.sigma)) + 2;
    for (int y = static_cast<int>(box.r.Y) - reach; y < box.r.Y + box.r.H + reach; y++) {
      detail::rowSamples rs = detail::samplesAt(b, static_cast<float>(y) + 0.5f - b.cy, box.sigma);
      for (int x = static_cast<int>(box.r.X) - reach; x < box.r.X + box.r.W + reach; x++) {
        float four[4];
        detail::horizontalFour(rs, x, b.cx, k, four);
        for (int i = 0; i < 4; i++) {
          const float one = detail::horizontal(rs, static_cast<float>(x + i) + 0.5f - b.cx, k);
          ASSERT_EQ(std::bit_cast<uint32_t>(four[i]), std::bit_cast<uint32_t>(one))
              << "box at " << box.r.X << " row " << y << " column " << x + i;
        }
      }
    }
  }
}

TEST(Shadow, SharpWithoutCastIsAFill) {
  for (float blur : {0.0f, 0.5f, 0.99f}) {
    scene::Scene a = NewScene(60, 60, {255, 255, 255, 255});
    scene::Op& sh = addShadow(a, {10.5f, 10.25f, 30, 20}, blur);
    sh.Radii = {6, 6, 6, 6};
    sh.Color = {10, 20, 200, 180};
    scene::Scene b = NewScene(60, 60, {255, 255, 255, 255});
    testing::AddFill(b, {10.5f, 10.25f, 30, 20}, {10, 20, 200, 180}, {6, 6, 6, 6});
    EXPECT_TRUE(SameBytes(Draw(a), Draw(b))) << blur;
  }
}

TEST(Shadow, SharpUnderItsOwnCastBoxShowsOnlyFractionalEdges) {
  scene::Scene s = NewScene(40, 40);
  scene::Op& whole = addShadow(s, {5, 5, 10, 10}, 0);
  whole.Cast = whole.Rect;
  Image img = Draw(s);
  for (int y = 0; y < 40; y++) {
    for (int x = 0; x < 40; x++) ASSERT_EQ(At(img, x, y), Pixel{}) << x << "," << y;
  }
  scene::Scene f = NewScene(40, 40);
  scene::Op& frac = addShadow(f, {5.5f, 5, 10, 10}, 0);
  frac.Cast = frac.Rect;
  Image fi = Draw(f);
  // Edge columns are half covered: 0.5 x (1 - 0.5) = 0.25 of the colour.
  EXPECT_EQ(At(fi, 5, 8).A, 64);
  EXPECT_EQ(At(fi, 15, 8).A, 64);
  EXPECT_EQ(At(fi, 10, 8).A, 0);
}

TEST(Shadow, ReachesThreeSigmaAndNoFarther) {
  scene::Scene s = NewScene(100, 100);
  addShadow(s, {40, 40, 20, 20}, 8);  // sigma 4: reach 12
  Image img = Draw(s);
  for (int y = 0; y < 100; y++) {
    for (int x = 0; x < 100; x++) {
      bool inside = x >= 28 && x < 72 && y >= 28 && y < 72;
      if (inside) continue;
      ASSERT_EQ(At(img, x, y).A, 0) << x << "," << y;
    }
  }
  EXPECT_GT(At(img, 31, 50).A, 0);
  EXPECT_GT(At(img, 50, 50).A, 240);
  EXPECT_LT(At(img, 40, 50).A, At(img, 50, 50).A);
  // Symmetric about the box's centre.
  for (int d = 0; d < 22; d++) {
    EXPECT_EQ(At(img, 28 + d, 50), At(img, 71 - d, 50)) << d;
    EXPECT_EQ(At(img, 50, 28 + d), At(img, 50, 71 - d)) << d;
  }
}

TEST(Shadow, DropShadowSkipsItsCastBox) {
  scene::Scene s = NewScene(100, 100);
  scene::Op& op = addShadow(s, {30, 30, 40, 40}, 6);
  op.Cast = {30, 30, 40, 40};
  Image img = Draw(s);
  EXPECT_EQ(At(img, 50, 50).A, 0);
  EXPECT_GT(At(img, 28, 50).A, 0);
}

// A drop shadow leaves to the opaque box drawn right after it the columns the
// box replaces whole; the pixels equal those of the same scene with an empty
// op between the two, which keeps the shadow from seeing the box. Boxes round,
// continuous, bordered, translucent, clipped by a rounded clip, at fractional
// positions, smaller and larger than the shadow, over several bands.
TEST(Shadow, UnderAnOpaqueBoxDrawsTheSamePixels) {
  const struct {
    scene::Rect box;
    float radius;
    bool continuous;
    float blur;
    float border;
    uint8_t alpha;
  } cases[] = {
      {{20.5f, 30.25f, 300, 64}, 24, true, 12, 0, 255}, {{40, 10, 120, 220}, 12, false, 20, 0, 255},
      {{33.75f, 80, 500, 96}, 28, true, 20, 1, 255},    {{60, 60, 200, 50}, 8, true, 6, 0, 200},
      {{-30, 100, 700, 40}, 0, false, 8, 2.5f, 255},
  };
  for (const auto& c : cases) {
    for (bool clipped : {false, true}) {
      scene::Scene plain = NewScene(640, 300, {246, 244, 239, 255});
      if (clipped) {
        scene::Op& clip = plain.Ops.emplace_back();
        clip.Kind = scene::OpKind::kPushClip;
        clip.Rect = {30, 20, 560, 250};
        clip.Radii = {40, 40, 40, 40};
      }
      scene::Op& shadow = addShadow(plain, {c.box.X, c.box.Y + 2, c.box.W, c.box.H}, c.blur);
      shadow.Radii = {c.radius, c.radius, c.radius, c.radius};
      shadow.Continuous = c.continuous;
      shadow.Color = {0, 0, 0, 60};
      scene::Op& box = testing::AddFill(plain, c.box, {255, 255, 255, c.alpha},
                                        {c.radius, c.radius, c.radius, c.radius});
      box.Continuous = c.continuous;
      box.Border = {c.border, c.border, c.border, c.border};
      box.BorderColor = {200, 196, 188, 255};
      if (clipped) plain.Ops.emplace_back().Kind = scene::OpKind::kPopClip;
      scene::Scene apart = plain;
      apart.Ops.insert(apart.Ops.begin() + (clipped ? 2 : 1), scene::Op{});
      apart.Ops[clipped ? 2 : 1].Kind = scene::OpKind::kFill;
      EXPECT_TRUE(SameBytes(Draw(plain), Draw(apart)))
          << "box at " << c.box.X << ", " << c.box.Y << (clipped ? " clipped" : "");
    }
  }
}

TEST(Shadow, InnerShadows) {
  // Without a hole the box is filled with the colour.
  scene::Scene s = NewScene(40, 40);
  scene::Op& op = addShadow(s, {}, 6);
  op.Inset = true;
  op.Cast = {5, 5, 20, 20};
  op.Color = {0, 0, 255, 255};
  Image img = Draw(s);
  EXPECT_EQ(At(img, 15, 15), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(At(img, 25, 15), Pixel{});
  // Sharp, with a hole: the box minus the hole, anti-aliased.
  scene::Scene h = NewScene(40, 40);
  scene::Op& ho = addShadow(h, {10.5f, 10, 10, 10}, 0);
  ho.Inset = true;
  ho.Cast = {5, 5, 20, 20};
  Image hi = Draw(h);
  EXPECT_EQ(At(hi, 6, 15).A, 255);
  EXPECT_EQ(At(hi, 10, 15).A, 128);
  EXPECT_EQ(At(hi, 15, 15).A, 0);
  // Blurred: darkest at the box's edge, fading toward the hole.
  scene::Scene b = NewScene(60, 60);
  scene::Op& bo = addShadow(b, {10, 10, 40, 40}, 6);
  bo.Inset = true;
  bo.Cast = {5, 5, 50, 50};
  Image bi = Draw(b);
  EXPECT_GT(At(bi, 6, 30).A, At(bi, 12, 30).A);
  EXPECT_EQ(At(bi, 30, 30).A, 0);
  EXPECT_EQ(At(bi, 2, 30).A, 0);
}

TEST(BlurredImage, FadesAtEdgesAndNeedsPixels) {
  std::vector<uint8_t> pix(32 * 32 * 4, 255);
  auto img = scene::NewImageRGBA(32, 32, pix);
  scene::Scene s = NewScene(64, 64);
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kImage;
  op.Rect = {0, 0, 64, 64};
  op.Image = img;
  op.Src = {0, 0, 32, 32};
  op.Blur = 4;
  Image out = Draw(s);
  EXPECT_EQ(At(out, 32, 32).A, 255);
  EXPECT_LT(At(out, 0, 32).A, 200);
  // An infinite blur spreads the picture thinner than a level of alpha.
  op.Blur = INFINITY;
  EXPECT_EQ(At(Draw(s), 32, 32), Pixel{});
  op.Blur = 4;
  // Without pixels and without Restore nothing is drawn.
  img->Pix.clear();
  Image none = Draw(s);
  EXPECT_EQ(At(none, 32, 32), Pixel{});
}

}  // namespace
}  // namespace orvo::raster
