/*
 * Builds small scenes and checks how the builder splits them, by counting instances and by asking
 * which pixels lie in a batch's scissor. Most tests build once with splitting and once with it
 * switched off, where a single instance per fill or shadow is expected. The same Builder serves
 * both builds, so the counts also rely on Build starting afresh.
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

// Right and bottom are exclusive, so neighbouring pieces never both claim a pixel on their shared
// border.
bool contains(const Scissor& s, int x, int y) {
  return s.Left <= x && x < s.Right && s.Top <= y && y < s.Bottom;
}

// Whether some batch's scissor holds the pixel.
bool drawn(const Builder& b, int x, int y) {
  // A hit says that the pixel is inside a scissor, not that it gets a colour, so the negative
  // checks are the ones that prove work was skipped.
  for (const Batch& batch : b.Batches) {
    if (batch.Count > 0 && contains(batch.Scissor, x, y)) return true;
  }
  return false;
}

TEST(Split, OpaqueCoresNeedAreaAndGoIntoOpaqueBatches) {
  Builder b;
  b.Opaque = true;
  b.NoCull = true;
  scene::Scene s = NewScene(600, 600);
  AddFill(s, {50, 50, 100, 100}, kWhite);
  b.Build(s, testing::NoTexture);
  EXPECT_EQ(b.Instances.size(), 1u) << "a 96 x 96 core is not worth it";
  EXPECT_EQ(b.OpaqueCores, 0);

  // The core is now 396 x 396 = 156816 square pixels, past both the area limit and half of the
  // quad. Five batches follow: the core and the four strips around it.
  s.Ops[0].Rect = {50, 50, 400, 400};
  b.Build(s, testing::NoTexture);
  EXPECT_EQ(b.OpaqueCores, 1);
  ASSERT_EQ(b.Batches.size(), 5u);
  EXPECT_TRUE(b.Batches[0].Opaque);
  EXPECT_EQ(b.Batches[0].Scissor, (Scissor{52, 52, 448, 448}));
  EXPECT_EQ(b.Batches[1].Scissor, (Scissor{0, 0, 600, 52}));
  EXPECT_EQ(b.Batches[2].Scissor, (Scissor{0, 448, 600, 600}));
  EXPECT_EQ(b.Batches[3].Scissor, (Scissor{0, 52, 52, 448}));
  EXPECT_EQ(b.Batches[4].Scissor, (Scissor{448, 52, 600, 448}));
  for (size_t i = 1; i < 5; i++) EXPECT_FALSE(b.Batches[i].Opaque);
  for (const Instance& inst : b.Instances) EXPECT_EQ(inst.Rect, b.Instances[0].Rect);
}

TEST(Split, RingsAreDrawnAsBandsAroundTheirHoles) {
  Builder b;
  scene::Scene s = NewScene(700, 700);
  Op& ring = AddFill(s, {100, 100, 500, 500}, {});
  ring.Radii = {12, 12, 12, 12};
  ring.Border = {1, 1, 1, 1};
  ring.BorderColor = kInk;
  b.Build(s, testing::NoTexture);
  EXPECT_GT(b.Instances.size(), 3u);
  EXPECT_FALSE(drawn(b, 350, 350));
  // This point is 10 pixels from the ring's left edge. The hole in the straight rows begins at
  // 103, so the side pieces have to be narrow and not just avoid the centre.
  EXPECT_FALSE(drawn(b, 110, 350));
  for (int y : {120, 350, 580}) {
    EXPECT_TRUE(drawn(b, 100, y)) << y;
    EXPECT_TRUE(drawn(b, 599, y)) << y;
  }
  EXPECT_TRUE(drawn(b, 350, 100));
  EXPECT_TRUE(drawn(b, 350, 599));

  b.NoRingSplit = true;
  b.Build(s, testing::NoTexture);
  EXPECT_EQ(b.Instances.size(), 1u);
}

// With the margin of 1 on each side the box covers 64 x 64 = 4096 square pixels, the price of one
// piece, at which planBands gives up.
TEST(Split, SmallRingsAreDrawnWhole) {
  Builder b;
  scene::Scene s = NewScene(200, 200);
  Op& ring = AddFill(s, {10, 10, 62, 62}, {});
  ring.Border = {1, 1, 1, 1};
  ring.BorderColor = kInk;
  b.Build(s, testing::NoTexture);
  EXPECT_EQ(b.Instances.size(), 1u);
}

TEST(Split, ContinuousShadowsSkipTheCoreUnderTheirBox) {
  Builder b;
  scene::Scene s = NewScene(600, 500);
  Op& shadow = s.Ops.emplace_back();
  shadow.Kind = OpKind::kShadow;
  shadow.Rect = {100, 100, 300, 200};
  shadow.Cast = shadow.Rect;
  shadow.Radii = shadow.CastRadii = {16, 16, 16, 16};
  shadow.Continuous = true;
  shadow.Blur = 20;
  shadow.Color = {0, 0, 0, 80};
  b.Build(s, testing::NoTexture);
  EXPECT_GT(b.Instances.size(), 1u);
  // The core runs from 130 to 370 across and from 130 to 270 down. The two points after this one
  // lie outside the box, in the blur.
  EXPECT_FALSE(drawn(b, 250, 200));
  EXPECT_TRUE(drawn(b, 90, 200));
  EXPECT_TRUE(drawn(b, 250, 95));

  b.NoShadowSplit = true;
  b.Build(s, testing::NoTexture);
  EXPECT_EQ(b.Instances.size(), 1u);
}

TEST(Split, ContinuousCornersLeaveAFlatMiddle) {
  Builder b;
  b.Classes = true;
  b.NoJoin = true;
  b.SplitCorners();
  scene::Scene s = NewScene(800, 600);
  Op& op = AddFill(s, {100, 100, 600, 400}, kInk);
  op.Radii = {12, 12, 12, 12};
  op.Continuous = true;
  AddFill(s, {10, 10, 20, 20}, kWhite);
  b.Build(s, testing::NoTexture);
  ASSERT_GT(b.Instances.size(), 2u);
  // The small second fill adds one instance and the last batch, so both are left out of the count
  // and the loop.
  size_t pieces = b.Instances.size() - 1;
  EXPECT_LE(pieces, 7u);
  int flat = 0;
  for (size_t i = 0; i < b.Batches.size() - 1; i++) {
    const Batch& batch = b.Batches[i];
    const Instance& inst = b.Instances[static_cast<size_t>(batch.Start)];
    // Zero radii identify the flat pieces, which must have moved to the plain class; the others
    // keep their radii and stay continuous.
    if (inst.Radii == Float4{}) {
      flat++;
      EXPECT_EQ(batch.Class, Class::kPlain);
      EXPECT_FALSE(batch.Continuous);
    } else {
      EXPECT_TRUE(batch.Continuous);
    }
  }
  EXPECT_GT(flat, 0);
  EXPECT_TRUE(drawn(b, 400, 300));
  // The split state is restored: the next fill takes the clip's scissor.
  EXPECT_EQ(b.Batches.back().Scissor, (Scissor{0, 0, 800, 600}));

  b.NoCornerSplit = true;
  b.Build(s, testing::NoTexture);
  EXPECT_EQ(b.Instances.size(), 2u);
}

}  // namespace
}  // namespace orvo::gpu
