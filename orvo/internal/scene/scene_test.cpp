/*
 * Covers the scene's lists and queries along with the radius and text-coverage helpers. The scene
 * tests fill the lists by hand, as a paint pass would, then check what is kept, released or
 * visited. The helper tests compare results with values worked out from the formulas, including
 * the end points where the curves must not move a coverage.
 */
#include "orvo/internal/scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/internal/scene/effect.h"
#include "orvo/internal/scene/image.h"
#include "orvo/internal/scene/radii.h"
#include "orvo/internal/scene/text_coverage.h"

namespace orvo::scene {
namespace {

TEST(Scene, ResetEmptiesListsKeepsStorageAndReleasesImages) {
  Scene s;
  s.Drawn = {3, 4};
  auto img = NewImageRGBA(1, 1, {});
  // A weak pointer observes the image without keeping it alive.
  std::weak_ptr<Image> weak = img;
  Op& op = s.Ops.emplace_back();
  op.Kind = OpKind::kImage;
  op.Image = img;
  s.Canvases.push_back(NewCanvas(4, 4));
  s.Glyphs.resize(10);
  s.Effects.emplace_back().Images[0] = img;
  // From here the op and the effect are the image's only owners, so it expires only if Reset drops
  // both references.
  img.reset();
  size_t capacity = s.Glyphs.capacity();

  s.Reset(640, 480, Color{1, 2, 3, 4});
  EXPECT_EQ(s.Width, 640);
  EXPECT_EQ(s.Height, 480);
  EXPECT_EQ(s.Clear, (Color{1, 2, 3, 4}));
  EXPECT_EQ(s.Drawn, IPoint{});
  EXPECT_TRUE(s.Ops.empty());
  EXPECT_TRUE(s.Glyphs.empty());
  EXPECT_TRUE(s.Effects.empty());
  EXPECT_TRUE(s.Canvases.empty());
  EXPECT_EQ(s.Glyphs.capacity(), capacity);
  EXPECT_TRUE(weak.expired());
}

TEST(Scene, WideColorsReuseTheLastRecordAndStopAtTheLimit) {
  Scene s;
  WideColors red{{1.2f, 0, 0, 1}, {}, {}, WideColors::kColor};
  WideColors green{{0, 1.1f, 0, 1}, {}, {}, WideColors::kColor};
  EXPECT_EQ(s.AddWide(red), 1);
  EXPECT_EQ(s.AddWide(red), 1);
  EXPECT_EQ(s.AddWide(green), 2);
  // Only the last record is compared, so red is stored a second time after green.
  EXPECT_EQ(s.AddWide(red), 3);
  s.Wide.clear();
  for (size_t i = 0; i < Scene::kMaxWide; i++) {
    // A float holds these integers exactly, so neighbouring records differ and none is reused.
    WideColors w{{static_cast<float>(i), 0, 0, 1}, {}, {}, WideColors::kColor};
    ASSERT_EQ(s.AddWide(w), i + 1);
  }
  // The 65536th distinct record gives the op no wide colour.
  EXPECT_EQ(s.AddWide(green), 0);
  EXPECT_EQ(s.Wide.size(), Scene::kMaxWide);
}

TEST(Scene, EachCanvasVisitsOnceNestedFirst) {
  Scene s;
  auto outer = NewCanvas(10, 10);
  auto inner = NewCanvas(5, 5);
  auto listed = NewCanvas(2, 2);
  auto fxCanvas = NewCanvas(3, 3);
  auto plain = NewImageRGBA(1, 1, {});
  Op& innerOp = outer->Scene->Ops.emplace_back();
  innerOp.Kind = OpKind::kImage;
  innerOp.Image = inner;
  // A canvas listed in a nested scene's Canvases is not walked from there.
  outer->Scene->Canvases.push_back(NewCanvas(7, 7));

  // The outer canvas is listed here and also shown by two ops below, yet must be reported once.
  s.Canvases = {listed, outer};
  for (const auto& img : {outer, plain, outer}) {
    Op& op = s.Ops.emplace_back();
    op.Kind = OpKind::kImage;
    op.Image = img;
  }
  Op& clip = s.Ops.emplace_back();
  clip.Kind = OpKind::kPushClip;
  clip.Image = NewCanvas(8, 8);  // a clip's mask is not a shown canvas
  // The third slot is used with the others left null, so the walk must skip empty image pointers.
  s.Effects.emplace_back().Images[2] = fxCanvas;

  std::vector<const Image*> seen;
  s.EachCanvas([&](const std::shared_ptr<Image>& img) { seen.push_back(img.get()); });
  // The listed canvas comes first, then inner ahead of the outer canvas that shows it. The
  // effect's canvas is last because effects are walked after ops. The plain image has no scene and
  // is left out.
  EXPECT_EQ(seen,
            (std::vector<const Image*>{listed.get(), inner.get(), outer.get(), fxCanvas.get()}));
}

TEST(Scene, BackdropIsLimitedToTheDrawnPart) {
  Scene s;
  Backdrop whole = s.BackdropOf(100, 100, {10, 10, 80, 80}, 0);
  // The rect spans 10 to 90; even without blur the area reaches one pixel further on each side.
  EXPECT_EQ(whole.Area, (IRect{{9, 9}, {91, 91}}));
  s.Drawn = {30, 20};
  Backdrop drawn = s.BackdropOf(100, 100, {10, 10, 80, 80}, 0);
  // The left and top edges stay at 9, while the right and bottom edges stop at the drawn extent.
  EXPECT_EQ(drawn.Area, (IRect{{9, 9}, {30, 20}}));
}

TEST(Op, OpacityZeroMeansOpaque) {
  Op op;
  EXPECT_EQ(op.Alpha(), 1);
  op.Opacity = 0.5f;
  EXPECT_EQ(op.Alpha(), 0.5f);
  EXPECT_TRUE(HasStops(PaintKind::kLinearStops));
  EXPECT_TRUE(HasStops(PaintKind::kRadialStopsOklab));
  EXPECT_FALSE(HasStops(PaintKind::kStripes));
  EXPECT_FALSE(HasStops(PaintKind::kPlain));
}

TEST(Radii, FitRadii) {
  struct Case {
    std::string name;
    Rect rect;
    Radii in;
    Radii want;
  };
  // Traces: "all too big" has 8 + 8 on a side of 10, so the factor is 0.625 and each radius
  // becomes 5. "Tall side limits" has 10 + 10 on the left side of height 10, giving 0.5. "One
  // scale for all" has 30 + 30 on a width of 40, so 2/3 also turns the bottom 10s into 20/3.
  const Case cases[] = {
      {"fits", {0, 0, 100, 50}, {10, 20, 5, 0}, {10, 20, 5, 0}},
      {"all too big", {0, 0, 10, 10}, {8, 8, 8, 8}, {5, 5, 5, 5}},
      {"negative become zero", {0, 0, 10, 10}, {-3, 2, -1, 4}, {0, 2, 0, 4}},
      {"tall side limits", {0, 0, 100, 10}, {10, 0, 0, 10}, {5, 0, 0, 5}},
      {"one scale for all", {0, 0, 40, 100}, {30, 30, 10, 10}, {20, 20, 20.0f / 3, 20.0f / 3}},
  };
  for (const Case& c : cases) {
    Radii got = FitRadii(c.rect, c.in);
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(got[i], c.want[i]) << c.name << " " << i;
  }
}

TEST(Radii, InnerRadiiInsetByBordersKeepingContinuousSign) {
  // Borders run top, right, bottom, left: the width loses 4 + 4, the height 2 + 2, and each radius
  // the larger neighbour, 10 - 4 = 6.
  InnerShape inner = InnerRadii({0, 0, 100, 100}, {10, 10, 10, 10}, {2, 4, 2, 4});
  EXPECT_EQ(inner.Rect, (Rect{4, 2, 92, 96}));
  EXPECT_EQ(inner.Radii, (Radii{6, 6, 6, 6}));
  InnerShape continuous = InnerRadii({0, 0, 100, 100}, {-10, -10, -10, -10}, {2, 4, 2, 4});
  EXPECT_EQ(continuous.Rect, inner.Rect);
  EXPECT_EQ(continuous.Radii, (Radii{-6, -6, -6, -6}));
  // Corners meet different borders; thick borders leave square inner corners.
  InnerShape mixed = InnerRadii({0, 0, 100, 100}, {10, 10, 10, 10}, {1, 12, 3, 2});
  // Top-left loses max(1, 2), leaving 8, and bottom-left loses max(3, 2), leaving 7. Both right
  // corners meet the border of 12 and clamp to 0.
  EXPECT_EQ(mixed.Radii, (Radii{8, 0, 0, 7}));
}

TEST(TextCoverage, IsIdentityWithoutCorrectionAndBoostsDarkText) {
  const std::array<float, 3> black{0, 0, 0};
  const std::array<float, 3> white{1, 1, 1};
  for (float a : {0.0f, 0.25f, 0.5f, 1.0f}) {
    // With no contrast and zero gamma terms, both steps of the curve leave the coverage alone.
    EXPECT_FLOAT_EQ(TextCoverage(a, black, 0, 0, {}), a);
  }
  // Contrast lifts mid coverage of dark text but not of white text.
  EXPECT_GT(TextCoverage(0.5f, black, 0.5f, 0, {}), 0.5f);
  // White has luma 1, so its contrast factor 3 - 4 clamps to 0.
  EXPECT_FLOAT_EQ(TextCoverage(0.5f, white, 0.5f, 0, {}), 0.5f);
  // A thin-glyph boost applies to any colour.
  EXPECT_GT(TextCoverage(0.5f, white, 0, 0.5f, {}), 0.5f);
  // k = 0.5: a' = 0.5 * 1.5 / 1.25 = 0.6; f = 0; 0.6 + 0.24 * (0.1 * 0.6 + 0.2) = 0.6624.
  EXPECT_NEAR(TextCoverage(0.5f, black, 0.5f, 0, {0.3f, 0.1f, 0.7f, 0.2f}), 0.6624f, 1e-6);
  // Coverage 1 gives 11 / 11 for k = 10, and the gamma term vanishes at both ends, so exact
  // comparison works even with extreme parameters.
  EXPECT_EQ(TextCoverage(1, black, 5, 5, {9, 9, 9, 9}), 1);
  EXPECT_EQ(TextCoverage(0, black, 5, 5, {9, 9, 9, 9}), 0);

  std::array<float, 3> sub = SubpixelCoverage({0.5f, 0.5f, 0.5f}, {1, 0, 0}, 0, 0, {1, 0, 0, 0});
  // Each channel's gamma term uses its own colour component.
  EXPECT_FLOAT_EQ(sub[0], 0.5f + 0.25f * 0.5f);
  // Green and blue are 0 in this colour, which removes the only non-zero gamma term.
  EXPECT_FLOAT_EQ(sub[1], 0.5f);
  EXPECT_FLOAT_EQ(sub[2], 0.5f);
}

}  // namespace
}  // namespace orvo::scene
