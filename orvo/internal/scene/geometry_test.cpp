/*
 * Pins down the edge rules of the geometry types: half-open bounds, empty and reversed rectangles,
 * premultiplied colours and saturating conversion.
 */
#include "orvo/internal/scene/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvo::scene {
namespace {

TEST(Rect, IntersectWithoutOverlapKeepsTheLargerOriginAndNoSize) {
  Rect a{0, 0, 10, 10};
  EXPECT_EQ(a.Intersect({5, 5, 10, 10}), (Rect{5, 5, 5, 5}));
  Rect none = a.Intersect({20, 30, 5, 5});
  EXPECT_EQ(none, (Rect{20, 30, 0, 0}));
  EXPECT_TRUE(none.Empty());
  EXPECT_TRUE((Rect{0, 0, 0, 4}).Empty());
  // A not-a-number width counts as empty because Empty negates W > 0 rather than testing W <= 0.
  EXPECT_TRUE((Rect{0, 0, NAN, 4}).Empty());
}

TEST(Rect, ContainsIsHalfOpen) {
  Rect r{1, 1, 2, 2};
  EXPECT_TRUE(r.Contains(1, 1));
  EXPECT_TRUE(r.Contains(2.9f, 2.9f));
  // The right edge is 1 + 2 = 3 and is itself outside.
  EXPECT_FALSE(r.Contains(3, 2));
  EXPECT_FALSE(r.Contains(0.99f, 2));
}

TEST(Color, PremulScalesByAlphaAndOpacity) {
  Float4 p = Color{255, 102, 0, 51}.Premul(1);
  EXPECT_FLOAT_EQ(p[3], 0.2f);
  EXPECT_FLOAT_EQ(p[0], 0.2f);
  // Green is 102 / 255 = 0.4, times the alpha 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(p[1], 0.08f);
  EXPECT_FLOAT_EQ(p[2], 0);
  EXPECT_FLOAT_EQ((Color{255, 255, 255, 255}.Premul(0.5f)[3]), 0.5f);
}

TEST(IRect, SetOperations) {
  IRect a = IRect::FromXYWH(0, 0, 10, 10);
  IRect b = IRect::FromXYWH(5, 5, 10, 10);
  EXPECT_EQ(a.Intersect(b), IRect::FromXYWH(5, 5, 5, 5));
  // Touching edges share no pixel, since Max is exclusive; the result is the zero rectangle.
  EXPECT_EQ(a.Intersect(IRect::FromXYWH(10, 0, 5, 5)), IRect{});
  EXPECT_EQ(a.Union(b), IRect::FromXYWH(0, 0, 15, 15));
  EXPECT_EQ(a.Union(IRect{}), a);
  EXPECT_TRUE(a.Overlaps(b));
  EXPECT_FALSE(a.Overlaps(IRect::FromXYWH(10, 0, 5, 5)));
  // Zero width, so it overlaps nothing although it lies within a.
  EXPECT_FALSE(a.Overlaps(IRect::FromXYWH(3, 3, 0, 5)));
  EXPECT_TRUE(IRect::FromXYWH(2, 2, 3, 3).In(a));
  EXPECT_FALSE(b.In(a));
  EXPECT_TRUE(IRect{}.In(a));
  EXPECT_EQ((IRect{{5, 6}, {1, 2}}).Canon(), (IRect{{1, 2}, {5, 6}}));
  EXPECT_EQ(a.Area(), 100);
  EXPECT_EQ(IRect::FromXYWH(0, 0, -1, 5).Area(), 0);
}

TEST(SaturatingInt, ClampsHugeAndNotANumber) {
  EXPECT_EQ(SaturatingInt(-3.0), -3);
  EXPECT_EQ(SaturatingInt(1e20), 1 << 30);
  // Infinity is clamped like any other value out of range.
  EXPECT_EQ(SaturatingInt(-INFINITY), -(1 << 30));
  EXPECT_EQ(SaturatingInt(NAN), 0);
}

}  // namespace
}  // namespace orvo::scene
