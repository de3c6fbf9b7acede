#include "orvo/internal/scene/transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvo::scene {
namespace {

Affine linear(float a, float b, float c, float d) { return {a, b, c, d, 0, 0, 0, 0, true}; }

TEST(Affine, ConstructorsReturnUnsetForIdentity) {
  EXPECT_EQ(Translation(0, 0), Affine{});
  EXPECT_EQ(Scaling(1, 1), Affine{});
  EXPECT_EQ(Translation(2, 0), (Affine{1, 0, 0, 1, 2, 0, 0, 0, true}));
  EXPECT_EQ(Scaling(2, 3), (Affine{2, 0, 0, 3, 0, 0, 0, 0, true}));
}

TEST(Affine, RotationIsExactAtQuarterTurns) {
  struct Case {
    double degrees;
    Affine want;
  };
  const Case cases[] = {
      {0, {}},
      {360, {}},
      {-720, {}},
      {90, linear(0, 1, -1, 0)},
      {450, linear(0, 1, -1, 0)},
      {-90, linear(0, -1, 1, 0)},
      {270, linear(0, -1, 1, 0)},
      {180, linear(-1, 0, 0, -1)},
      {-180, linear(-1, 0, 0, -1)},
  };
  for (const Case& c : cases) EXPECT_EQ(Rotation(c.degrees), c.want) << c.degrees;
  Affine thirty = Rotation(30);
  EXPECT_FLOAT_EQ(thirty.A, std::sqrt(3.0f) / 2);
  EXPECT_FLOAT_EQ(thirty.B, 0.5f);
  EXPECT_FLOAT_EQ(thirty.C, -0.5f);
  EXPECT_TRUE(thirty.Set);
  // Clockwise on screen: +x turns towards +y.
  Vec2 p = Rotation(90).Point(1, 0);
  EXPECT_EQ(p, (Vec2{0, 1}));
}

TEST(Affine, Mul) {
  EXPECT_EQ(Translation(3, 4).Mul(Translation(-3, -4)), Affine{});
  EXPECT_EQ(Affine{}.Mul(Scaling(2, 2)), Scaling(2, 2));
  EXPECT_EQ(Scaling(2, 2).Mul(Affine{}), Scaling(2, 2));
  EXPECT_EQ(Scaling(2, 2).Mul(Scaling(0.5f, 0.5f)), Affine{});
  // The argument applies first: scale (1, 2) by 2 then move by (10, 0).
  Affine m = Translation(10, 0).Mul(Scaling(2, 2));
  EXPECT_EQ(m.Point(1, 2), (Vec2{12, 4}));
  Affine n = Scaling(2, 2).Mul(Translation(10, 0));
  EXPECT_EQ(n.Point(1, 2), (Vec2{22, 4}));
  // With a projective row the product is normalised to a corner of 1.
  Affine persp{1, 0, 0, 1, 0, 0, 0.01f, 0, true};
  Affine p = persp.Mul(Translation(5, 0));
  Vec2 direct = persp.Point(6, 3);
  Vec2 viaProduct = p.Point(1, 3);
  EXPECT_NEAR(viaProduct.X, direct.X, 1e-5);
  EXPECT_NEAR(viaProduct.Y, direct.Y, 1e-5);
  EXPECT_TRUE(p.Perspective());
}

TEST(Affine, Inverse) {
  EXPECT_FALSE(Scaling(0, 1).Inverse());
  EXPECT_FALSE((Affine{NAN, 0, 0, 1, 0, 0, 0, 0, true}).Inverse());
  std::optional<Affine> unset = Affine{}.Inverse();
  ASSERT_TRUE(unset);
  EXPECT_EQ(*unset, Affine{});
  EXPECT_EQ(Translation(3, -4).Inverse(), Translation(-3, 4));

  Affine t = Translation(7, 3).Mul(Rotation(30)).Mul(Scaling(2, 0.5f));
  std::optional<Affine> inv = t.Inverse();
  ASSERT_TRUE(inv);
  Vec2 p = t.Point(5, -2);
  Vec2 back = inv->Point(p.X, p.Y);
  EXPECT_NEAR(back.X, 5, 1e-4);
  EXPECT_NEAR(back.Y, -2, 1e-4);

  Affine persp{1.2f, 0.1f, -0.2f, 0.9f, 4, 5, 0.001f, 0.002f, true};
  std::optional<Affine> pinv = persp.Inverse();
  ASSERT_TRUE(pinv);
  Vec2 q = persp.Point(30, 40);
  Vec2 qback = pinv->Point(q.X, q.Y);
  EXPECT_NEAR(qback.X, 30, 1e-3);
  EXPECT_NEAR(qback.Y, 40, 1e-3);
  EXPECT_FALSE((Affine{1, 0, 0, 1, 0, 0, 1, 0, true}.Mul(Scaling(0, 1))).Inverse());
}

TEST(Affine, PointKeepsTheWeightPositive) {
  Affine t{1, 0, 0, 1, 0, 0, -1, 0, true};
  // 1 - 2 = -1 would flip the point; it is divided by 1e-6 instead.
  Vec2 p = t.Point(2, 3);
  EXPECT_FLOAT_EQ(p.X, 2 / 1e-6f);
  EXPECT_FLOAT_EQ(p.Y, 3 / 1e-6f);
  EXPECT_FLOAT_EQ(t.W(2, 3), -1);
  EXPECT_EQ(Affine{}.W(2, 3), 1);
}

TEST(Affine, Bounds) {
  Rect r{10, 20, 30, 40};
  EXPECT_EQ(Affine{}.Bounds(r), r);
  EXPECT_EQ(Scaling(-2, 1).Bounds(r), (Rect{-80, 20, 60, 40}));
  EXPECT_EQ(Rotation(90).Bounds(r), (Rect{-60, 10, 40, 30}));
  // Partly behind the horizon (x = 10 gives 1 - 1 = 0).
  Affine persp{1, 0, 0, 1, 0, 0, -0.1f, 0, true};
  EXPECT_EQ(persp.Bounds({0, 0, 20, 20}), (Rect{-1e6f, -1e6f, 2e6f, 2e6f}));
  Rect front = persp.Bounds({0, 0, 5, 5});
  EXPECT_FLOAT_EQ(front.X, 0);
  EXPECT_FLOAT_EQ(front.W, 10);
}

TEST(Affine, VectorsPixelsAndTranslation) {
  Affine t = Translation(5, 5).Mul(Scaling(2, 3));
  EXPECT_EQ(t.VectorAt({1, 1}, {1, 1}), (Vec2{2, 3}));
  EXPECT_EQ(Affine{}.VectorAt({1, 1}, {4, 5}), (Vec2{4, 5}));
  Affine persp{1, 0, 0, 1, 0, 0, 0.5f, 0, true};
  Vec2 v = persp.VectorAt({0, 0}, {1, 0});
  EXPECT_FLOAT_EQ(v.X, 1 / 1.5f);

  Affine inPoints{1, 0, 0, 1, 3, 4, 0.2f, 0.4f, true};
  EXPECT_EQ(inPoints.Pixels(2), (Affine{1, 0, 0, 1, 6, 8, 0.1f, 0.2f, true}));
  EXPECT_EQ(Affine{}.Pixels(2), Affine{});

  EXPECT_EQ(Translation(3, 4).Translation(), (Vec2{3, 4}));
  EXPECT_FALSE(Affine{}.Translation());
  EXPECT_FALSE(t.Translation());
  EXPECT_FALSE(Translation(3, 4).Reshapes());
  EXPECT_TRUE(t.Reshapes());
}

}  // namespace
}  // namespace orvo::scene
