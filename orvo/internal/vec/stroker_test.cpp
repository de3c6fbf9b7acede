/*
 * Strokes and dashes short SVG paths and inspects the polygons that come out. Each path string is
 * parsed and flattened to polylines, which go to the stroker or first through dash. Most checks
 * rest on the signed area of a polygon and on output order: the edges' polygons come first, then
 * the joins or caps, so fixed indices pick out a given piece. The dash tests pass a budget by
 * pointer and watch what each call leaves of it. The last test rasterizes an outline to check real
 * pixel coverage.
 */
#include "orvo/internal/vec/stroker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "orvo/internal/vec/path.h"
#include "orvo/internal/vec/path_data.h"
#include "orvo/internal/vec/rasterizer.h"

namespace orvo::vec {
namespace {

polys flat(const char* d) {
  polys out;
  parsePathAt(d, nullptr).flatten(Space::kPath, out, {});
  return out;
}

// Shoelace sum, seeded with the last point so that the closing edge is counted; poly must not be
// empty. The sign tells the orientation: (0,0), (1,0), (1,1), (0,1) sums to 2 and gives +1, and
// the reverse order gives -1.
double area(std::span<const point> poly) {
  double sum = 0;
  point prev = poly.back();
  for (const point& p : poly) {
    sum += prev.x * p.y - prev.y * p.x;
    prev = p;
  }
  return sum / 2;
}

struct Outline {
  polys out;
  stroker s;
  explicit Outline(double width) {
    s.hw = width / 2;
    // The stroker keeps a pointer to this object's own out, so a copied Outline would still write
    // into the polygons of the one it was copied from.
    s.out = &out;
  }
  void stroke(const char* d) { s.stroke(flat(d)); }
};

TEST(Stroker, EveryPolygonHasNonNegativeArea) {
  for (Join join : {Join::kMiter, Join::kRound, Join::kBevel}) {
    for (Cap cap : {Cap::kButt, Cap::kRound, Cap::kSquare}) {
      Outline o(3);
      o.s.join = join;
      o.s.cap = cap;
      // One path with an open polyline turning one way, a closed triangle turning the other way
      // and a single closed point. Under a nonzero fill, overlapping pieces of opposite
      // orientation could cancel, so each piece must keep the same sign whichever way the path
      // turns.
      o.stroke("M0 0 L10 0 L10 10 L0 5 M20 20 L10 30 L30 25 Z M4 4 Z");
      // Without this, an empty outline would pass the loop below unchecked.
      ASSERT_GT(o.out.len(), 0u);
      for (size_t i = 0; i < o.out.len(); ++i) {
        EXPECT_TRUE(o.out.isClosed(i));
        EXPECT_GE(area(o.out.poly(i)), 0) << i;
      }
    }
  }
}

TEST(Stroker, SquareDotFollowsItsDirection) {
  // A 2-wide square dot turned to (0.6, 0.8): its corners lie at √2 from
  // the centre, none on an axis-aligned square's corner.
  Outline o(2);
  o.s.cap = Cap::kSquare;
  o.s.dotDir = {0.6, 0.8};
  o.s.dot({5, 5});
  ASSERT_EQ(o.out.len(), 1u);
  EXPECT_NEAR(area(o.out.poly(0)), 4, 1e-12);
  for (const point& p : o.out.poly(0)) {
    EXPECT_NEAR(std::hypot(p.x - 5, p.y - 5), std::sqrt(2.0), 1e-12);
    // With hw 1 the corners sit at offsets such as (-0.2, 1.4) and (1.4, 0.2). An axis-aligned
    // square would have |dx| = 1 at its corners; here |dx| differs from 1 by at least 0.4.
    EXPECT_GT(std::fabs(std::fabs(p.x - 5) - 1), 0.1);
  }
}

TEST(Stroker, CapsOfATwoPointLine) {
  Outline butt(2);
  butt.stroke("M0 0 L10 0");
  ASSERT_EQ(butt.out.len(), 1u);
  EXPECT_DOUBLE_EQ(area(butt.out.poly(0)), 20);

  Outline square(2);
  square.s.cap = Cap::kSquare;
  square.stroke("M0 0 L10 0");
  // Polygon 0 is the body, 1 the start cap and 2 the end cap. Each square cap is hw long and 2
  // wide, hence the area of 2.
  ASSERT_EQ(square.out.len(), 3u);
  EXPECT_DOUBLE_EQ(area(square.out.poly(1)), 2);
  EXPECT_DOUBLE_EQ(area(square.out.poly(2)), 2);
  // The first cap reaches hw before the start.
  double startmost = 0;
  for (const point& p : square.out.poly(1)) startmost = std::min(startmost, p.x);
  EXPECT_DOUBLE_EQ(startmost, -1);

  Outline round(2);
  round.s.cap = Cap::kRound;
  round.stroke("M0 0 L10 0");
  ASSERT_EQ(round.out.len(), 3u);
  // A half disc of radius 1 bulging past the end.
  EXPECT_NEAR(area(round.out.poly(2)), std::numbers::pi / 2, 0.05);
  double leftmost = 0;
  for (const point& p : round.out.poly(1)) leftmost = std::min(leftmost, p.x);
  // A flattened arc need not have a vertex exactly at -1, so the bound leaves some room.
  EXPECT_LT(leftmost, -0.9);
}

TEST(Stroker, MiterLimitChoosesSquareCornersOrBevels) {
  Outline miter(2);
  miter.stroke("M0 0 L10 0 L10 10 L0 10 Z");
  ASSERT_EQ(miter.out.len(), 8u);
  // Polygons 0 to 3 are the four edges and 4 to 7 the corners, including the one where the path
  // closes. A mitred right angle at hw 1 is a unit square.
  for (size_t i = 4; i < 8; ++i) {
    EXPECT_EQ(miter.out.poly(i).size(), 4u);
    EXPECT_NEAR(area(miter.out.poly(i)), 1, 1e-12);
  }
  Outline bevel(2);
  // A right angle has a miter ratio of 1 / sin(45°), about 1.4142. A limit of 1.4 is just below
  // it, so each corner falls back to a three-point bevel.
  bevel.s.miter = 1.4;
  bevel.stroke("M0 0 L10 0 L10 10 L0 10 Z");
  ASSERT_EQ(bevel.out.len(), 8u);
  for (size_t i = 4; i < 8; ++i) EXPECT_EQ(bevel.out.poly(i).size(), 3u);
}

TEST(Stroker, SinglePointSubpathIsADotUnderRoundCaps) {
  Outline round(2);
  round.s.cap = Cap::kRound;
  round.stroke("M3 3 Z");
  ASSERT_EQ(round.out.len(), 1u);
  EXPECT_GE(round.out.poly(0).size(), 8u);
  // An octagon inscribed in the unit circle covers only about 2.83, so this tight bound asks for
  // the disc's area to be kept, not merely for points on the circle.
  EXPECT_NEAR(area(round.out.poly(0)), std::numbers::pi, 1e-9);

  Outline butt(2);
  butt.stroke("M3 3 Z");
  EXPECT_EQ(butt.out.len(), 0u);
}

TEST(Stroker, TurningBackOnItself) {
  Outline round(2);
  round.s.join = Join::kRound;
  round.stroke("M0 0 L10 0 L0 0");
  ASSERT_EQ(round.out.len(), 3u);
  // The join is a half disc at the far end.
  EXPECT_NEAR(area(round.out.poly(2)), std::numbers::pi / 2, 0.05);

  Outline miter(2);
  // A full reversal has no finite miter tip. A bevel there would have its corners (10, 1), (10, 0)
  // and (10, -1) on one line, so the join is still emitted but covers nothing.
  miter.stroke("M0 0 L10 0 L0 0");
  ASSERT_EQ(miter.out.len(), 3u);
  EXPECT_NEAR(area(miter.out.poly(2)), 0, 1e-12);
}

TEST(Stroker, RoundJoinsAreFlatExactlyWhereTheirArcStaysWithinTolerance) {
  // The quick test must decide every join as the arc's own measure does,
  // (1 - cos(theta / 2)) * hw < tol, also at turns a hair either side of
  // the one where the two meet.
  for (double hw : {0.5, 1.0, 10.0, 3000.0}) {
    for (double tol : {1e-6, 0.0094, 0.1, 0.4}) {
      stroker s;
      s.hw = hw;
      s.tol = tol;
      std::vector<double> turns;
      for (int i = 0; i <= 2000; ++i) turns.push_back(std::numbers::pi * i / 2000);
      // Solves (1 - cos(theta / 2)) * hw = tol for theta. With hw 1 and tol 0.4 this is 2 *
      // acos(0.6), about 1.855 radians. The largest tol / hw here is 0.8, so the argument stays
      // within acos's domain.
      double edge = 2 * std::acos(1 - tol / hw);
      for (double k : {-1e-9, -1e-12, 0.0, 1e-12, 1e-9}) turns.push_back(edge * (1 + k));
      for (double theta : turns) {
        // Written as a negated range test so that a NaN would be skipped too.
        if (!(theta >= 0 && theta <= std::numbers::pi)) continue;
        for (double sign : {1.0, -1.0}) {
          double turn = sign * std::sin(theta);
          double along = std::cos(theta);
          // Measured from turn and along, not from theta, so the rounding in sin and cos reaches
          // both sides of the comparison alike.
          bool want = (1 - std::cos(std::atan2(std::fabs(turn), along) / 2)) * hw < tol;
          ASSERT_EQ(s.roundJoinIsFlat(turn, along), want)
              << "hw " << hw << " tol " << tol << " theta " << theta;
        }
      }
    }
  }
}

TEST(Stroker, OutlineStopsAtItsBudget) {
  polys out;
  stroker s;
  s.out = &out;
  s.hw = 1;
  polys in;
  in.start({0, 0});
  // x alternates between 0 and 1, so the line bends at each inner point. At four corners an edge,
  // the 699,999 edges alone would need about 2.8 million points, well past the limit.
  for (int i = 1; i < 700000; ++i) in.add({static_cast<double>(i % 2), static_cast<double>(i)});
  in.end(Closure::kOpen);
  s.stroke(in);
  EXPECT_LE(out.pts.size(), 2097152u + 4);
}

struct Span {
  double from, to;
};

std::vector<Span> dashes(double offset) {
  polys in = flat("M0 0 L20 0");
  polys out;
  const double lengths[] = {5, 5};
  int64_t budget = 65536;
  dash(in, lengths, out, &budget, offset, /*window=*/nullptr);
  std::vector<Span> spans;
  for (size_t i = 0; i < out.len(); ++i) {
    EXPECT_FALSE(out.isClosed(i));
    // The line runs along x from 0, so the x of a dash's end points is its distance along the
    // path.
    spans.push_back({out.poly(i).front().x, out.poly(i).back().x});
  }
  return spans;
}

TEST(Dash, OffsetsShiftThePattern) {
  struct Case {
    double offset;
    std::vector<Span> want;
  };
  // The pattern repeats every 10. Offset 8 starts in the gap with 2 left, so the first dash begins
  // at 2, and -2 is the same phase. Offset 5 starts exactly where a dash ends, which leaves a
  // zero-length dash at 0 before the one from 5 to 10.
  for (const Case& c : {Case{0, {{0, 5}, {10, 15}}}, Case{-2, {{2, 7}, {12, 17}}},
                        Case{8, {{2, 7}, {12, 17}}}, Case{5, {{0, 0}, {5, 10}, {15, 20}}}}) {
    SCOPED_TRACE(c.offset);
    std::vector<Span> got = dashes(c.offset);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_DOUBLE_EQ(got[i].from, c.want[i].from);
      EXPECT_DOUBLE_EQ(got[i].to, c.want[i].to);
    }
  }
}

TEST(Dash, ZeroLengthDashShowsOnlyWithRoundOrSquareCaps) {
  polys in = flat("M0 0 L20 0");
  polys dashed;
  const double lengths[] = {5, 5};
  int64_t budget = 65536;
  dash(in, lengths, dashed, &budget, 5, /*window=*/nullptr);
  for (Cap cap : {Cap::kButt, Cap::kRound}) {
    polys out;
    stroker s;
    s.out = &out;
    s.hw = 1;
    s.cap = cap;
    s.stroke(dashed);
    // Counts points close to (0, 1), the top of a cap around the zero-length dash. The next dash
    // starts at 5 and its cap reaches back only to 4, so nothing else can land there.
    size_t nearZero = 0;
    for (size_t i = 0; i < out.len(); ++i) {
      for (const point& p : out.poly(i)) nearZero += std::fabs(p.x) < 0.01 && p.y > 0.99;
    }
    EXPECT_EQ(nearZero > 0, cap == Cap::kRound);
  }
}

TEST(Dash, ClosedPolylineWalksItsClosingEdgeAndLimitStops) {
  polys in = flat("M0 0 L10 0 L10 10 L0 10 Z");
  polys out;
  const double lengths[] = {1, 1};
  int64_t budget = 65536;
  dash(in, lengths, out, &budget, 0, /*window=*/nullptr);
  // The perimeter is 40 and the pattern 2 long, giving 20 dashes; leaving out the closing edge
  // would give 15. Each dash costs one unit of budget.
  EXPECT_EQ(out.len(), 20u);
  EXPECT_EQ(budget, 65536 - 20);
  // dash appends to out, so the earlier dashes have to go before counting again. The last call
  // below relies on the same thing: the count stays at 3 because nothing is added.
  out.reset();
  budget = 3;
  dash(in, lengths, out, &budget, 0, /*window=*/nullptr);
  EXPECT_EQ(out.len(), 3u);
  // A spent budget stays spent for the next call.
  dash(in, lengths, out, &budget, 0, /*window=*/nullptr);
  EXPECT_EQ(out.len(), 3u);
}

TEST(Dash, WindowDashesOnlyWhatItHolds) {
  const double lengths[] = {1, 1};
  // A line 1e50 long crossing a 10 x 10 window: only the dashes inside it
  // are made, in the phase the whole line gives them.
  polys in = flat("M-1e50 5 L1e50 5");
  polys out;
  int64_t budget = 65536;
  dashWindow window{{}, {}, 0, 0, 10, 10};
  // Stepping along from -1e50 could not work: adding 1 to a double that large changes nothing. Ten
  // units of window hold five dashes, or six when both borders cut one.
  dash(in, lengths, out, &budget, 0, &window);
  EXPECT_LE(out.len(), 6u);
  EXPECT_GE(out.len(), 5u);
  EXPECT_GE(budget, 65536 - 6);
  for (size_t i = 0; i < out.len(); ++i) {
    for (const point& p : out.poly(i)) {
      EXPECT_GE(p.x, 0);
      EXPECT_LE(p.x, 10);
    }
  }

  // The same path, scaled into the window by the matrix, dashed with and
  // without it: inside the window the dashes are identical, to the bit.
  polys zigzag = flat("M1 1 L3 8 L5 2 L9 9 L2 5 Z M4 4 L6 4");
  polys whole, windowed;
  int64_t unused = 65536;
  dash(zigzag, lengths, whole, &unused, 0.5, /*window=*/nullptr);
  // The box applies after the scale by 2: the path's largest coordinate, 9, becomes 18, inside the
  // limit of 21, so no dash may be dropped or cut.
  dashWindow roomy{matrix::scale(2, 2), matrix::scale(0.5, 0.5), -1, -1, 21, 21};
  dash(zigzag, lengths, windowed, &unused, 0.5, &roomy);
  EXPECT_EQ(whole.pts.size(), windowed.pts.size());
  EXPECT_EQ(whole.starts, windowed.starts);
  for (size_t i = 0; i < whole.pts.size() && i < windowed.pts.size(); ++i) {
    EXPECT_EQ(whole.pts[i].x, windowed.pts[i].x) << i;
    EXPECT_EQ(whole.pts[i].y, windowed.pts[i].y) << i;
  }

  // A window over part of it keeps the phase: every dash it makes lies on a
  // dash of the whole path.
  polys part;
  dashWindow half{{}, {}, 2.5, 0, 7, 10};
  dash(zigzag, lengths, part, &unused, 0.5, &half);
  ASSERT_GT(part.len(), 0u);
  for (size_t i = 0; i < part.len(); ++i) {
    std::span<const point> d = part.poly(i);
    // Takes the middle of the dash's first edge, not of its two ends, because a dash that bends
    // round a corner has its ends' midpoint off the path.
    point mid{(d.front().x + d[1].x) / 2, (d.front().y + d[1].y) / 2};
    bool onWhole = false;
    for (size_t j = 0; j < whole.len() && !onWhole; ++j) {
      std::span<const point> w = whole.poly(j);
      for (size_t q = 0; q + 1 < w.size() && !onWhole; ++q) {
        double cross =
            (w[q + 1].x - w[q].x) * (mid.y - w[q].y) - (w[q + 1].y - w[q].y) * (mid.x - w[q].x);
        double along =
            (mid.x - w[q].x) * (w[q + 1].x - w[q].x) + (mid.y - w[q].y) * (w[q + 1].y - w[q].y);
        double len2 = std::pow(w[q + 1].x - w[q].x, 2) + std::pow(w[q + 1].y - w[q].y, 2);
        // A cross product near 0 puts mid on the edge's line, and a dot product between 0 and the
        // squared length puts it between the edge's ends.
        onWhole = std::fabs(cross) < 1e-9 && along >= -1e-9 && along <= len2 + 1e-9;
      }
    }
    EXPECT_TRUE(onWhole) << "dash " << i << " at " << mid.x << "," << mid.y;
  }
}

TEST(Stroker, FilledOutlineCoversTheStroke) {
  Outline o(2);
  o.s.cap = Cap::kSquare;
  o.stroke("M2 4 L6 4");
  Rasterizer r;
  r.Reset(8, 8);
  for (size_t i = 0; i < o.out.len(); ++i) {
    std::span<const point> p = o.out.poly(i);
    r.MoveTo(static_cast<float>(p[0].x), static_cast<float>(p[0].y));
    for (size_t j = 1; j < p.size(); ++j)
      r.LineTo(static_cast<float>(p[j].x), static_cast<float>(p[j].y));
  }
  std::vector<uint8_t> m(64);
  r.Mask(m, 8);
  for (int x = 0; x < 8; ++x) {
    // The line from 2 to 6 grows by 1 at each cap and to each side, covering x from 1 to 7 and y
    // from 3 to 5. Body and caps meet at x = 2 and x = 6, where a seam would show as less than
    // 255.
    uint8_t want = x >= 1 && x < 7 ? 255 : 0;
    EXPECT_EQ(m[3 * 8 + x], want) << x;
    EXPECT_EQ(m[4 * 8 + x], want) << x;
    EXPECT_EQ(m[2 * 8 + x], 0) << x;
  }
}

}  // namespace
}  // namespace orvo::vec
