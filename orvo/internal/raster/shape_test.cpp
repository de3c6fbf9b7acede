#include "orvo/internal/raster/shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "orvo/internal/raster/contains.h"

namespace orvo::raster::detail {
namespace {

TEST(Shape, SquareEdgesUseExactArea) {
  // A sub-pixel column from 0.25 to 0.75 covers half of column 0.
  shape s = newShape({0.25f, 0, 0.5f, 10}, {});
  for (int y = 0; y < 10; y++)
    EXPECT_FLOAT_EQ(coverage(s, 0.5f, static_cast<float>(y) + 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(coverage(s, 1.5f, 5), 0);
  // A corner at fractional position: the product of both overlaps.
  shape q = newShape({0.5f, 0.25f, 4, 4}, {});
  EXPECT_FLOAT_EQ(coverage(q, 0.5f, 0.5f), 0.5f * 0.75f);
}

TEST(Shape, RoundedEdgeIsClampedDistance) {
  shape s = newShape({0, 0, 40, 40}, {10, 10, 10, 10});
  // Centre exactly on the curve: distance 0 gives half.
  float onCurve = 10 - 10 / std::sqrt(2.0f);
  EXPECT_NEAR(coverage(s, onCurve, onCurve), 0.5f, 1e-5f);
  // Half a pixel inside a straight edge of a rounded rectangle: whole.
  EXPECT_FLOAT_EQ(coverage(s, 0.5f, 20), 1);
  EXPECT_FLOAT_EQ(coverage(s, 0, 20), 0.5f);
  // Outside the corner's curve.
  EXPECT_FLOAT_EQ(coverage(s, 0.5f, 0.5f), 0);
}

TEST(Shape, ContinuousCornerConstants) {
  contCorner wide = newContCorner(10, 10, 10, 100, 100);
  EXPECT_FLOAT_EQ(wide.e, 15.28665f);
  EXPECT_FLOAT_EQ(wide.cx, 0);
  EXPECT_FLOAT_EQ(wide.cy, 0);
  EXPECT_FLOAT_EQ(wide.eff, wide.e);
  // A 20 x 20 box with radius 10 blends fully to the quarter circle.
  contCorner tight = newContCorner(10, 10, 10, 20, 20);
  EXPECT_FLOAT_EQ(tight.cx, 1);
  EXPECT_FLOAT_EQ(tight.cy, 1);
  EXPECT_FLOAT_EQ(tight.eff, 10);
  // Its curve then lies on the quarter circle of radius 10.
  float onCircle = 10 - 10 / std::sqrt(2.0f);
  EXPECT_NEAR(tight.dist(onCircle, onCircle), 0, 0.05f);
}

TEST(Shape, ContinuousCoverage) {
  shape s = newShape({0, 0, 100, 100}, {-10, -10, -10, -10});
  ASSERT_TRUE(s.continuous);
  EXPECT_FLOAT_EQ(s.radii[0], 10);
  // Far outside the curve: 0 without finite differences; far inside: 1.
  EXPECT_FLOAT_EQ(coverage(s, 0.5f, 0.5f), 0);
  EXPECT_FLOAT_EQ(coverage(s, 8, 8), 1);
  // A straight edge beyond every corner box has exact area coverage.
  EXPECT_FLOAT_EQ(coverage(s, 0, 50), 0.5f);
  EXPECT_FLOAT_EQ(coverage(s, 50, 99.75f), 0.75f);
  // Edge pixels lie strictly between 0 and 1 somewhere along the diagonal.
  bool partial = false;
  for (float d = 0.5f; d < 10; d += 1) {
    float c = coverage(s, d, d);
    if (c > 0 && c < 1) partial = true;
  }
  EXPECT_TRUE(partial);
}

// contCoverage from three contDist calls, one point at a time: the value and
// its neighbours a sixteenth of a pixel right and down.
float coverageOneAtATime(const shape& s, float x, float y) {
  constexpr float kStep = 1.0f / 16;
  shape::distResult d = s.contDist(x, y);
  if (!d.curved) return areaCoverage(x, y, s.r);
  if (std::fabs(d.value) > 2) return d.value < 0 ? 1 : 0;
  float dx = s.contDist(x + kStep, y).value;
  float dy = s.contDist(x, y + kStep).value;
  float slope = std::max(std::fabs(dx - d.value) + std::fabs(dy - d.value), 0.000001f);
  float v = 0.5f - d.value * kStep / slope;
  if (!(v > 0)) return 0;
  return v < 1 ? v : 1;
}

// Continuous coverage worked out side by side gives, to the bit, what one
// point at a time gives: shapes with equal, mixed and zero radii, wide and
// blended corners, at fractional positions, over every corner and edge.
TEST(Shape, ContinuousCoverageMatchesOnePointAtATime) {
  const struct {
    scene::Rect r;
    scene::Radii radii;
  } shapes[] = {
      {{0, 0, 100, 100}, {-10, -10, -10, -10}},
      {{3.25f, 7.5f, 41, 23}, {-12, -4, 0, -9}},
      {{-5.75f, 2, 20, 20}, {-10, -10, -10, -10}},
      {{10, 10.125f, 300, 64}, {-24, -24, -24, -24}},
  };
  int curved = 0;
  for (const auto& sh : shapes) {
    shape s = newShape(sh.r, sh.radii);
    ASSERT_TRUE(s.continuous);
    for (float y = sh.r.Y - 3; y < sh.r.Y + sh.r.H + 3; y += 0.375f) {
      for (float x = sh.r.X - 3; x < sh.r.X + sh.r.W + 3; x += 0.4375f) {
        const float got = contCoverage(s, x, y);
        const float one = coverageOneAtATime(s, x, y);
        ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(one))
            << "shape at " << sh.r.X << ", " << sh.r.Y << " point " << x << ", " << y;
        if (got > 0 && got < 1) curved++;
      }
    }
  }
  EXPECT_GT(curved, 1000);
}

TEST(Shape, InsetOfContinuousCornerBracketsTheCurve) {
  contCorner c = newContCorner(20, 20, 20, 200, 200);
  for (float v = 0.5f; v < c.e; v += 1.5f) {
    contCorner::insetResult r = c.inset(v);
    EXPECT_LE(c.dist(r.inside, v), 0) << v;
    EXPECT_NEAR(c.dist(r.estimate, v), 0, 0.05f) << v;
    EXPECT_GE(r.inside, r.estimate - 0.05f);
  }
  EXPECT_FLOAT_EQ(c.inset(c.e).inside, 0);
  EXPECT_FLOAT_EQ(c.inset(c.e + 5).estimate, 0);
}

// Four corners placed side by side give the floats one at a time gives, to
// the bit: corners wide, blended part way and fully to a quarter circle, a
// corner of radius 0, each lane at its own height, inside and beyond reach.
TEST(Shape, FourInsetsAtOnceMatchOneAtATime) {
  const contCorner corners[] = {
      newContCorner(20, 20, 20, 200, 200), newContCorner(12, 12, 12, 33, 64),
      newContCorner(10, 10, 10, 20, 20),   newContCorner(24, 8, 30, 70, 41.5f),
      newContCorner(0, 0, 0, 10, 10),      newContCorner(3.5f, 3.5f, 3.5f, 9, 900),
  };
  constexpr size_t kCorners = std::size(corners);
  int lanes = 0;
  for (size_t first = 0; first < kCorners; first++) {
    const std::array<const contCorner*, 4> four = {
        &corners[first], &corners[(first + 1) % kCorners], &corners[(first + 3) % kCorners],
        &corners[first]};
    for (float v = -1.25f; v < 40; v += 0.0625f) {
      const std::array<float, 4> vs = {v, v * 0.5f + 0.3f, 31.75f - v, v + 0.5f};
      const std::array<contCorner::insetResult, 4> got = insetFour(four, vs);
      for (size_t i = 0; i < 4; i++) {
        const contCorner::insetResult one = four[i]->inset(vs[i]);
        ASSERT_EQ(std::bit_cast<uint32_t>(got[i].estimate), std::bit_cast<uint32_t>(one.estimate))
            << "corner " << four[i]->r << " at " << vs[i];
        ASSERT_EQ(std::bit_cast<uint32_t>(got[i].inside), std::bit_cast<uint32_t>(one.inside))
            << "corner " << four[i]->r << " at " << vs[i];
        lanes++;
      }
    }
  }
  EXPECT_GT(lanes, 10000);
}

TEST(Shape, SolidSpan) {
  shape r = newShape({10.5f, 0, 20, 20}, {});
  span s = r.solidSpan(5, 6);
  EXPECT_EQ(s.x0, 11);
  EXPECT_EQ(s.x1, 30);
  // A row crossing the top edge has no solid span.
  shape top = newShape({0, 2.5f, 20, 20}, {});
  span none = top.solidSpan(2, 3);
  EXPECT_EQ(none.x0, 0);
  EXPECT_EQ(none.x1, 0);
  // A rounded shape's span narrows near its corners, and every pixel in it is
  // wholly covered.
  for (bool continuous : {false, true}) {
    float k = continuous ? -1 : 1;
    shape q = newShape({0, 0, 60, 60}, {12 * k, 12 * k, 12 * k, 12 * k});
    for (int y = 0; y < 60; y++) {
      span sp = q.solidSpan(static_cast<float>(y), static_cast<float>(y) + 1);
      for (int x = sp.x0; x < sp.x1; x++) {
        ASSERT_FLOAT_EQ(coverage(q, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 1)
            << continuous << " " << x << "," << y;
      }
      if (y == 0) {
        EXPECT_GT(sp.x0, 0);
      }
      if (y == 30) {
        EXPECT_EQ(sp.x0, 0);
      }
    }
  }
}

TEST(Shape, NanRadiusIsSquare) {
  shape s = newShape({0, 0, 10, 10}, {NAN, 0, 0, 0});
  EXPECT_FLOAT_EQ(s.radii[0], 0);
  EXPECT_FLOAT_EQ(coverage(s, 0.5f, 0.5f), 1);
}

TEST(Contains, EdgesAndCorners) {
  scene::Rect r{0, 0, 100, 50};
  scene::Radii radii{20, 20, 20, 20};
  for (Corners c : {Corners::kCircular, Corners::kContinuous}) {
    EXPECT_TRUE(Contains(c, r, radii, 50, 25));
    EXPECT_TRUE(Contains(c, r, radii, 2, 25));
    EXPECT_FALSE(Contains(c, r, radii, 100, 25));  // right edge
    EXPECT_FALSE(Contains(c, r, radii, 50, 50));   // bottom edge
    EXPECT_FALSE(Contains(c, r, radii, 1, 1));     // outside the corner's curve
  }
  // Continuous corners reach farther along the edges than circular ones.
  EXPECT_TRUE(Contains(Corners::kCircular, r, radii, 14, 1));
  EXPECT_FALSE(Contains(Corners::kContinuous, r, radii, 14, 1));
}

}  // namespace
}  // namespace orvo::raster::detail
