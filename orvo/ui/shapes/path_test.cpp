#include "orvo/ui/shapes/path.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace orvo::ui {
namespace {

std::vector<float> dashOf(std::vector<float> pattern) {
  Path p;
  p.MoveTo(0, 0).LineTo(10, 0).Dash(pattern, 0);
  flatPath fp;
  p.flatten(fp, 1);
  return fp.dash;
}

float polylineLength(std::span<const scene::Vec2> line) {
  float sum = 0;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    sum += std::hypot(line[i + 1].X - line[i].X, line[i + 1].Y - line[i].Y);
  }
  return sum;
}

Path closedSquare(float side) {
  Path p;
  p.MoveTo(0, 0).LineTo(side, 0).LineTo(side, side).LineTo(0, side).Close();
  return p;
}

TEST(PathFlatten, DegenerateSubpathsVanish) {
  flatPath fp;
  Path p;
  p.MoveTo(0, 0);
  p.flatten(fp, 1);
  EXPECT_EQ(fp.subpaths(), 0u);
  EXPECT_TRUE(fp.pts.empty());
  p.Reset().MoveTo(0, 0).Close();
  p.flatten(fp, 1);
  EXPECT_EQ(fp.subpaths(), 0u);
  p.Reset().MoveTo(0, 0).MoveTo(3, 3).LineTo(4, 4).MoveTo(9, 9);
  p.flatten(fp, 1);
  ASSERT_EQ(fp.subpaths(), 1u);
  EXPECT_EQ(fp.subpath(0).size(), 2u);
  EXPECT_EQ(fp.pts[0], (scene::Vec2{3, 3}));
}

TEST(PathFlatten, CircleGivesThirtyThreeVertices) {
  Path p;
  p.Circle(0, 0, 10);
  flatPath fp;
  p.flatten(fp, 1);
  ASSERT_EQ(fp.subpaths(), 1u);
  EXPECT_EQ(fp.subpath(0).size(), 33u);
  EXPECT_TRUE(fp.closed[0]);
  EXPECT_EQ(fp.pts[0], (scene::Vec2{10, 0}));
  // Clockwise with y down: a quarter of the way round is straight below.
  EXPECT_NEAR(fp.pts[8].X, 0, 1e-4);
  EXPECT_NEAR(fp.pts[8].Y, 10, 1e-4);
}

TEST(PathFlatten, CurveStepsFollowPolygonLength) {
  struct tc {
    float length;
    int steps;
  } cases[] = {{50, 14}, {1, 2}, {0, 2}, {2000, 64}, {16, 8}};
  for (const tc& c : cases) {
    EXPECT_EQ(curveSteps({0, 0}, {c.length, 0}, {c.length, 0}, {c.length, 0}), c.steps) << c.length;
  }
}

TEST(PathFlatten, ScalesPointsAndStrokeSettings) {
  Path p;
  std::array<float, 2> pattern{3, 1};
  p.MoveTo(1, 2)
      .LineTo(3, 4)
      .Dash(pattern, 2)
      .Cap(kCapSquare)
      .Join(kJoinMiter)
      .FillRule(kFillEvenOdd);
  flatPath fp;
  p.flatten(fp, 2);
  EXPECT_EQ(fp.pts, (std::vector<scene::Vec2>{{2, 4}, {6, 8}}));
  EXPECT_EQ(fp.dash, (std::vector<float>{6, 2}));
  EXPECT_EQ(fp.period, 8);
  EXPECT_EQ(fp.phase, (std::vector<float>{4}));
  EXPECT_EQ(fp.cap, kCapSquare);
  EXPECT_EQ(fp.join, kJoinMiter);
  EXPECT_TRUE(fp.evenOdd);
  EXPECT_EQ(fp.miter, kDefaultMiter);
  p.MiterLimit(0.5);
  p.flatten(fp, 2);
  EXPECT_EQ(fp.miter, 1);
  p.Reset().MoveTo(0, 0).LineTo(1, 0);
  p.flatten(fp, 2);
  EXPECT_EQ(fp.miter, kDefaultMiter);
  EXPECT_TRUE(fp.dash.empty());
  EXPECT_TRUE(fp.phase.empty());
  EXPECT_FALSE(fp.evenOdd);
}

TEST(PathFlatten, SegmentAfterCloseRestartsAtSubpathStart) {
  Path p;
  p.MoveTo(0, 0).LineTo(10, 0).LineTo(10, 10).Close().LineTo(0, 10);
  flatPath fp;
  p.flatten(fp, 1);
  ASSERT_EQ(fp.subpaths(), 2u);
  EXPECT_TRUE(fp.closed[0]);
  EXPECT_FALSE(fp.closed[1]);
  std::span<const scene::Vec2> second = fp.subpath(1);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0], (scene::Vec2{0, 0}));
  EXPECT_EQ(second[1], (scene::Vec2{0, 10}));
}

TEST(PathDash, PatternsAreNormalised) {
  EXPECT_EQ(dashOf({4}), (std::vector<float>{4, 4}));
  EXPECT_EQ(dashOf({2, 1, 3}), (std::vector<float>{2, 1, 3, 2, 1, 3}));
  EXPECT_TRUE(dashOf({1, -1}).empty());
  EXPECT_TRUE(dashOf({0, 0}).empty());
  EXPECT_TRUE(dashOf({}).empty());
}

TEST(PathDash, NegativeValueKeepsTheOffsetAndClearsAnOldPattern) {
  Path p;
  std::array<float, 2> good{2, 2};
  std::array<float, 2> bad{2, -2};
  p.MoveTo(0, 0).LineTo(10, 0).Dash(good, 1).Dash(bad, 5);
  flatPath fp;
  p.flatten(fp, 1);
  EXPECT_TRUE(fp.dash.empty());
  // Dashing again keeps the offset given by the last call.
  p.Dash(good, 5);
  p.flatten(fp, 1);
  EXPECT_EQ(fp.phase, (std::vector<float>{5}));
}

TEST(PathTrim, ClampsAndKeepsTheWholeLength) {
  Path p = closedSquare(10);
  p.Trim(-1, 2);
  flatPath fp;
  p.flatten(fp, 1);
  EXPECT_TRUE(fp.trimmed);
  EXPECT_EQ(fp.kept, 40);
  ASSERT_EQ(fp.subpaths(), 1u);
  // The closed square is kept whole but open, its closing side kept as a
  // last segment back to the start.
  EXPECT_FALSE(fp.closed[0]);
  EXPECT_EQ(fp.subpath(0).size(), 5u);
  EXPECT_EQ(fp.pts.back(), (scene::Vec2{0, 0}));
  EXPECT_EQ(polylineLength(fp.subpath(0)), 40);
}

TEST(PathTrim, ReversedFractionsKeepNothing) {
  Path p = closedSquare(10);
  p.Trim(0.5, 0.25);
  flatPath fp;
  p.flatten(fp, 1);
  EXPECT_TRUE(fp.trimmed);
  EXPECT_EQ(fp.kept, 0);
  EXPECT_EQ(fp.subpaths(), 0u);
}

TEST(PathTrim, HalfOfAClosedSquare) {
  Path p = closedSquare(10);
  p.Trim(0, 0.5);
  flatPath fp;
  p.flatten(fp, 1);
  ASSERT_EQ(fp.subpaths(), 1u);
  EXPECT_FALSE(fp.closed[0]);
  EXPECT_EQ(fp.kept, 20);
  EXPECT_EQ(fp.pts, (std::vector<scene::Vec2>{{0, 0}, {10, 0}, {10, 10}}));
}

TEST(PathTrim, PiecesAcrossSubpathsCarryTheirDashPhase) {
  // Two open lines of 10; keeping 5..15 cuts the second half of the first
  // and the first half of the second.
  Path p;
  std::array<float, 2> pattern{3, 3};
  p.MoveTo(0, 0).LineTo(10, 0).MoveTo(0, 20).LineTo(10, 20).Dash(pattern, 1).Trim(0.25, 0.75);
  flatPath fp;
  p.flatten(fp, 1);
  ASSERT_EQ(fp.subpaths(), 2u);
  EXPECT_EQ(fp.pts, (std::vector<scene::Vec2>{{5, 0}, {10, 0}, {0, 20}, {5, 20}}));
  // The pattern goes on as measured from each subpath's start.
  EXPECT_EQ(fp.phase, (std::vector<float>{6, 1}));
  EXPECT_EQ(fp.kept, 10);
}

TEST(PathContains, WindingRules) {
  Path p;
  p.MoveTo(0, 0).LineTo(10, 0).LineTo(10, 10).LineTo(0, 10).Close();
  p.MoveTo(5, 5).LineTo(15, 5).LineTo(15, 15).LineTo(5, 15).Close();
  EXPECT_TRUE(p.Contains(7, 7));
  EXPECT_TRUE(p.Contains(2, 2));
  EXPECT_FALSE(p.Contains(12, 2));
  p.FillRule(kFillEvenOdd);
  EXPECT_FALSE(p.Contains(7, 7));
  EXPECT_TRUE(p.Contains(2, 2));
  EXPECT_FALSE(Path().Contains(0, 0));
}

TEST(PathContains, VertexTieRule) {
  // A triangle with its apex at y = 0 and its base at y = 10; a horizontal
  // edge along y = 10.
  flatPath fp;
  fp.pts = {{0, 10}, {5, 0}, {10, 10}};
  fp.starts = {0};
  fp.closed = {1};
  // At the apex's height both slanted edges have the apex as their upper end
  // and count: they cancel, so a point left of the apex is outside.
  EXPECT_FALSE(fp.contains(-1, 0));
  // At the base the slanted edges have the base vertex as their lower end and
  // do not count; the horizontal edge never counts.
  EXPECT_FALSE(fp.contains(5, 10));
  EXPECT_TRUE(fp.contains(5, 5));
  // A single edge: counted when y is at its upper end, not its lower end.
  fp.pts = {{10, 0}, {10, 10}, {20, 10}, {20, 0}};
  EXPECT_TRUE(fp.contains(15, 0));
  EXPECT_FALSE(fp.contains(15, 10));
}

TEST(PathContains, SafeFromManyThreads) {
  Path p;
  p.Circle(50, 50, 40);
  std::vector<std::thread> threads;
  std::array<int, 4> hits{};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) hits[t] += p.Contains(50, 50) && !p.Contains(95, 95) ? 1 : 0;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(hits, (std::array<int, 4>{200, 200, 200, 200}));
}

TEST(PathBounds, CoversControlPoints) {
  Path p;
  EXPECT_EQ(p.Bounds(), (scene::Rect{0, 0, 0, 0}));
  p.MoveTo(2, 3).CubeTo(-4, 0, 8, 20, 5, 5).Close();
  EXPECT_EQ(p.Bounds(), (scene::Rect{-4, 0, 12, 20}));
}

TEST(PathDeathTest, NonFiniteValuesStop) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::array<float, 2> pattern{1, inf};
  EXPECT_DEATH(Path().MiterLimit(nan), "ui: miter limit values must be finite");
  EXPECT_DEATH(Path().Dash(pattern, 0), "ui: dash values must be finite");
  EXPECT_DEATH(Path().Dash({}, -inf), "ui: dash values must be finite");
  EXPECT_DEATH(Path().Trim(0, nan), "ui: trim values must be finite");
}

}  // namespace
}  // namespace orvo::ui
