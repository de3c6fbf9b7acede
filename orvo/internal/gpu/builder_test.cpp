/*
 * Builds small scenes by hand, passes them to Build with a texture callback, and compares the
 * public results with values worked out for that scene: which instances an op became, how they
 * were grouped into batches, and where OpStart says each op begins. Options are plain fields set
 * before Build, so some tests change one and build the same scene again with the same Builder,
 * relying on Build to replace the earlier results. NoTexture plays a host without textures, while
 * TextureLog hands out handles. ImageBlurPass and SourceSum are free functions and are checked
 * without a Builder.
 */
#include "orvo/internal/gpu/builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
using scene::PaintKind;
using testing::kBlue;
using testing::kInk;
using testing::kPanel;
using testing::kWhite;

TEST(Builder, EmptySceneHasOnlyTheInstanceCount) {
  Builder b;
  scene::Scene s = NewScene(100, 100);
  b.Build(s, testing::NoTexture);
  EXPECT_TRUE(b.Instances.empty());
  EXPECT_TRUE(b.Batches.empty());
  // OpStart holds one entry per op and then the instance count, so a scene without ops still
  // yields one entry, the count 0.
  EXPECT_EQ(b.OpStart, std::vector<int32_t>{0});
}

TEST(Builder, CulledAndEmptyOpsOwnNoInstances) {
  Builder b;
  scene::Scene s = NewScene(100, 100);
  AddFill(s, {0, 0, 100, 100}, kWhite);  // hidden under the panel
  AddFill(s, {10, 10, 0, 20}, kBlue);    // no width
  AddFill(s, {0, 0, 100, 100}, kBlue);
  b.Build(s, testing::NoTexture);
  // All three ops start at instance 0: the first two own empty ranges, the third owns [0, 1), and
  // the final 1 is the count. An op's instances run from its own entry to the next one.
  EXPECT_EQ(b.OpStart, (std::vector<int32_t>{0, 0, 0, 1}));
  // The fill without width yields no instance either, yet it is not counted here; the 1 is the
  // white fill hidden by the last op.
  EXPECT_EQ(b.Culled, 1);
}

TEST(Builder, SmallBatchesOfDifferentClassesJoin) {
  Builder b;
  b.Classes = true;
  scene::Scene s = NewScene(200, 200);
  AddFill(s, {10, 10, 20, 20}, kBlue);
  AddFill(s, {40, 10, 20, 20}, kBlue);
  // The gradient interrupts the plain fills, so by class alone the four ops fall into runs of 2, 1
  // and 1.
  Op& grad = AddFill(s, {70, 10, 20, 20}, kBlue);
  grad.Paint = PaintKind::kLinear;
  grad.Color2 = kWhite;
  grad.Gradient = {70, 10, 90, 10};
  AddFill(s, {100, 10, 20, 20}, kBlue);
  b.Build(s, testing::NoTexture);
  ASSERT_EQ(b.Batches.size(), 1u);
  EXPECT_EQ(b.Batches[0].Count, 4);
  EXPECT_EQ(b.Batches[0].Class, Class::kGeneral);
  // A joined batch is drawn as general, but Joined keeps a bit for each class that went into it,
  // and Classes() reports those bits instead of the general one.
  EXPECT_EQ(b.Batches[0].Joined, ClassBit(Class::kPlain) | ClassBit(Class::kFill));
  EXPECT_EQ(b.Batches[0].Classes(), b.Batches[0].Joined);

  b.NoJoin = true;
  b.Build(s, testing::NoTexture);
  ASSERT_EQ(b.Batches.size(), 3u);
  EXPECT_EQ(b.Batches[0].Class, Class::kPlain);
  EXPECT_EQ(b.Batches[0].Count, 2);
  EXPECT_EQ(b.Batches[1].Class, Class::kFill);
  EXPECT_EQ(b.Batches[2].Class, Class::kPlain);
}

TEST(Builder, LargeBatchesStayApart) {
  Builder b;
  b.Classes = true;
  scene::Scene s = NewScene(400, 400);
  // Each fill covers 200 x 200 = 40,000 pixels, against 400 in the joining test, so the two
  // batches stay separate although NoJoin is off.
  AddFill(s, {0, 0, 200, 200}, kBlue).Opacity = 0.5f;
  AddFill(s, {0, 200, 200, 200}, kBlue);
  b.Build(s, testing::NoTexture);
  ASSERT_EQ(b.Batches.size(), 2u);
  EXPECT_EQ(b.Batches[0].Class, Class::kFill) << "opacity 0.5 is not plain";
  EXPECT_EQ(b.Batches[1].Class, Class::kPlain);
}

TEST(Builder, GradientsTakeAtMost32Stops) {
  Builder b;
  scene::Scene s = NewScene(100, 100);
  for (int i = 0; i < 40; i++) {
    s.Stops.push_back({{static_cast<uint8_t>(i), 0, 0, 255}, static_cast<float>(i) / 39});
  }
  Op& op = AddFill(s, {0, 0, 50, 50}, kBlue);
  op.Paint = PaintKind::kLinearStops;
  op.Stops = {0, 40};
  Op& bad = AddFill(s, {50, 0, 50, 50}, kBlue);
  bad.Paint = PaintKind::kRadialStops;
  // The range ends at 41 while the scene has 40 stops, so the whole range is refused rather than
  // shortened.
  bad.Stops = {30, 41};
  b.Build(s, testing::NoTexture);
  ASSERT_EQ(b.Instances.size(), 2u);
  // Color2 carries the first stop and the number of stops. The refused range gives a count of 0,
  // but its op still keeps an instance.
  EXPECT_EQ(b.Instances[0].Color2, (Float4{0, 32, 0, 0}));
  EXPECT_EQ(b.Instances[1].Color2, (Float4{0, 0, 0, 0}));
  ASSERT_EQ(b.Stops.size(), 32u * 8);
  // The entry at place 31 is the scene's own stop 31, red 31 and position 31/39: the list is cut
  // after 32 stops, not resampled. Each stop stores its colour in floats 0 to 3 and its position
  // in float 4.
  EXPECT_FLOAT_EQ(b.Stops[8 * 31], 31.0f / 255);
  EXPECT_FLOAT_EQ(b.Stops[8 * 31 + 4], 31.0f / 39);
  EXPECT_FLOAT_EQ(b.Stops[3], 1);
  EXPECT_EQ(b.StopsSize(), (std::pair<int, int>{1024, 1}));
}

TEST(Builder, GlyphsRoundHalfAwayFromZero) {
  Builder b;
  scene::Scene s = NewScene(100, 100);
  auto atlases = raster::testing::NewGlyphAtlases();
  s.MaskAtlas = atlases.mask;
  s.ColorAtlas = atlases.color;
  for (float x : {10.5f, -10.5f}) {
    scene::Glyph& g = s.Glyphs.emplace_back();
    g.X = x;
    g.Y = 20.5f;
    g.UW = 8;
    g.VH = 12;
    g.W = 7;
    g.H = 11;
    g.Color = kBlue;
  }
  Op& run = s.Ops.emplace_back();
  run.Kind = OpKind::kGlyphs;
  run.Start = 0;
  run.End = 2;
  b.Build(s, testing::NoTexture);
  ASSERT_EQ(b.Instances.size(), 2u);
  // 10.5 becomes 11 and -10.5 becomes -11, where rounding halves upwards would give -10. The
  // quad's size is UW x VH, 8 x 12, not W x H.
  EXPECT_EQ(b.Instances[0].Rect, (Float4{11, 21, 8, 12}));
  EXPECT_EQ(b.Instances[1].Rect, (Float4{-11, 21, 8, 12}));
  EXPECT_EQ(b.Instances[0].Params, (Float4{kKindGlyph, 0, 0, 1}));
}

TEST(Builder, PaintedRunsKeepColourGlyphColours) {
  Builder b;
  scene::Scene s = NewScene(100, 100);
  auto atlases = raster::testing::NewGlyphAtlases();
  s.MaskAtlas = atlases.mask;
  s.ColorAtlas = atlases.color;
  for (bool colored : {false, true}) {
    scene::Glyph& g = s.Glyphs.emplace_back();
    g.X = colored ? 30 : 10;
    g.UW = g.VH = 12;
    g.Colored = colored;
    g.Color = {255, 255, 255, 128};
  }
  Op& run = s.Ops.emplace_back();
  run.Kind = OpKind::kGlyphs;
  run.End = 2;
  run.Paint = PaintKind::kLinear;
  run.Color = {255, 0, 0, 255};
  run.Color2 = kBlue;
  run.Opacity = 0.5f;
  b.Build(s, testing::NoTexture);
  ASSERT_EQ(b.Instances.size(), 2u);
  // The mask glyph drops its own white and takes the run's first colour, with the run's paint and
  // opacity in Params.
  EXPECT_EQ(b.Instances[0].Color, (Float4{1, 0, 0, 1}));
  EXPECT_EQ(b.Instances[0].Params, (Float4{kKindGlyph, 0, 1, 0.5f}));
  // The colour glyph keeps its own colour and alpha, 128/255; neither the run's gradient nor its
  // opacity of 0.5 reaches its Params.
  EXPECT_EQ(b.Instances[1].Color, (Float4{1, 1, 1, 128.0f / 255}));
  EXPECT_EQ(b.Instances[1].Params, (Float4{kKindColorGlyph, 0, 0, 1}));
}

TEST(Builder, ImagesAreTintedOnlyByAColour) {
  Builder b;
  testing::TextureLog tex;
  scene::Scene s = NewScene(100, 100);
  auto img = scene::NewImageRGBA(16, 8, std::vector<uint8_t>(16 * 8 * 4, 255));
  for (Color c : {Color{}, Color{255, 0, 0, 255}}) {
    Op& op = s.Ops.emplace_back();
    op.Kind = OpKind::kImage;
    op.Rect = {0, 0, 32, 16};
    op.Image = img;
    // With a negative width the source runs from x = 4 back to x = 0.
    op.Src = {4, 0, -4, 8};
    op.Color = c;
  }
  b.Build(s, tex.Fn());
  ASSERT_EQ(b.Instances.size(), 2u);
  // A zero colour means no tint and becomes white, which leaves the texels unchanged when
  // multiplied; a transparent tint would make the image vanish.
  EXPECT_EQ(b.Instances[0].Color, (Float4{1, 1, 1, 1}));
  EXPECT_EQ(b.Instances[1].Color, (Float4{1, 0, 0, 1}));
  // UV holds two edges, not an origin and a size: 4/16 = 0.25 on the left, (4 - 4)/16 = 0 on the
  // right, and 0 to 1 downwards.
  EXPECT_EQ(b.Instances[0].UV, (Float4{0.25f, 0, 0, 1})) << "a negative width flips";
  ASSERT_EQ(b.Batches.size(), 1u);
  EXPECT_EQ(b.Batches[0].Image, 1u);

  // Without a texture the op is dropped.
  b.Build(s, testing::NoTexture);
  EXPECT_TRUE(b.Instances.empty());
}

TEST(Builder, APopAtTheRootIsIgnored) {
  Builder b;
  scene::Scene s = NewScene(100, 80);
  s.Ops.emplace_back().Kind = OpKind::kPopClip;
  AddFill(s, {-20, -20, 200, 200}, kBlue);
  b.Build(s, testing::NoTexture);
  ASSERT_EQ(b.Batches.size(), 1u);
  EXPECT_EQ(b.Batches[0].Scissor, (Scissor{0, 0, 100, 80}));
  // The root clip is a rectangle far larger than the frame, so the shader's clip cuts nothing here
  // and the scissor alone limits the fill to 100 x 80.
  EXPECT_EQ(b.Instances[0].Clip, (Float4{-1000000, -1000000, 2000000, 2000000}));
}

TEST(Builder, TransformedInstancesAreGeneral) {
  Builder b;
  b.Classes = true;
  scene::Scene s = NewScene(100, 100);
  Op& op = AddFill(s, {10, 10, 20, 20}, kBlue);
  op.Transform = scene::Rotation(30);
  b.Build(s, testing::NoTexture);
  ASSERT_EQ(b.Batches.size(), 1u);
  // Without the transform this fill would be plain, as in the tests above.
  EXPECT_EQ(b.Batches[0].Class, Class::kGeneral);
  const scene::Affine& t = op.Transform;
  // The matrix is stored by rows, so C sits beside A. The fourth value of the first row flags a
  // transform; that of the second is the clip mode, 0 without a mask.
  EXPECT_EQ(b.Instances[0].Transform0, (Float4{t.A, t.C, t.X, 1}));
  EXPECT_EQ(b.Instances[0].Transform1, (Float4{t.B, t.D, t.Y, 0}));
}

TEST(Builder, SummaryCountsBatchesByClass) {
  Builder b;
  b.Classes = true;
  // Joining would merge these two small batches into one general batch and hide the counts by
  // class.
  b.NoJoin = true;
  scene::Scene s = NewScene(100, 100);
  AddFill(s, {0, 0, 10, 10}, kBlue);
  AddFill(s, {0, 20, 10, 10}, kBlue).Opacity = 0.5f;
  b.Build(s, testing::NoTexture);
  EXPECT_EQ(b.Summary(),
            "2 instances in 2 batches (0 opaque; by class general 0, plain 1, fill 1, shadow 0, "
            "glyph 0, subpixel 0, image 0), 0 ops culled, 0 opaque cores");
}

TEST(Builder, ReleaseForgetsOptionsAndResults) {
  Builder b;
  b.Classes = true;
  scene::Scene s = NewScene(100, 100);
  AddFill(s, {0, 0, 10, 10}, kBlue);
  b.Build(s, testing::NoTexture);
  b.Release();
  EXPECT_FALSE(b.Classes);
  EXPECT_TRUE(b.Instances.empty());
  // Even an empty build leaves one entry in OpStart, so an empty list shows that the results
  // themselves were dropped.
  EXPECT_TRUE(b.OpStart.empty());
}

TEST(Builder, EffectsGetTheirOwnBatchesAndBackdrops) {
  Builder b;
  b.Classes = true;
  testing::TextureLog tex;
  scene::Scene s = NewScene(200, 100);
  auto glass = std::make_shared<scene::Effect>();
  glass->Backdrop = true;
  glass->Shader = scene::ShaderLayout{{0, 4}, 8};
  scene::EffectOp& eop = s.Effects.emplace_back();
  eop.Effect = glass;
  eop.Blur = 8;
  eop.Params[0] = {1, 2, 3, 4};
  eop.Uniforms = {7, 8};
  eop.WideUniforms = {9, 10};
  eop.Images[1] = scene::NewImageRGBA(2, 2, std::vector<uint8_t>(16, 255));
  AddFill(s, {0, 0, 20, 20}, kBlue);
  Op& op = s.Ops.emplace_back();
  op.Kind = OpKind::kEffect;
  op.Rect = {40, 30, 60, 40};
  op.Opacity = 0.5f;
  AddFill(s, {0, 40, 20, 20}, kBlue);
  b.Build(s, tex.Fn());
  // The effect splits the two plain fills, which would otherwise share a batch, because order of
  // drawing must be kept.
  ASSERT_EQ(b.Batches.size(), 3u);
  const Batch& e = b.Batches[1];
  EXPECT_EQ(e.Effect, glass.get());
  // The pointers are compared, not the contents: the batch refers to the scene's own record, which
  // must therefore outlive the use of the batch.
  EXPECT_EQ(e.Shader, &s.Effects[0]);
  EXPECT_EQ(std::vector<uint32_t>(e.Uniforms.begin(), e.Uniforms.end()),
            (std::vector<uint32_t>{7, 8}));
  // Textures keep the slot numbers of Images, with 0 for slots that have no image.
  EXPECT_EQ(e.Textures, (std::array<uint64_t, 4>{0, 1, 0, 0}));
  ASSERT_EQ(b.Backdrops.size(), 1u);
  // Backdrop counts from 1: the value 1 refers to Backdrops[0].
  EXPECT_EQ(e.Backdrop, 1);
  const scene::Backdrop& bd = b.Backdrops[0];
  EXPECT_EQ(bd.Down, 4);
  const Instance& inst = b.Instances[static_cast<size_t>(e.Start)];
  // The third value repeats the backdrop's down-sampling factor, 4 for this blur of 8, and the
  // fourth is the op's opacity.
  EXPECT_EQ(inst.Params, (Float4{kKindEffect, 0, 4, 0.5f}));
  EXPECT_EQ(inst.Inner, (Float4{1, 2, 3, 4}));
  scene::IPoint size = bd.Size();
  EXPECT_EQ(inst.UV, (Float4{static_cast<float>(bd.Area.Min.X), static_cast<float>(bd.Area.Min.Y),
                             static_cast<float>(size.X), static_cast<float>(size.Y)}));
  EXPECT_EQ(b.BackdropSize(), (std::pair<int, int>{size.X, size.Y}));

  // A wide target takes its uniforms from WideUniforms; nothing else in the scene changes.
  b.Wide = true;
  b.Build(s, tex.Fn());
  EXPECT_EQ(std::vector<uint32_t>(b.Batches[1].Uniforms.begin(), b.Batches[1].Uniforms.end()),
            (std::vector<uint32_t>{9, 10}));
}

// Checks structure rather than pixels, since malformed input has no exact expected drawing. NaN,
// infinite, huge and negative sizes go through fills and shadows, followed by ranges and indices
// that point nowhere.
TEST(Builder, BrokenFramesDrawWhatTheyCanAndNeverCrash) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  scene::Scene s = NewScene(300, 200);
  s.Ops.emplace_back().Kind = OpKind::kPopClip;
  Op& clip = s.Ops.emplace_back();
  clip.Kind = OpKind::kPushClip;
  clip.Rect = {-1e9f, -1e9f, 2e9f, 2e9f};
  clip.Radii = {nan, 5, inf, 1e30f};
  for (scene::Rect r : {scene::Rect{nan, 0, 10, 10}, scene::Rect{0, 0, inf, 10},
                        scene::Rect{-1e30f, -1e30f, 2e30f, 2e30f}, scene::Rect{5, 5, -10, 10}}) {
    Op& op = AddFill(s, r, kBlue);
    op.Radii = {1e30f, nan, 3, -4};
    op.Border = {inf, 1e30f, nan, 2};
    op.BorderColor = kBlue;
    op.Paint = PaintKind::kRadialStops;
    op.Stops = {-3, 7};
    op.Wide = 9;
    Op& shadow = s.Ops.emplace_back();
    shadow.Kind = OpKind::kShadow;
    shadow.Rect = r;
    shadow.Cast = r;
    shadow.Blur = 1e30f;
    shadow.Continuous = true;
    shadow.Radii = shadow.CastRadii = {1e30f, 1e30f, 1e30f, 1e30f};
  }
  Op& run = s.Ops.emplace_back();
  run.Kind = OpKind::kGlyphs;
  // The run starts after it ends, and the scene has no glyphs at all.
  run.Start = 5;
  run.End = 2;
  Op& image = s.Ops.emplace_back();
  image.Kind = OpKind::kImage;
  image.Rect = {0, 0, 10, 10};
  Op& effect = s.Ops.emplace_back();
  effect.Kind = OpKind::kEffect;
  effect.Rect = {0, 0, 10, 10};
  // There is no effect 4, as Effects is empty.
  effect.Start = 4;
  Op& tilted = AddFill(s, {0, 0, 10, 10}, kBlue);
  // Scaling x by 0 leaves a matrix without an inverse, which prepare rejects.
  tilted.Transform = scene::Scaling(0, 1);
  s.Ops.emplace_back().Kind = OpKind::kPopClip;
  // One clip was pushed, so this second pop finds the stack already at its root.
  s.Ops.emplace_back().Kind = OpKind::kPopClip;
  AddFill(s, {-1e9f, -1e9f, 2e9f, 2e9f}, kWhite);
  for (bool opaque : {false, true}) {
    Builder b;
    // The second round turns on opaque cores, classes and clip skipping; the corner splitter is
    // installed in both.
    b.Classes = b.Opaque = b.ClipSkip = opaque;
    b.SplitCorners();
    b.Build(s, testing::NoTexture);
    ASSERT_EQ(b.OpStart.size(), s.Ops.size() + 1);
    EXPECT_EQ(b.OpStart.back(), static_cast<int32_t>(b.Instances.size()));
    // Equal neighbours are allowed, because an op that draws nothing owns an empty range.
    for (size_t i = 0; i + 1 < b.OpStart.size(); i++) EXPECT_LE(b.OpStart[i], b.OpStart[i + 1]);
    int drawn = 0;
    for (const Batch& batch : b.Batches) drawn += batch.Count;
    // Every instance must belong to one batch: a lower sum means some are not drawn, a higher one
    // that some are drawn twice.
    EXPECT_EQ(drawn, static_cast<int>(b.Instances.size()));
  }
}

TEST(ImageBlurPass, ReadsTheDownSampledArea) {
  Pass p = ImageBlurPass(scene::IRect::FromXYWH(3, 5, 17, 9), 2, 4, 1.5f, 0, 1);
  // Halving 17 x 9 and rounding up gives 9 x 5 texels, and the limit is the last valid index on
  // each axis, 8 and 4. The area's offset (3, 5) does not appear in Origin.
  EXPECT_EQ(p.Limit, (std::array<int32_t, 2>{8, 4}));
  EXPECT_EQ(p.Dir, (std::array<int32_t, 2>{0, 1}));
  EXPECT_EQ(p.Origin, (std::array<int32_t, 2>{0, 0}));
  EXPECT_EQ(p.Mode, kPassClear);
  EXPECT_EQ(p.Down, 0);
}

TEST(SourceSum, MatchesTheStandardVectorsAndIgnoresCRLF) {
  EXPECT_EQ(SourceSum(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(SourceSum("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // These 56 bytes, with the padding byte and the 8-byte length, come to 65 and so spill into a
  // second 64-byte block.
  EXPECT_EQ(SourceSum("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(SourceSum("a\r\nb\r\n"), SourceSum("a\nb\n"));
  EXPECT_NE(SourceSum("a\rb"), SourceSum("a\nb")) << "a lone CR is kept";
  EXPECT_NE(SourceSum("a\r\r\nb"), SourceSum("a\nb")) << "one pass: the first CR stays";
}

}  // namespace
}  // namespace orvo::gpu
