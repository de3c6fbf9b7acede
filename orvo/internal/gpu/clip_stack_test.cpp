/*
 * Covers the three ways an instance can be clipped, and the cache of mask textures behind two of
 * them. Each test nests ops between pushClip and popClip, builds, and reads the mode, the clip
 * fields and the batch's mask handle. TextureLog records each texture request and the image's
 * version at that time, which shows whether a mask was requested, reused or drawn again. The cache
 * tests depend on the sequence of Build calls, since slots age by frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "orvo/internal/gpu/builder.h"
#include "orvo/internal/gpu/test_support.h"
#include "orvo/internal/raster/test_support.h"
#include "orvo/internal/scene/image.h"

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

// Returns the new op so that a caller can add a transform or a paint to the clip.
Op& pushClip(scene::Scene& s, scene::Rect r, scene::Radii radii = {}) {
  Op& op = s.Ops.emplace_back();
  op.Kind = OpKind::kPushClip;
  op.Rect = r;
  op.Radii = radii;
  return op;
}

void popClip(scene::Scene& s) { s.Ops.emplace_back().Kind = OpKind::kPopClip; }

// 0 is a clip the shader computes alone, 1 a mask of the whole stack, 2 the parent's mask plus a
// rectangle.
float modeOf(const Instance& inst) { return inst.Transform1[3]; }

TEST(ClipStack, RoundedClipsAroundPlainContentAreAnalytic) {
  Builder b;
  testing::TextureLog tex;
  scene::Scene s = NewScene(200, 200);
  pushClip(s, {20, 20, 100, 100}, {8, 8, 8, 8});
  AddFill(s, {0, 0, 200, 200}, kInk).Opacity = 0.5f;
  popClip(s);
  b.Build(s, tex.Fn());
  ASSERT_EQ(b.Instances.size(), 1u);
  EXPECT_EQ(modeOf(b.Instances[0]), 0);
  EXPECT_EQ(b.Instances[0].Clip, (Float4{20, 20, 100, 100}));
  EXPECT_EQ(b.Instances[0].ClipRadii, (Float4{8, 8, 8, 8}));
  EXPECT_EQ(b.Batches[0].ClipMask, 0u);
  EXPECT_EQ(b.Batches[0].Scissor, (Scissor{20, 20, 120, 120}));
  // No texture was requested, so no mask was made.
  EXPECT_TRUE(tex.seen.empty());
}

TEST(ClipStack, RotatedContentReadsOneMaskTexture) {
  Builder b;
  testing::TextureLog tex;
  scene::Scene s = NewScene(200, 200);
  pushClip(s, {20, 20, 100, 100}, {8, 8, 8, 8});
  for (float x : {30.0f, 60.0f}) {
    Op& op = AddFill(s, {x, 40, 20, 20}, kInk);
    op.Transform = scene::Rotation(10);
  }
  popClip(s);
  b.Build(s, tex.Fn());
  ASSERT_EQ(b.Instances.size(), 2u);
  for (const Instance& inst : b.Instances) {
    EXPECT_EQ(modeOf(inst), 1);
    EXPECT_EQ(inst.Clip, (Float4{20, 20, 100, 100}));
    EXPECT_EQ(inst.ClipRadii, (Float4{}));
  }
  // The first instance stores the texture in the clip, and the second takes it from there without
  // another request.
  EXPECT_EQ(tex.seen.size(), 1u) << "one mask a frame";
  ASSERT_EQ(b.Batches.size(), 1u);
  EXPECT_NE(b.Batches[0].ClipMask, 0u);
}

TEST(ClipStack, ScrollClipsInsideTransformedContainersUseTheParentsMask) {
  Builder b;
  testing::TextureLog tex;
  scene::Scene s = NewScene(300, 300);
  scene::Affine t = scene::Rotation(15).Mul(scene::Scaling(1.5f, 1.5f));
  pushClip(s, {20, 20, 120, 120}, {10, 10, 10, 10}).Transform = t;
  // The inner clip is a plain rectangle with the same transform as its content, which is what mode
  // 2 requires.
  pushClip(s, {30, 30, 80, 80}).Transform = t;
  AddFill(s, {25, 25, 60, 200}, kInk).Transform = t;
  popClip(s);
  popClip(s);
  b.Build(s, tex.Fn());
  ASSERT_EQ(b.Instances.size(), 1u);
  const Instance& inst = b.Instances[0];
  EXPECT_EQ(modeOf(inst), 2);
  // The rectangle stays in the shared local space, as the shader tests it before the transform is
  // applied.
  EXPECT_EQ(inst.Clip, (Float4{30, 30, 80, 80}));
  scene::Rect parent = t.Bounds({20, 20, 120, 120}).Intersect({0, 0, 300, 300});
  // ClipRadii holds the area of the parent's mask here, whose corner is the parent's frame bounds
  // rounded down.
  EXPECT_EQ(inst.ClipRadii[0], std::floor(parent.X));
  EXPECT_EQ(inst.ClipRadii[1], std::floor(parent.Y));
  EXPECT_NE(b.Batches[0].ClipMask, 0u);
}

TEST(ClipStack, ClipsOffTheFrameDrawNothing) {
  Builder b;
  testing::TextureLog tex;
  scene::Scene s = NewScene(200, 200);
  pushClip(s, {-500, -500, 100, 100});
  // The fill itself reaches to 300 and would cover the frame; the clip, ending at -400, is what
  // removes it.
  AddFill(s, {-500, -500, 800, 800}, kInk);
  popClip(s);
  AddFill(s, {10, 10, 10, 10}, kInk);
  b.Build(s, tex.Fn());
  EXPECT_EQ(b.OpStart, (std::vector<int32_t>{0, 0, 0, 0, 1}));
}

TEST(ClipStack, UnchangedMasksAreDrawnOnce) {
  Builder b;
  testing::TextureLog tex;
  scene::Scene s = NewScene(200, 200);
  pushClip(s, {20, 20, 100, 100}, {8, 8, 8, 8}).Transform = scene::Rotation(5);
  AddFill(s, {30, 30, 20, 20}, kInk);
  popClip(s);
  b.Build(s, tex.Fn());
  ASSERT_EQ(tex.seen.size(), 1u);
  uint64_t id = tex.seen[0];
  uint64_t version = tex.versions[id];
  b.Build(s, tex.Fn());
  // The texture is requested again in each frame, even for an unchanged mask; the version tells
  // whether it was redrawn.
  ASSERT_EQ(tex.seen.size(), 2u);
  EXPECT_EQ(tex.seen[1], id);
  EXPECT_EQ(tex.versions[id], version) << "not drawn again";

  // A changed clip redraws into the image its slot used the frame before.
  s.Ops[0].Radii = {12, 12, 12, 12};
  b.Build(s, tex.Fn());
  ASSERT_EQ(tex.seen.size(), 3u);
  EXPECT_EQ(tex.seen[2], id);
  EXPECT_GT(tex.versions[id], version);
}

// A frame of 2048 x 1024 whose painted clips each need a mask of 8 MiB.
scene::Scene maskFrame(std::initializer_list<float> angles) {
  scene::Scene s = NewScene(2048, 1024);
  for (float angle : angles) {
    Op& clip = pushClip(s, {0, 0, 2048, 1024});
    clip.Paint = scene::PaintKind::kLinear;
    clip.Color = {0, 0, 0, 255};
    clip.Color2 = {0, 0, 0, 128};
    // Each angle gives another gradient, so no two clips of the scene match and each takes a slot
    // of its own.
    clip.Gradient = {0, 0, 2048 * std::cos(angle), 1024 * std::sin(angle)};
    AddFill(s, {10, 10, 10, 10}, kInk);
    popClip(s);
  }
  return s;
}

TEST(ClipStack, IdleMasksStayWithinTheirBudget) {
  Builder b;
  testing::TextureLog tex;
  scene::Scene first = maskFrame({0.1f, 0.2f, 0.3f});
  b.Build(first, tex.Fn());
  ASSERT_EQ(tex.seen.size(), 3u);
  std::vector<uint64_t> firstIDs = tex.seen;
  scene::Scene none = NewScene(2048, 1024);
  // This frame without clips also ages the three slots: last used two frames before the next
  // build, they can no longer be taken over for new masks.
  b.Build(none, tex.Fn());
  // Two more masks while the first three idle: 24 MiB idle, within 32.
  b.Build(maskFrame({0.4f, 0.5f}), tex.Fn());
  // Newest first, the two masks of the third frame and two of the first use up 4 x 8 = 32 MiB; the
  // fifth goes below zero and is dropped.
  b.Build(none, tex.Fn());
  // Now 40 MiB idle: the oldest slot beyond 32 MiB is dropped.
  tex.seen.clear();
  b.Build(first, tex.Fn());
  ASSERT_EQ(tex.seen.size(), 3u);
  std::set<uint64_t> kept(firstIDs.begin(), firstIDs.end());
  int again = 0;
  for (uint64_t id : tex.seen) again += kept.count(id) != 0 ? 1 : 0;
  // Two masks are found by their shapes with their old images, and the third is drawn into a new
  // one.
  EXPECT_EQ(again, 2);
}

}  // namespace
}  // namespace orvo::gpu
