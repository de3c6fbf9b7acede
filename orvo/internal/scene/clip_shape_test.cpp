/*
 * Pins down how clip shapes are taken from push-clip ops and when an op counts as reshaped. Two
 * small builders supply a plain rounded clip and a numbered stop list, and each test alters one
 * aspect at a time and compares whole values. The cases cover stop ranges, masks and their
 * versions, folded translations, and glyph transforms reached through runs or effects.
 */
#include "orvo/internal/scene/clip_shape.h"

#include <gtest/gtest.h>

#include <vector>

#include "orvo/internal/scene/image.h"

namespace orvo::scene {
namespace {

Op clipOp() {
  Op op;
  op.Kind = OpKind::kPushClip;
  op.Rect = {10, 20, 100, 50};
  op.Radii = {4, 4, 4, 4};
  op.Continuous = true;
  return op;
}

std::vector<Stop> stops(int n) {
  std::vector<Stop> out;
  // The index goes into the red channel, so a stop compared later also proves which position it
  // was taken from.
  for (int i = 0; i < n; i++) out.push_back({Color{static_cast<uint8_t>(i), 0, 0, 255}, i / 40.0f});
  return out;
}

TEST(ClipShape, TakesAtMost32StopsOfAValidRange) {
  std::vector<Stop> all = stops(50);
  Op op = clipOp();
  op.Paint = PaintKind::kLinearStops;
  op.Stops = {5, 45};
  ClipShape shape = ClipShapeOf(op, all);
  ASSERT_EQ(shape.Stops.size(), 32u);
  EXPECT_EQ(shape.Stops.front(), all[5]);
  // The range starts at 5 and 32 stops are taken, so the last one is 5 + 31 = 36.
  EXPECT_EQ(shape.Stops.back(), all[36]);
  EXPECT_TRUE(shape.Masks());

  // In turn: a negative start, an empty range, a reversed one, and an end past the 50 stops.
  for (std::array<int32_t, 2> bad : {std::array<int32_t, 2>{-1, 3}, {3, 3}, {4, 2}, {40, 51}}) {
    op.Stops = bad;
    EXPECT_TRUE(ClipShapeOf(op, all).Stops.empty()) << bad[0] << "," << bad[1];
  }
  // Only paints with stops read them.
  op.Paint = PaintKind::kLinear;
  op.Stops = {0, 4};
  EXPECT_TRUE(ClipShapeOf(op, all).Stops.empty());
}

TEST(ClipShape, PlainClipCopiesGeometryOnly) {
  Op op = clipOp();
  op.Color = {1, 2, 3, 4};
  op.Gradient = {1, 2, 3, 4};
  ClipShape shape = ClipShapeOf(op, {});
  EXPECT_EQ(shape.Rect, op.Rect);
  EXPECT_EQ(shape.Radii, op.Radii);
  EXPECT_TRUE(shape.Continuous);
  EXPECT_EQ(shape.Color, Color{});
  EXPECT_EQ(shape.Gradient, Float4{});
  EXPECT_FALSE(shape.Masks());
  EXPECT_EQ(shape.MaskVersion, 0u);

  auto mask = NewImageRGBA(2, 2, {});
  mask->Changed();
  op.Image = mask;
  op.Src = {0, 0, 2, 2};
  ClipShape masked = ClipShapeOf(op, {});
  EXPECT_TRUE(masked.Masks());
  EXPECT_EQ(masked.MaskVersion, 2u);
  EXPECT_EQ(masked.MaskSrc, op.Src);
  EXPECT_FALSE(masked.Same(shape));
  EXPECT_TRUE(masked.Same(ClipShapeOf(op, {})));
  // The image object stays the same here, so only the recorded version can tell the two shapes
  // apart.
  mask->Changed();
  EXPECT_FALSE(masked.Same(ClipShapeOf(op, {})));
}

TEST(ClipShape, MovedClipOpFoldsPureTranslations) {
  Op op = clipOp();
  op.Transform = Translation(5, -5);
  op.Paint = PaintKind::kLinear;
  op.Gradient = {0, 0, 100, 0};
  Op moved = MovedClipOp(op);
  EXPECT_EQ(moved.Rect, (Rect{15, 15, 100, 50}));
  EXPECT_EQ(moved.Transform, Affine{});
  // Both end points move by (5, -5), so the direction and length of the gradient are kept.
  EXPECT_EQ(moved.Gradient, (Float4{5, -5, 105, -5}));

  op.Paint = PaintKind::kRadialStops;
  op.Gradient = {50, 50, 30, 0};
  // Only the centre moves; the 30 is not a position and must survive the fold.
  EXPECT_EQ(MovedClipOp(op).Gradient, (Float4{55, 45, 30, 0}));
  op.Paint = PaintKind::kStripes;
  op.Gradient = {1, 0, 4, 8};
  EXPECT_EQ(MovedClipOp(op).Gradient, op.Gradient);

  // The scale makes this more than a translation, so neither the rectangle nor the transform may
  // change.
  op.Transform = Translation(5, 5).Mul(Scaling(2, 2));
  Op kept = MovedClipOp(op);
  EXPECT_EQ(kept.Rect, op.Rect);
  EXPECT_EQ(kept.Transform, op.Transform);
  // The clip shape of a translated clip is untransformed.
  op.Transform = Translation(1, 1);
  EXPECT_EQ(ClipShapeOf(op, {}).Transform, Affine{});
}

TEST(ClipShape, ReshapedLooksAtGlyphsOfRunsAndMaskedEffects) {
  Scene s;
  s.Glyphs.resize(4);
  s.Glyphs[2].Transform = Rotation(10);
  s.Glyphs[1].Transform = Translation(3, 0);
  // Effect 0 reaches only the rotated glyph 2; effect 1 reaches glyphs 0 and 1, which at most
  // move.
  s.Effects.emplace_back().Glyphs = {2, 3};
  s.Effects.emplace_back().Glyphs = {0, 2};

  Op fill;
  EXPECT_FALSE(Reshaped(s, fill));
  fill.Transform = Translation(4, 4);
  EXPECT_FALSE(Reshaped(s, fill));
  // Mirroring keeps every size but still counts as a change of shape.
  fill.Transform = Scaling(1, -1);
  EXPECT_TRUE(Reshaped(s, fill));

  Op run;
  run.Kind = OpKind::kGlyphs;
  run.Start = 0;
  run.End = 2;
  EXPECT_FALSE(Reshaped(s, run));
  // The end is exclusive, so 3 is the first value that brings in the rotated glyph 2.
  run.End = 3;
  EXPECT_TRUE(Reshaped(s, run));
  run.End = 9;  // invalid range
  EXPECT_FALSE(Reshaped(s, run));

  Op effect;
  effect.Kind = OpKind::kEffect;
  effect.Start = 0;
  EXPECT_TRUE(Reshaped(s, effect));
  effect.Start = 1;
  EXPECT_FALSE(Reshaped(s, effect));
  effect.Start = 7;
  EXPECT_FALSE(Reshaped(s, effect));
}

}  // namespace
}  // namespace orvo::scene
