/*
 * Checks the transforms without an engine or a layout pass: nodes get their boxes by hand, setters
 * run on them, and points are mapped through transformAt and compared with values worked out on
 * paper. Further tests cover flattening, back faces, the fatal checks and the rounded hit shape.
 * Boxes of size zero at (0, 0) put the pivot at (0, 0), which keeps the origin out of the
 * arithmetic.
 */
#include "orvo/ui/paint/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orvo/internal/scene/fold.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {
namespace {

scene::Vec2 at(const scene::Affine& a, float x, float y) { return a.Point(x, y); }

node boxAt(float x, float y, float w, float h) {
  node n;
  n.x = x;
  n.y = y;
  n.w = w;
  n.h = h;
  return n;
}

TEST(Transform, NeutralConstructorsAreIdentity) {
  EXPECT_TRUE(Translation(0, 0).IsIdentity());
  EXPECT_TRUE(scene::FoldingTranslations());
  EXPECT_TRUE(Scaling(1, 1).IsIdentity());
  EXPECT_TRUE(Skewing(0, 0).IsIdentity());
  // A whole turn has to come out unset, not as a matrix with rounding residue.
  EXPECT_TRUE(Rotation(360).IsIdentity());
  node n;
  n.Translate(0, 0);
  EXPECT_TRUE(n.rare().transform.IsIdentity());
}

TEST(Transform, SettersApplyInOrder) {
  // Scale then translate: the translation is not scaled.
  node n = boxAt(0, 0, 0, 0);
  n.Scale(2, 2)->Translate(10, 0)->TransformOrigin(0, 0);
  scene::Vec2 p = at(transformAt(n, 0, 0), 1, 1);
  // The scale gives 2 and the translation adds 10; the reverse order would give (1 + 10) * 2 = 22.
  EXPECT_FLOAT_EQ(p.X, 12);
  EXPECT_FLOAT_EQ(p.Y, 2);
}

TEST(Transform, SkewMapsAboutTheOrigin) {
  node n = boxAt(0, 0, 0, 0);
  n.Skew(45, 0);
  scene::Vec2 p = at(transformAt(n, 0, 0), 0, 10);
  // tan 45 is 1, so y = 10 pushes x from 0 to 10.
  EXPECT_NEAR(p.X, 10, 1e-4);
  EXPECT_NEAR(p.Y, 10, 1e-4);
  Transform extreme = Skewing(90, 0);  // a finite tangent of about 1.6e16
  EXPECT_GT(extreme.m.C, 1e15f);
}

TEST(Transform, RotationIsAboutTheCentreByDefault) {
  node n = boxAt(10, 10, 20, 20);
  n.Transform(Rotation(90));
  // The centre (20, 20) stays; the top-left corner moves to the top-right.
  scene::Vec2 c = at(transformAt(n, 10, 10), 20, 20);
  EXPECT_NEAR(c.X, 20, 1e-4);
  EXPECT_NEAR(c.Y, 20, 1e-4);
  scene::Vec2 tl = at(transformAt(n, 10, 10), 10, 10);
  // Relative to the centre the corner is (-10, -10); a quarter turn makes it (10, -10), which is
  // (30, 10) in place.
  EXPECT_NEAR(tl.X, 30, 1e-4);
  EXPECT_NEAR(tl.Y, 10, 1e-4);
  // The pivot is now the corner itself, so the same rotation leaves it where it is.
  n.TransformOrigin(0, 0);
  scene::Vec2 same = at(transformAt(n, 10, 10), 10, 10);
  EXPECT_NEAR(same.X, 10, 1e-4);
  EXPECT_NEAR(same.Y, 10, 1e-4);
}

TEST(Transform, PercentTranslationAccumulatesAndTransformDropsIt) {
  node n = boxAt(0, 0, 200, 50);
  n.TranslatePercent(50, 0);
  EXPECT_FLOAT_EQ(at(transformAt(n, 0, 0), 0, 0).X, 100);
  n.TranslatePercent(50, 0);
  // The two calls add up to 100 percent of the 200 px width.
  EXPECT_FLOAT_EQ(at(transformAt(n, 0, 0), 0, 0).X, 200);
  n.Transform(Scaling(1, 1));
  // Scaling(1, 1) is unset, so a leftover percentage would be the one thing making the result set.
  EXPECT_FALSE(transformAt(n, 0, 0).Set);
}

TEST(Transform, PoseAppliesAfterTheOwnTransform) {
  node n = boxAt(0, 0, 10, 10);
  n.Translate(5, 0);
  n.more().poseM = scene::Scaling(2, 2);
  n.TransformOrigin(0, 0);
  // (1 + 5) * 2 = 12; a pose applied first would give 1 * 2 + 5 = 7.
  EXPECT_FLOAT_EQ(at(transformAt(n, 0, 0), 1, 0).X, 12);
}

TEST(Transform, BackfaceOfAHalfTurn) {
  node n;
  n.RotateY(180)->BackfaceHidden();
  EXPECT_TRUE(n.rare().transform.facesAway());
  EXPECT_TRUE(n.rare().backface);
  EXPECT_FALSE(RotationY(30).facesAway());
  // A half turn in the plane is a 2D transform with no matrix, so it cannot face away.
  EXPECT_FALSE(Rotation(180).facesAway());
  // Without culling it paints mirrored.
  scene::Affine f = RotationY(180).flat();
  EXPECT_NEAR(f.A, -1, 1e-6);
}

TEST(Transform, FlatCollapsesAZeroWeight) {
  Mat4 m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  Transform t{{}, std::make_shared<const Mat4>(m)};
  scene::Affine f = t.flat();
  EXPECT_TRUE(f.Set);
  // Having no inverse is what makes containsInWindow reject a collapsed element.
  EXPECT_FALSE(f.Inverse().has_value());
  EXPECT_FALSE(RotationX(0).flat().Set);  // an identity 3D matrix flattens unset
}

TEST(Transform, PerspectiveShrinksFarPoints) {
  EXPECT_NEAR(Perspective(500).mat4()[14], -1.0f / 500, 1e-9);
  // Rotated about y, the right half moves away (z < 0 ... w > 1) and shrinks.
  Transform t = RotationY(60).Then(Perspective(500));
  // The rotation's cosine, 0.5, scales the perspective term.
  EXPECT_NEAR(t.mat4()[14], -0.5f / 500, 1e-7);
  scene::Affine f = t.flat();
  ASSERT_TRUE(f.Set);
  scene::Vec2 right = f.Point(100, 0);
  scene::Vec2 left = f.Point(-100, 0);
  // About 42.6 on the right against 60.5 on the left, as w is 1.173 and 0.827; a plain affine
  // would give equal distances.
  EXPECT_NE(std::abs(right.X), std::abs(left.X));
}

TEST(TransformDeathTest, BadValuesEndTheProgram) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_DEATH(Perspective(0), "ui: Perspective's distance must be positive");
  EXPECT_DEATH(Perspective(nan), "ui: transform values must be finite");
  EXPECT_DEATH(Translation(std::numeric_limits<float>::infinity(), 0),
               "ui: transform values must be finite");
  node n;
  EXPECT_DEATH(n.TransformOrigin(nan, 0), "ui: transform values must be finite");
  // Each factor fits in a float, but 1e60 does not: the check on the product in Then ends the
  // program, not the one in Scaling.
  EXPECT_DEATH(Scaling(1e30f, 1).Then(Scaling(1e30f, 1)), "ui: transform values must be finite");
}

TEST(RoundedContains, EdgesAndCorners) {
  scene::Rect r{0, 0, 100, 50};
  EXPECT_TRUE(roundedContains(r, 0, 0, {}));
  // x = 100 is the right edge, which is already outside, while (0, 0) is inside.
  EXPECT_FALSE(roundedContains(r, 100, 10, {}));
  EXPECT_FALSE(roundedContains(r, 10, 50, {}));
  EXPECT_FALSE(roundedContains(r, 1, 1, {20, 20, 20, 20}));
  EXPECT_TRUE(roundedContains(r, 20, 20, {20, 20, 20, 20}));
  // The same point that a radius of 20 cuts off is inside once the first radius, the top-left one,
  // is 0.
  EXPECT_TRUE(roundedContains(r, 1, 1, {0, 20, 20, 20}));
}

}  // namespace
}  // namespace orvo::ui
