#include "orvo/ui/shapes/stroke.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace orvo::ui {
namespace {

// A w x h coverage mask of fp stroked at half-width hw, origin at (0, 0).
std::vector<uint8_t> strokeMask(const flatPath& fp, float hw, int w, int h) {
  vec::Rasterizer r;
  r.Reset(w, h);
  strokeBufs b;
  strokeInto(r, b, fp, hw, 0, 0);
  std::vector<uint8_t> pix(static_cast<size_t>(w) * h);
  r.Mask(pix, w);
  return pix;
}

double inkArea(const std::vector<uint8_t>& pix) {
  double sum = 0;
  for (uint8_t v : pix) sum += v / 255.0;
  return sum;
}

flatPath flat(const Path& p) {
  flatPath fp;
  p.flatten(fp, 1);
  return fp;
}

// The closed square (10, 10)-(30, 30) stroked 8 wide.
TEST(Stroke, JoinsShapeOuterCornersAndKeepInnerCornersSharp) {
  struct Case {
    uint8_t join;
    int cornerMin, cornerMax;  // coverage of pixel (7, 7), near the outer corner
  };
  for (Case c : {Case{kJoinRound, 1, 254}, Case{kJoinMiter, 255, 255}, Case{kJoinBevel, 0, 0}}) {
    Path p;
    p.MoveTo(10, 10).LineTo(30, 10).LineTo(30, 30).LineTo(10, 30).Close().Join(c.join);
    std::vector<uint8_t> pix = strokeMask(flat(p), 4, 40, 40);
    auto at = [&](int x, int y) { return pix[static_cast<size_t>(y) * 40 + x]; };
    SCOPED_TRACE(c.join);
    EXPECT_GE(at(7, 7), c.cornerMin);
    EXPECT_LE(at(7, 7), c.cornerMax);
    EXPECT_EQ(at(6, 20), 255);   // along an edge
    EXPECT_EQ(at(13, 13), 255);  // the inner corner is filled to its point
    EXPECT_EQ(at(14, 14), 0);
    EXPECT_EQ(at(20, 20), 0);
  }
}

TEST(Stroke, MiterKeptAtRightAngleAndBevelledWhenSharp) {
  // A right angle mitres at √2 under limit 4; a 10° corner would need
  // 1/sin(5°) ≈ 11.5, so it is bevelled and adds no reach.
  Path right;
  right.MoveTo(0, 0).LineTo(20, 0).LineTo(20, 20).Join(kJoinMiter);
  EXPECT_NEAR(mitredReach(flat(right)), std::sqrt(2.0) * 1.001, 1e-4);
  EXPECT_NEAR(reach(flat(right), 3), 3 * std::sqrt(2.0) * 1.001, 1e-4);

  double a = 10 * std::numbers::pi / 180;
  Path sharp;
  sharp.MoveTo(0, 4).LineTo(40, 4).LineTo(40 - 40 * std::cos(a), 4 + 40 * std::sin(a));
  sharp.Join(kJoinMiter);
  EXPECT_NEAR(mitredReach(flat(sharp)), 1.001, 1e-6);
  // A closed square's corners all count, the one at its start included.
  Path square;
  square.MoveTo(0, 0).LineTo(10, 0).LineTo(10, 10).LineTo(0, 10).Close().Join(kJoinMiter);
  square.MiterLimit(1.2f);  // below √2: every corner bevelled
  EXPECT_NEAR(mitredReach(flat(square)), 1.001, 1e-6);
  // The stroked sharp corner ends at its bevel, where a miter would reach
  // 23 px past the vertex.
  std::vector<uint8_t> pix = strokeMask(flat(sharp), 2, 48, 16);
  EXPECT_EQ(pix[3 * 48 + 44], 0);
}

TEST(Stroke, ReachOfCapsAndJoins) {
  Path p;
  p.MoveTo(0, 0).LineTo(10, 0);
  EXPECT_FLOAT_EQ(reach(flat(p), 2), 2);
  p.Cap(kCapSquare);
  EXPECT_FLOAT_EQ(reach(flat(p), 2), 2 * 1.4142135f);
  EXPECT_FLOAT_EQ(reach(flat(p), 0), 0);
  // A square cap really reaches its corner: √2·hw from the end point.
  std::vector<uint8_t> pix =
      strokeMask(flat(p.Reset().MoveTo(8, 8).LineTo(8, 8).Cap(kCapSquare)), 2, 16, 16);
  EXPECT_EQ(pix[6 * 16 + 6], 255);
  EXPECT_EQ(pix[5 * 16 + 5], 0);
}

TEST(Stroke, OnePointDrawsADotByItsCap) {
  // A width-4 stroke of a point: a disc of diameter 4, a 4 x 4 square, or
  // nothing.
  struct Case {
    uint8_t cap;
    double area;
  };
  for (Case c : {Case{kCapRound, 4 * std::numbers::pi}, Case{kCapSquare, 16}, Case{kCapButt, 0}}) {
    Path p;
    p.MoveTo(5, 5).LineTo(5, 5).Cap(c.cap);
    flatPath fp = flat(p);
    ASSERT_EQ(fp.subpaths(), 1u);
    EXPECT_NEAR(inkArea(strokeMask(fp, 2, 12, 12)), c.area, 0.1) << int(c.cap);
  }
}

TEST(Stroke, DashOffsetsAlikeModuloThePeriod) {
  std::array<float, 2> pattern{10, 5};
  Path a;
  a.MoveTo(2, 4).LineTo(60, 4).Cap(kCapButt).Dash(pattern, 12);
  Path b = a;
  b.Dash(pattern, -3);
  flatPath fa = flat(a);
  flatPath fb = flat(b);
  dashPos pa = dashAt(fa, fa.phase[0]);
  dashPos pb = dashAt(fb, fb.phase[0]);
  EXPECT_EQ(pa.index, 1u);  // 2 px into the gap, 3 px before the next dash
  EXPECT_FLOAT_EQ(pa.remaining, 3);
  EXPECT_EQ(pb.index, pa.index);
  EXPECT_FLOAT_EQ(pb.remaining, pa.remaining);
  std::vector<uint8_t> ma = strokeMask(fa, 1, 64, 8);
  EXPECT_EQ(ma, strokeMask(fb, 1, 64, 8));
  // Dashes run over x 5..15, 20..30 ...: gaps at x 2..5 and 15..20.
  EXPECT_EQ(ma[4 * 64 + 3], 0);
  EXPECT_EQ(ma[4 * 64 + 6], 255);
  EXPECT_EQ(ma[4 * 64 + 17], 0);
}

TEST(Stroke, DashStateAtPhase) {
  flatPath fp;
  fp.dash = {0, 4, 2, 2};
  fp.period = 8;
  struct Case {
    float phase;
    size_t index;
    float remaining;
  };
  for (Case c : {Case{0, 0, 0}, Case{1, 1, 3}, Case{4, 2, 2}, Case{7.5f, 3, 0.5f}, Case{-1, 3, 1},
                 Case{16, 0, 0}}) {
    dashPos d = dashAt(fp, c.phase);
    EXPECT_EQ(d.index, c.index) << c.phase;
    EXPECT_FLOAT_EQ(d.remaining, c.remaining) << c.phase;
  }
}

TEST(Stroke, DashAcrossAClosedStartIsOnePiece) {
  // Perimeter 80, pattern (10, 5) from phase 5: the last dash runs from 75
  // over the start to 5, so the mitred start corner must be drawn whole.
  Path p;
  p.MoveTo(4, 4).LineTo(24, 4).LineTo(24, 24).LineTo(4, 24).Close();
  p.Join(kJoinMiter).Cap(kCapButt).Dash(std::array<float, 2>{10, 5}, 5);
  std::vector<uint8_t> pix = strokeMask(flat(p), 2, 30, 30);
  EXPECT_EQ(pix[2 * 30 + 2], 255);  // the miter's outer corner
  EXPECT_EQ(pix[3 * 30 + 7], 255);  // the head of the dash, along the top
  EXPECT_EQ(pix[7 * 30 + 3], 255);  // its tail, up the left side
  EXPECT_EQ(pix[3 * 30 + 10], 0);   // the gap after it

  // The same on a circle: the dash over the start point is one piece, so
  // with butt caps the coverage there matches a solid stroke's.
  Path c;
  c.Circle(20, 20, 12).Cap(kCapButt);
  Path dashed = c;
  dashed.Dash(std::array<float, 2>{20, 10}, 0);
  std::vector<uint8_t> solid = strokeMask(flat(c), 3, 40, 40);
  std::vector<uint8_t> cut = strokeMask(flat(dashed), 3, 40, 40);
  for (int y = 16; y < 24; ++y) {
    for (int x = 28; x < 36; ++x)
      EXPECT_NEAR(cut[y * 40 + x], solid[y * 40 + x], 1) << x << "," << y;
  }
}

TEST(Stroke, SnappedPhasesStayInOnePeriod) {
  flatPath fp;
  fp.dash = {10, 5};
  fp.period = 15;
  fp.phase = {12.1f, -3.05f, -15, 29.9f};
  snapDashPhases(fp);
  EXPECT_FLOAT_EQ(fp.phase[0], 12);
  EXPECT_FLOAT_EQ(fp.phase[1], 12);
  EXPECT_FALSE(std::signbit(fp.phase[2]));
  EXPECT_FLOAT_EQ(fp.phase[2], 0);
  EXPECT_FLOAT_EQ(fp.phase[3], 15);
}

TEST(Stroke, TooManyDashesTurnTheRestSolid) {
  // A pattern of 0.001 px makes far more than the cut limit of boundaries:
  // the line is still drawn, solid after the limit.
  Path p;
  p.MoveTo(1, 2).LineTo(200, 2).Cap(kCapButt).Dash(std::array<float, 2>{0.001f, 0.001f}, 0);
  std::vector<uint8_t> pix = strokeMask(flat(p), 1, 202, 4);
  EXPECT_EQ(pix[2 * 202 + 150], 255);
}

TEST(Stroke, FillFollowsTheRule) {
  // Two overlapping clockwise squares: the overlap is inside by non-zero,
  // outside by even-odd.
  for (uint8_t rule : {kFillNonZero, kFillEvenOdd}) {
    Path p;
    p.MoveTo(0, 0).LineTo(6, 0).LineTo(6, 6).LineTo(0, 6).Close();
    p.MoveTo(3, 3).LineTo(9, 3).LineTo(9, 9).LineTo(3, 9).Close().FillRule(rule);
    vec::Rasterizer r;
    r.Reset(10, 10);
    flatPath fp = flat(p);
    fillInto(r, fp, 0, 0);
    std::vector<uint8_t> pix(100);
    fillMask(r, fp, pix, 10);
    EXPECT_EQ(pix[4 * 10 + 4], rule == kFillNonZero ? 255 : 0);
    EXPECT_EQ(pix[1 * 10 + 1], 255);
  }
}

TEST(Stroke, RoutinesInstallOnceFromManyThreads) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([] {
      Path p;
      p.MoveTo(0, 0).LineTo(4, 0).LineTo(4, 4).Join(kJoinMiter).Dash(std::array<float, 1>{1}, 0);
    });
  }
  for (std::thread& t : threads) t.join();
  Path p;
  p.MoveTo(0, 0).LineTo(4, 0).LineTo(4, 4).Join(kJoinMiter);
  EXPECT_NEAR(reach(flat(p), 1), std::sqrt(2.0) * 1.001, 1e-4);
}

}  // namespace
}  // namespace orvo::ui
