/*
 * Builds small scenes with a real Builder and checks which ops left instances behind. Ops are
 * named by their index in the scene, and a clip push takes an index too. An empty instance range
 * can also mean that an op drew nothing for another reason, so most tests pair the hidden case
 * with a near twin that must still draw. The expected results depend on the margins in occluderOf
 * and visibleOf, so changing those can flip them.
 */
#include <gtest/gtest.h>

#include "orvo/internal/gpu/builder.h"
#include "orvo/internal/gpu/test_support.h"
#include "orvo/internal/raster/test_support.h"

namespace orvo::gpu {
namespace {

using raster::testing::AddFill;
using raster::testing::NewScene;
using scene::Color;
using scene::Op;
using scene::OpKind;
using testing::kBlue;
using testing::kInk;
using testing::kPanel;
using testing::kWhite;

// Whether op i of the last build was culled or drew nothing.
bool empty(const Builder& b, size_t i) { return b.OpStart[i] == b.OpStart[i + 1]; }

TEST(Cull, OpaquePanelsHideWhatLiesUnderThem) {
  struct Case {
    const char* name;
    float opacity;
    bool transformed;
    int culled;
  };
  for (const Case& c : {Case{"opaque", 1, false, 1}, Case{"faded", 0.5f, false, 0},
                        Case{"transformed", 1, true, 0}}) {
    Builder b;
    scene::Scene s = NewScene(200, 100);
    AddFill(s, {0, 0, 200, 100}, kWhite);
    Op& panel = AddFill(s, {0, 0, 200, 100}, kPanel);
    panel.Opacity = c.opacity;
    // The scale is almost 1, yet any set transform disqualifies the panel as an occluder.
    if (c.transformed) panel.Transform = scene::Scaling(1, 1.0001f);
    b.Build(s, testing::NoTexture);
    EXPECT_EQ(b.Culled, c.culled) << c.name;
    EXPECT_EQ(empty(b, 0), c.culled == 1) << c.name;
    EXPECT_FALSE(empty(b, 1)) << c.name;
  }
}

TEST(Cull, RoundedPanelsCoverTheirInsetRectangle) {
  for (bool continuous : {false, true}) {
    Builder b;
    scene::Scene s = NewScene(200, 200);
    AddFill(s, {14, 14, 20, 20}, kInk);  // inside 10 + 2 of the edges
    AddFill(s, {5, 80, 20, 20}, kInk);   // reaches the panel's curve zone
    Op& panel = AddFill(s, {0, 0, 200, 200}, kPanel);
    panel.Radii = {10, 10, 10, 10};
    panel.Continuous = continuous;
    b.Build(s, testing::NoTexture);
    // With its 1 pixel margin the first fill starts at 13. The plain panel covers from 12 and
    // hides it, while the continuous one covers only from 19.
    EXPECT_EQ(empty(b, 0), !continuous) << continuous;
    EXPECT_FALSE(empty(b, 1)) << continuous;
  }
}

TEST(Cull, SquarePanelsCoverUpToTheirClipsEdges) {
  // The clip leaves the ink visible from 50 to 63. A panel at 40 covers the whole clip; one at 60
  // starts covering at 62, so the ink shows to its left.
  for (float left : {40.0f, 60.0f}) {
    Builder b;
    scene::Scene s = NewScene(300, 300);
    Op& clip = s.Ops.emplace_back();
    clip.Kind = OpKind::kPushClip;
    clip.Rect = {50, 50, 100, 100};
    AddFill(s, {50, 50, 12, 100}, kInk);
    AddFill(s, {left, 40, 200, 200}, kPanel);
    s.Ops.emplace_back().Kind = OpKind::kPopClip;
    b.Build(s, testing::NoTexture);
    EXPECT_EQ(empty(b, 1), left == 40) << left;
  }
}

// The two full-frame fills alone would lose the lower one; the glass between them is what keeps
// it.
TEST(Cull, BackdropEffectsStopCulling) {
  Builder b;
  scene::Scene s = NewScene(200, 100);
  AddFill(s, {0, 0, 200, 100}, kWhite);
  auto glass = std::make_shared<scene::Effect>();
  glass->Backdrop = true;
  s.Effects.emplace_back().Effect = glass;
  Op& effect = s.Ops.emplace_back();
  effect.Kind = OpKind::kEffect;
  effect.Rect = {10, 10, 50, 50};
  AddFill(s, {0, 0, 200, 100}, kPanel);
  b.Build(s, testing::NoTexture);
  EXPECT_EQ(b.Culled, 0);
  EXPECT_FALSE(empty(b, 0));
}

TEST(Cull, TextUnderAPanelGoesWhenAllItsQuadsAreCovered) {
  auto atlases = raster::testing::NewGlyphAtlases();
  // The panel's top edge lies inside the frame, so it keeps the 2 pixel margin and covers from 7
  // down. Text at 2 has quads reaching above that, and one uncovered quad keeps the whole run.
  for (float y : {40.0f, 2.0f}) {
    Builder b;
    scene::Scene s = NewScene(200, 100);
    raster::testing::AddText(s, atlases, 20, y, "hidden", kInk);
    AddFill(s, {0, 5, 200, 95}, kPanel);
    b.Build(s, testing::NoTexture);
    EXPECT_EQ(empty(b, 0), y == 40) << y;
  }
}

TEST(Cull, NoCullDrawsEverything) {
  Builder b;
  b.NoCull = true;
  scene::Scene s = NewScene(200, 100);
  AddFill(s, {0, 0, 200, 100}, kWhite);
  AddFill(s, {0, 0, 200, 100}, kPanel);
  b.Build(s, testing::NoTexture);
  EXPECT_EQ(b.Culled, 0);
  EXPECT_EQ(b.Instances.size(), 2u);
}

}  // namespace
}  // namespace orvo::gpu
