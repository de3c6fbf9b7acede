/*
 * Checks paths at two stages: path data and builder calls against the operations, points and
 * bounds they produce, then flattening against the polylines that reach polys. Expected operations
 * include the moves that builders insert, and point indices count every stored point, three for
 * each cubic. Points are compared within 1e-9, as curve conversion and arcs round.
 */
#include "orvo/internal/vec/path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "orvo/internal/vec/path_data.h"
#include "orvo/internal/vec/polys.h"

namespace orvo::vec {
namespace {

using Op = PathOp;

struct Parsed {
  path p;
  int64_t stop = 0;
};

Parsed parse(const char* d) {
  Parsed r;
  r.p = parsePathAt(d, &r.stop);
  return r;
}

void expectPoint(point p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

TEST(PathData, CommandsImplicitRepeatsAndStops) {
  // Stops are byte offsets after any skipped space: the missing argument in "M0 0 L10 0 L" is
  // reported at 12, the text's length, and the stray number in "M0 0 Z 5 5" at 7.
  struct Case {
    const char* d;
    std::vector<Op> ops;
    int64_t stop;
  };
  for (const Case& c : {
           Case{"M0 0 L10 0 10 10", {Op::kMove, Op::kLine, Op::kLine}, -1},
           Case{"M0 0 10 0 10 10", {Op::kMove, Op::kLine, Op::kLine}, -1},
           Case{"M0 0 L10 0 L", {Op::kMove, Op::kLine}, 12},
           Case{"L0 0", {}, 0},
           Case{"M0 0 Z 5 5", {Op::kMove, Op::kClose}, 7},
           Case{"M1 1 M2 2", {Op::kMove, Op::kMove}, -1},
           Case{"M0 0 H5 V5 h-5 z", {Op::kMove, Op::kLine, Op::kLine, Op::kLine, Op::kClose}, -1},
           Case{"M0 0 L 3 x", {Op::kMove}, 9},
           Case{"M0 0 Z L1 1", {Op::kMove, Op::kClose, Op::kMove, Op::kLine}, -1},
           Case{"  ", {}, -1},
       }) {
    SCOPED_TRACE(c.d);
    Parsed r = parse(c.d);
    EXPECT_EQ(r.p.ops, c.ops);
    EXPECT_EQ(r.stop, c.stop);
  }
}

TEST(PathData, RelativeAndSmoothCommands) {
  Parsed r = parse("m1 1 2 2");
  ASSERT_EQ(r.p.pts.size(), 2u);
  expectPoint(r.p.pts[0], 1, 1);
  expectPoint(r.p.pts[1], 3, 3);

  // T reflects the quadratic control (10, 0) about (10, 10) to (10, 20); the
  // cubic then carries the quadratic's control two thirds of the way.
  r = parse("M0 0 Q10 0 10 10 T20 20");
  ASSERT_EQ(r.p.ops.size(), 3u);
  // Point 0 is the move and 1 to 3 the first cubic, so 4 is the second cubic's first control.
  expectPoint(r.p.pts[4], 10 + 2.0 / 3.0 * 0, 10 + 2.0 / 3.0 * 10);

  r = parse("M0 0 S10 10 20 0");
  // No cubic comes before this S, so its first control is the current point.
  expectPoint(r.p.pts[1], 0, 0);
  r = parse("M0 0 C0 5 5 10 10 10 S20 20 20 10");
  expectPoint(r.p.pts[4], 15, 10);
}

TEST(PathData, Arcs) {
  Parsed r = parse("M0 0 A10 10 0 0 1 0 0");
  EXPECT_EQ(r.p.ops, std::vector<Op>{Op::kMove});
  r = parse("M0 0 A0 5 0 0 1 10 0");
  EXPECT_EQ(r.p.ops, (std::vector<Op>{Op::kMove, Op::kLine}));
  // Radii too small to reach grow to 5: a half ellipse of two cubics.
  r = parse("M0 0 A1 1 0 0 1 10 0");
  EXPECT_EQ(r.p.ops, (std::vector<Op>{Op::kMove, Op::kCubic, Op::kCubic}));
  std::optional<box> b = r.p.bounds();
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->h, 5, 1e-9);
  EXPECT_NEAR(b->y, -5, 1e-9);  // sweep 1 from (0,0) to (10,0) bulges upward on screen
  expectPoint(r.p.pts.back(), 10, 0);
  // Flags without separators.
  r = parse("M0 0 a1 1 0 00 10 10");
  // The text after the angle splits into flags 0 and 0, then the point 10 10; reading "00" as one
  // number would leave an argument short.
  EXPECT_EQ(r.stop, -1);
  expectPoint(r.p.cur, 10, 10);
  // A quarter turn exactly is one cubic.
  r = parse("M10 0 A10 10 0 0 1 0 10");
  EXPECT_EQ(r.p.ops.size(), 2u);
}

TEST(Path, CircleBoundsAreExact) {
  path p;
  p.ellipse(0, 0, 5, 5);
  std::optional<box> b = p.bounds();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->x, -5);
  EXPECT_EQ(b->y, -5);
  EXPECT_EQ(b->w, 10);
  EXPECT_EQ(b->h, 10);
  path lone;
  lone.moveTo({5, 5});
  EXPECT_FALSE(lone.bounds());
}

TEST(Path, CubicBoundsIncludeExtremesNotControls) {
  path p;
  p.moveTo({0, 0});
  p.cubicTo({0, 10}, {10, 10}, {10, 0});
  std::optional<box> b = p.bounds();
  ASSERT_TRUE(b);
  // Here y(t) = 30t(1 - t), which peaks at 7.5 when t is 0.5, while the controls reach 10.
  EXPECT_NEAR(b->h, 7.5, 1e-12);
}

TEST(Path, RectangleCornersAndBuildersStartSubpaths) {
  path square;
  square.rect(0, 0, 10, 10, 0, 5);
  // One radius of 0 is enough to give square corners, even with the other at 5.
  EXPECT_EQ(square.ops.size(), 5u);
  path rounded;
  rounded.rect(0, 0, 10, 10, 2, 2);
  EXPECT_EQ(rounded.ops.size(), 10u);

  path p;
  p.lineTo({1, 1});
  EXPECT_EQ(p.ops, (std::vector<Op>{Op::kMove, Op::kLine}));
  p.close();
  p.lineTo({4, 4});
  EXPECT_EQ(p.ops.back(), Op::kLine);
  // The point before the last is the inserted move, back at the closed subpath's first point.
  expectPoint(p.pts[p.pts.size() - 2], 0, 0);
}

TEST(Flatten, SinglePointSubpaths) {
  polys out;
  parsePathAt("M3 3 Z", nullptr).flatten(Space::kDevice, out, {});
  ASSERT_EQ(out.len(), 1u);
  EXPECT_TRUE(out.isClosed(0));
  // polys drops a polyline of one point, so a closed lone point survives only because it is stored
  // twice.
  ASSERT_EQ(out.poly(0).size(), 2u);
  expectPoint(out.poly(0)[1], 3, 3);
  // flatten appends, so without this the polyline above would still be counted.
  out.reset();
  parsePathAt("M3 3", nullptr).flatten(Space::kDevice, out, {});
  EXPECT_EQ(out.len(), 0u);
  EXPECT_TRUE(out.pts.empty());
}

TEST(Flatten, CurvesSubdivideInDeviceSpaceAndStoreByFlag) {
  path p;
  p.ellipse(0, 0, 1, 1);
  polys small, big, raw;
  p.flatten(Space::kDevice, small, {});
  p.flatten(Space::kDevice, big, matrix::scale(100, 100));
  p.flatten(Space::kPath, raw, matrix::scale(100, 100));
  EXPECT_LT(small.pts.size(), big.pts.size());
  // The matrix sets the subdivision in both spaces, so the counts match although the raw points
  // stay unscaled.
  EXPECT_EQ(raw.pts.size(), big.pts.size());
  expectPoint(raw.pts[0], 1, 0);
  expectPoint(big.pts[0], 100, 0);
  EXPECT_TRUE(big.isClosed(0));
}

}  // namespace
}  // namespace orvo::vec
