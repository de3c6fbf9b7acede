/*
 * Tests folding mostly by address: Fold returns a reference to its input when nothing folded and
 * to the folder's own copy otherwise, so comparing pointers tells the two apart. The switch is
 * process-wide and cannot be turned off again, so tests that need it call FoldTranslations
 * themselves, and the off state is examined in a child process.
 */
#include "orvo/internal/scene/fold.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvo::scene {
namespace {

// One run over two glyphs. The positions include 2.5 and -2.5 because halves on both sides of zero
// tell std::round from rounding to even or upwards.
Scene glyphScene(Affine transform) {
  Scene s;
  s.Glyphs.push_back({{}, 1.4f, 2.5f, 5, 5});
  s.Glyphs.push_back({{}, -2.5f, 7.6f, 5, 5});
  Op& run = s.Ops.emplace_back();
  run.Kind = OpKind::kGlyphs;
  run.Rect = {0, 0, 20, 20};
  run.Start = 0;
  run.End = 2;
  run.Transform = transform;
  return s;
}

TEST(Fold, IsOffUntilSwitchedOn) {
  // The threadsafe style runs the test binary anew for the child instead of continuing from a
  // plain fork, so the flag starts out false there. Exit code 1 means folding was already on, 2
  // that switching on had no effect.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process starts with folding off, whatever other tests did here.
  EXPECT_EXIT(
      {
        Scene s = glyphScene(Translation(3, 0));
        TranslationFolder folder;
        if (FoldingTranslations() || &folder.Fold(s) != &s) std::exit(1);
        FoldTranslations();
        FoldTranslations();
        std::exit(FoldingTranslations() && &folder.Fold(s) != &s ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Fold, GlyphRunsFoldOnlyWholePixelMoves) {
  FoldTranslations();
  TranslationFolder folder;
  Scene half = glyphScene(Translation(0.5f, 0));
  // Half a pixel is not a whole move, so the run keeps its transform and no copy is made.
  EXPECT_EQ(&folder.Fold(half), &half);

  Scene whole = glyphScene(Translation(3, 0));
  const Scene& folded = folder.Fold(whole);
  ASSERT_NE(&folded, &whole);
  EXPECT_EQ(folded.Ops[0].Transform, Affine{});
  EXPECT_EQ(folded.Ops[0].Rect, (Rect{3, 0, 20, 20}));
  // Each glyph is rounded (half away from zero) before the 3 is added.
  EXPECT_EQ(folded.Glyphs[0].X, 4);
  EXPECT_EQ(folded.Glyphs[0].Y, 3);
  // -2.5 rounds to -3, and 3 more gives 0; rounding upwards would have given 1.
  EXPECT_EQ(folded.Glyphs[1].X, 0);
  EXPECT_EQ(folded.Glyphs[1].Y, 8);
  // The input is never modified.
  EXPECT_EQ(whole.Glyphs[0].X, 1.4f);
  EXPECT_EQ(whole.Ops[0].Transform, Translation(3, 0));

  Scene ownTransform = glyphScene(Translation(3, 0));
  // A single glyph with its own transform keeps the whole run from folding.
  ownTransform.Glyphs[1].Transform = Translation(1, 0);
  EXPECT_EQ(&folder.Fold(ownTransform), &ownTransform);
  Scene badRange = glyphScene(Translation(3, 0));
  // The scene has two glyphs, so an End of 5 fails the range check and the op is left as it was.
  badRange.Ops[0].End = 5;
  EXPECT_EQ(&folder.Fold(badRange), &badRange);
}

TEST(Fold, FoldsByKind) {
  FoldTranslations();
  struct Case {
    OpKind kind;
    Affine transform;
    bool folds;
  };
  // Fractional moves fold for fills, shadows and clips but not for images. Kind 9 matches no case
  // and must come back unfolded, as must a scaling and the default transform, which are not
  // translations to fold.
  const Case cases[] = {
      {OpKind::kFill, Translation(0.5f, 0.25f), true},
      {OpKind::kShadow, Translation(0.5f, 0), true},
      {OpKind::kPushClip, Translation(0.5f, 0), true},
      {OpKind::kImage, Translation(2, 3), true},
      {OpKind::kImage, Translation(2.5f, 3), false},
      {OpKind::kPopClip, Translation(2, 3), false},
      {OpKind::kEffect, Translation(2, 3), false},
      {OpKind::kHole, Translation(2, 3), false},
      {static_cast<OpKind>(9), Translation(2, 3), false},
      {OpKind::kFill, Scaling(2, 2), false},
      {OpKind::kFill, Affine{}, false},
  };
  for (const Case& c : cases) {
    Scene s;
    Op& op = s.Ops.emplace_back();
    op.Kind = c.kind;
    op.Transform = c.transform;
    TranslationFolder folder;
    EXPECT_EQ(&folder.Fold(s) != &s, c.folds) << static_cast<int>(c.kind);
  }
}

TEST(Fold, MovesGeometryAndLeavesOtherOpsAlone) {
  FoldTranslations();
  Scene s;
  Op& first = s.Ops.emplace_back();  // before the first folding op: copied as is
  first.Kind = OpKind::kEffect;
  first.Transform = Translation(1, 1);
  Op& fill = s.Ops.emplace_back();
  fill.Rect = {0, 0, 10, 10};
  fill.Paint = PaintKind::kConicStops;
  fill.Gradient = {5, 5, 1, 0};
  fill.Transform = Translation(10, 20);
  Op& shadow = s.Ops.emplace_back();
  shadow.Kind = OpKind::kShadow;
  shadow.Rect = {0, 0, 10, 10};
  shadow.Transform = Translation(10, 20);
  Op& castShadow = s.Ops.emplace_back();
  castShadow = shadow;
  castShadow.Cast = {1, 1, 8, 8};
  Op& rotated = s.Ops.emplace_back();
  rotated.Transform = Rotation(45);

  TranslationFolder folder;
  const Scene& f = folder.Fold(s);
  ASSERT_NE(&f, &s);
  EXPECT_EQ(f.Ops[0].Transform, Translation(1, 1));
  EXPECT_EQ(f.Ops[1].Rect, (Rect{10, 20, 10, 10}));
  // Only the first two values are a position and move, 5 + 10 and 5 + 20; the other two stay.
  EXPECT_EQ(f.Ops[1].Gradient, (Float4{15, 25, 1, 0}));
  EXPECT_EQ(f.Ops[2].Rect, (Rect{10, 20, 10, 10}));
  EXPECT_EQ(f.Ops[2].Cast, Rect{});  // an empty Cast stays where it is
  EXPECT_EQ(f.Ops[3].Cast, (Rect{11, 21, 8, 8}));
  // An op that cannot fold keeps its transform even when ops before it were folded.
  EXPECT_EQ(f.Ops[4].Transform, Rotation(45));
}

}  // namespace
}  // namespace orvo::scene
