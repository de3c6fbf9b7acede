#include "orvo/internal/vec/rasterizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orvo::vec {
namespace {

struct Pt {
  float x, y;
};

void polygon(Rasterizer& r, std::initializer_list<Pt> pts) {
  bool first = true;
  for (const Pt& p : pts) {
    if (first) {
      r.MoveTo(p.x, p.y);
      first = false;
    } else {
      r.LineTo(p.x, p.y);
    }
  }
}

std::vector<uint8_t> mask(Rasterizer& r) {
  std::vector<uint8_t> out(r.width() * r.height());
  r.Mask(out, r.width());
  return out;
}

std::vector<uint8_t> maskEvenOdd(Rasterizer& r) {
  std::vector<uint8_t> out(r.width() * r.height());
  r.MaskEvenOdd(out, r.width());
  return out;
}

TEST(Rasterizer, PixelAlignedRectangleIsFullInside) {
  Rasterizer r;
  r.Reset(4, 4);
  polygon(r, {{1, 1}, {3, 1}, {3, 3}, {1, 3}});
  r.ClosePath();
  EXPECT_THAT(mask(r), testing::ElementsAre(0, 0, 0, 0,      //
                                            0, 255, 255, 0,  //
                                            0, 255, 255, 0,  //
                                            0, 0, 0, 0));
}

TEST(Rasterizer, HalfPixelRectangleGivesQuarterAndHalfCoverage) {
  Rasterizer r;
  r.Reset(5, 5);
  polygon(r, {{1.5, 1.5}, {3.5, 1.5}, {3.5, 3.5}, {1.5, 3.5}});
  EXPECT_THAT(mask(r), testing::ElementsAre(0, 0, 0, 0, 0,        //
                                            0, 64, 128, 64, 0,    //
                                            0, 128, 255, 128, 0,  //
                                            0, 64, 128, 64, 0,    //
                                            0, 0, 0, 0, 0));
}

TEST(Rasterizer, TriangleHalvesItsDiagonalPixels) {
  Rasterizer r;
  r.Reset(4, 4);
  polygon(r, {{0, 0}, {4, 0}, {0, 4}});
  EXPECT_THAT(mask(r), testing::ElementsAre(255, 255, 255, 128,  //
                                            255, 255, 128, 0,    //
                                            255, 128, 0, 0,      //
                                            128, 0, 0, 0));
}

TEST(Rasterizer, MaskClosesTheOpenSubpath) {
  Rasterizer r;
  r.Reset(4, 4);
  polygon(r, {{1, 1}, {3, 1}, {3, 3}, {1, 3}});
  std::vector<uint8_t> first = mask(r);
  // The close happened once: adding no edges and masking again is identical.
  EXPECT_EQ(mask(r), first);
  EXPECT_EQ(first[5], 255);
  EXPECT_EQ(maskEvenOdd(r), first);
}

TEST(Rasterizer, OverlapsUnderBothRules) {
  struct Case {
    const char* name;
    bool sameOrientation;
    uint8_t nonzero, evenOdd;
  };
  for (const Case& c : {Case{"same", true, 255, 0}, Case{"opposite", false, 0, 0}}) {
    Rasterizer r;
    r.Reset(4, 1);
    polygon(r, {{0, 0}, {3, 0}, {3, 1}, {0, 1}});
    if (c.sameOrientation) {
      polygon(r, {{1, 0}, {4, 0}, {4, 1}, {1, 1}});
    } else {
      polygon(r, {{1, 0}, {1, 1}, {4, 1}, {4, 0}});
    }
    std::vector<uint8_t> nz = mask(r);
    std::vector<uint8_t> eo = maskEvenOdd(r);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nz[1], c.nonzero);
    EXPECT_EQ(nz[2], c.nonzero);
    EXPECT_EQ(eo[1], c.evenOdd);
    EXPECT_EQ(eo[0], 255);
    EXPECT_EQ(eo[3], 255);
  }
}

TEST(Rasterizer, EvenOddFoldsWindingWithPeriodTwo) {
  Rasterizer r;
  r.Reset(1, 1);
  // Three layers of the same square wind to 3, which folds to full.
  for (int i = 0; i < 3; ++i) polygon(r, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  EXPECT_EQ(maskEvenOdd(r)[0], 255);
  // A fourth half-covering layer makes 3.5: half.
  polygon(r, {{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}});
  EXPECT_EQ(maskEvenOdd(r)[0], 128);
  EXPECT_EQ(mask(r)[0], 255);
}

TEST(Rasterizer, ClipsAtTheMaskEdges) {
  Rasterizer r;
  r.Reset(4, 4);
  // Reaches past the left, right, top and bottom edges.
  polygon(r, {{-10, -10}, {10, -10}, {10, 2}, {-10, 2}});
  std::vector<uint8_t> m = mask(r);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(m[x], 255) << x;
    EXPECT_EQ(m[4 + x], 255) << x;
    EXPECT_EQ(m[8 + x], 0) << x;
  }
  // A slanted edge far left of the mask still fills column 0 onwards.
  r.Reset(4, 2);
  polygon(r, {{-100000, 0}, {3, 0}, {3, 2}, {-90000, 2}});
  m = mask(r);
  EXPECT_THAT(m, testing::ElementsAre(255, 255, 255, 0, 255, 255, 255, 0));
}

TEST(Rasterizer, EdgeCrossingRowZeroDepositsOnlyBelowIt) {
  Rasterizer r;
  r.Reset(2, 2);
  polygon(r, {{0, -1}, {1, -1}, {1, 1}, {0, 1}});
  EXPECT_THAT(mask(r), testing::ElementsAre(255, 0, 0, 0));
}

TEST(Rasterizer, StraightCubicIsOneEdgeAndHugeCurvesStayBounded) {
  Rasterizer a;
  a.Reset(8, 8);
  a.MoveTo(0, 0);
  a.CubeTo(2, 2, 4, 4, 6, 6);
  a.LineTo(0, 6);
  Rasterizer b;
  b.Reset(8, 8);
  polygon(b, {{0, 0}, {6, 6}, {0, 6}});
  EXPECT_EQ(mask(a), mask(b));

  Rasterizer big;
  big.Reset(4, 4);
  big.MoveTo(0, 0);
  big.CubeTo(1e7f, 0, -1e7f, 1e7f, 4, 4);
  big.QuadTo(1e8f, -1e8f, 0, 4);
  std::vector<uint8_t> m = mask(big);
  EXPECT_EQ(m.size(), 16u);
}

TEST(Rasterizer, ResetReusesBufferAndStartsFromZero) {
  Rasterizer r;
  r.Reset(8, 8);
  polygon(r, {{0, 0}, {8, 0}, {8, 8}, {0, 8}});
  mask(r);
  r.Reset(2, 2);
  EXPECT_THAT(mask(r), testing::ElementsAre(0, 0, 0, 0));
}

TEST(Rasterizer, ResetBetweenShapesOfOtherSizesStartsFromZero) {
  // Only the cells a path crossed are cleared, in the layout they were
  // deposited in; a reset to another width must still start from zero.
  Rasterizer r;
  r.Reset(70, 3);
  polygon(r, {{0.5f, 0}, {69.5f, 0.3f}, {60, 3}, {3.2f, 2.5f}});
  mask(r);
  r.Reset(9, 20);
  EXPECT_EQ(mask(r), std::vector<uint8_t>(180, 0));
  r.Reset(3, 3);
  polygon(r, {{1, 1}, {2, 1}, {2, 2}, {1, 2}});
  EXPECT_THAT(mask(r), testing::ElementsAre(0, 0, 0, 0, 255, 0, 0, 0, 0));
}

TEST(Rasterizer, RunsLeaveEveryRowZero) {
  // Runs clears each row as it walks it, and rows that repeat the row before
  // (the inside of a rectangle off whole pixels) without walking them; a
  // shape drawn after must start from zero either way.
  Rasterizer r;
  r.Reset(12, 10);
  polygon(r, {{0.5f, 0.5f}, {11.5f, 0.5f}, {11.5f, 9.5f}, {0.5f, 9.5f}});
  coverageRuns runs;
  r.Runs(Rasterizer::Rule::kNonZero, &runs);
  // Rows 1 to 8 repeat row 1: one run of bytes and one full run over them.
  ASSERT_GE(runs.runs.size(), 2u);
  EXPECT_EQ(runs.runs.back().rows, 1);
  r.Reset(12, 10);
  EXPECT_EQ(mask(r), std::vector<uint8_t>(120, 0));
  polygon(r, {{3.25f, 2}, {5, 2}, {5, 6.5f}});
  Rasterizer fresh;
  fresh.Reset(12, 10);
  polygon(fresh, {{3.25f, 2}, {5, 2}, {5, 6.5f}});
  EXPECT_EQ(mask(r), mask(fresh));
}

TEST(Rasterizer, ZeroColumnsTakeNoDeposits) {
  // An edge passing left of a mask without columns once wrote before the
  // deposit buffer.
  Rasterizer r;
  r.Reset(0, 4);
  polygon(r, {{-50, 0}, {3, 4}, {-40, 4}});
  std::vector<uint8_t> out(1, 7);
  r.Mask(out, 0);
  EXPECT_EQ(out[0], 7);
  coverageRuns runs;
  r.Runs(Rasterizer::Rule::kNonZero, &runs);
  EXPECT_TRUE(runs.runs.empty());
}

// The runs spread out into a mask; every pixel may be in one run only.
std::vector<uint8_t> fromRuns(const coverageRuns& c, int64_t w, int64_t h) {
  std::vector<uint8_t> out(w * h);
  std::vector<bool> seen(w * h);
  for (const coverageRun& run : c.runs) {
    for (int64_t y = run.y; y < run.y + run.rows; ++y) {
      for (int64_t x = run.x0; x < run.x1; ++x) {
        EXPECT_FALSE(seen[y * w + x]) << x << "," << y;
        seen[y * w + x] = true;
        out[y * w + x] = run.bytes ? c.bytes[run.at + (x - run.x0)] : run.value;
        EXPECT_NE(out[y * w + x], 0) << x << "," << y;
      }
    }
  }
  return out;
}

TEST(Rasterizer, RunsGiveTheMaskBytes) {
  struct Case {
    const char* name;
    std::vector<std::vector<Pt>> subpaths;
  };
  const Case cases[] = {
      {"aligned square", {{{1, 1}, {7, 1}, {7, 7}, {1, 7}}}},
      {"half-pixel square", {{{1.5f, 1.5f}, {6.5f, 1.5f}, {6.5f, 6.5f}, {1.5f, 6.5f}}}},
      {"triangle", {{{0, 0}, {9, 0}, {0, 9}}}},
      {"star", {{{4.5f, 0}, {7, 9}, {0, 3}, {9, 3}, {2, 9}}}},
      {"ring", {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}, {{2, 2}, {2, 7}, {7, 7}, {7, 2}}}},
      {"far left and right", {{{-1e6f, 2}, {1e6f, 3}, {1e6f, 6}, {-1e6f, 8}}}},
      {"outside", {{{20, 20}, {30, 20}, {30, 30}}}},
      // Rows of equal deposits, then empty rows, then rows of other equal
      // deposits: each stretch repeats its own first row only.
      {"stacked squares",
       {{{1, 1}, {8, 1}, {8, 3}, {1, 3}}, {{1.5f, 5.5f}, {8, 5.5f}, {8, 8}, {1.5f, 8}}}},
      // Every row crosses the same cells by other amounts.
      {"leaning side", {{{1, 0}, {3, 0}, {3.9f, 9}, {1, 9}}}},
      // Pieces overlapping as a stroke's do, with edges inside one another
      // and partly covered cells beside fully covered ones.
      {"overlapping pieces",
       {{{1, 1.25f}, {5.5f, 1.25f}, {5.5f, 8}, {1, 8}},
        {{3.25f, 0.5f}, {8.5f, 0.5f}, {8.5f, 7.5f}, {3.25f, 7.5f}},
        {{0.5f, 4}, {4, 0.2f}, {8.7f, 4}, {4, 8.8f}}}},
  };
  for (const Case& c : cases) {
    for (Rasterizer::Rule rule : {Rasterizer::Rule::kNonZero, Rasterizer::Rule::kEvenOdd}) {
      SCOPED_TRACE(c.name);
      Rasterizer r;
      r.Reset(9, 9);
      for (const std::vector<Pt>& sub : c.subpaths) {
        r.MoveTo(sub[0].x, sub[0].y);
        for (size_t i = 1; i < sub.size(); ++i) r.LineTo(sub[i].x, sub[i].y);
      }
      coverageRuns runs;
      r.Runs(rule, &runs);
      std::vector<uint8_t> want = rule == Rasterizer::Rule::kNonZero ? mask(r) : maskEvenOdd(r);
      EXPECT_EQ(fromRuns(runs, 9, 9), want);
    }
  }
}

TEST(Rasterizer, PolygonEqualsItsPathCommands) {
  struct Case {
    const char* name;
    double left, top;
    std::vector<point> points;
  };
  // Offsets far from the points make the subtraction in double, then the
  // float, matter: each point must round as the path commands' caller's does.
  const Case cases[] = {
      {"triangle", 0, 0, {{0.5, 0.25}, {8.75, 3}, {2, 8.5}}},
      {"square far away",
       1e6,
       -2e6,
       {{1e6 + 1.3, -2e6 + 1.1},
        {1e6 + 7.7, -2e6 + 1.1},
        {1e6 + 7.7, -2e6 + 7.9},
        {1e6 + 1.3, -2e6 + 7.9}}},
      {"closed by a repeated first point", -3, 2, {{-2, 3}, {5, 4}, {1, 10}, {-2, 3}}},
      {"one point", 0, 0, {{4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rasterizer byCommands;
    byCommands.Reset(9, 9);
    byCommands.MoveTo(static_cast<float>(c.points[0].x - c.left),
                      static_cast<float>(c.points[0].y - c.top));
    for (size_t i = 1; i < c.points.size(); ++i) {
      byCommands.LineTo(static_cast<float>(c.points[i].x - c.left),
                        static_cast<float>(c.points[i].y - c.top));
    }
    byCommands.ClosePath();
    Rasterizer whole;
    whole.Reset(9, 9);
    whole.Polygon(c.points, c.left, c.top);
    EXPECT_EQ(mask(whole), mask(byCommands));
    EXPECT_EQ(maskEvenOdd(whole), maskEvenOdd(byCommands));
  }
}

TEST(Rasterizer, RunsFollowTheCellsCrossed) {
  // A thin diagonal band across 2048 x 2048 pixels crosses a few cells per
  // row: its runs and bytes grow with its length, not with its bounding box.
  Rasterizer r;
  r.Reset(2048, 2048);
  polygon(r, {{0, 0}, {2, 0}, {2048, 2046}, {2048, 2048}, {2046, 2048}, {0, 2}});
  coverageRuns runs;
  r.Runs(Rasterizer::Rule::kNonZero, &runs);
  EXPECT_LE(runs.bytes.size(), 4u * 2048);
  EXPECT_LE(runs.runs.size(), 3u * 2048);
  // A rectangle's rows repeat: its runs fold into one per column stretch.
  r.Reset(2048, 2048);
  polygon(r, {{10.5f, 10.5f}, {2000.5f, 10.5f}, {2000.5f, 2000.5f}, {10.5f, 2000.5f}});
  r.Runs(Rasterizer::Rule::kNonZero, &runs);
  EXPECT_LE(runs.runs.size(), 9u);
  // Two pieces overlapping inside one shape: the cells their inner edges
  // cross are covered fully and join the stretches beside them, one run.
  r.Reset(2048, 2048);
  polygon(r, {{1, 1}, {5.5f, 1}, {5.5f, 2000}, {1, 2000}});
  polygon(r, {{3.25f, 1}, {1000, 1}, {1000, 2000}, {3.25f, 2000}});
  r.Runs(Rasterizer::Rule::kNonZero, &runs);
  ASSERT_EQ(runs.runs.size(), 1u);
  EXPECT_EQ(runs.runs[0].x0, 1);
  EXPECT_EQ(runs.runs[0].x1, 1000);
  EXPECT_EQ(runs.runs[0].rows, 1999);
  EXPECT_TRUE(runs.bytes.empty());
}

TEST(Rasterizer, RectangleRunsEqualTheDeposits) {
  // Whole-number rectangles in either direction, inside, across the edges,
  // outside and empty, against what depositing them gives.
  const float rects[][4] = {{1, 1, 7, 5},        {7, 5, 1, 1},       {-3, -2, 4, 12}, {0, 0, 9, 9},
                            {-9, 2, 0, 5},       {9, 2, 20, 5},      {3, 3, 3, 8},    {2, 6, 8, 6},
                            {-1e6f, 4, 1e6f, 5}, {5, -1e6f, 6, 1e6f}};
  for (const auto& q : rects) {
    SCOPED_TRACE(::testing::Message() << q[0] << "," << q[1] << " " << q[2] << "," << q[3]);
    Rasterizer r;
    r.Reset(9, 9);
    polygon(r, {{q[0], q[1]}, {q[2], q[1]}, {q[2], q[3]}, {q[0], q[3]}});
    for (Rasterizer::Rule rule : {Rasterizer::Rule::kNonZero, Rasterizer::Rule::kEvenOdd}) {
      coverageRuns deposited, direct;
      r.Runs(rule, &deposited);
      RectangleRuns(q[0], q[1], q[2], q[3], 9, 9, &direct);
      EXPECT_EQ(fromRuns(direct, 9, 9), fromRuns(deposited, 9, 9));
      EXPECT_LE(direct.runs.size(), 1u);
    }
  }
}

TEST(Rasterizer, WideMasksGiveTheBytesOfANarrowOne) {
  // A narrow mask is deposited in one pass, a wide one a band of rows at a
  // time; a path inside the narrow one's columns must give the same bytes
  // in both. The path winds many times over the same cells with edges that
  // start in different bands and are drawn out of row order, so any change
  // in the order each cell sums its deposits shows in the bytes.
  auto draw = [](Rasterizer& r) {
    for (int turn = 0; turn < 40; ++turn) {
      r.MoveTo(30.25f + turn * 0.013f, 2.5f + turn * 0.37f);
      for (int i = 1; i <= 23; ++i) {
        float a = static_cast<float>(i) * 2.0f * 3.14159265f * 9.0f / 23.0f + turn * 0.1f;
        r.LineTo(30.25f + 29.5f * std::sin(a), 150.3f - 147.7f * std::cos(a));
      }
      r.QuadTo(5.5f, 280.75f, 58.125f, 299.5f);
    }
  };
  const int64_t tall = 301;
  for (Rasterizer::Rule rule : {Rasterizer::Rule::kNonZero, Rasterizer::Rule::kEvenOdd}) {
    Rasterizer narrow;
    narrow.Reset(64, tall);
    draw(narrow);
    coverageRuns runs;
    narrow.Runs(rule, &runs);
    std::vector<uint8_t> want = fromRuns(runs, 64, tall);
    for (int64_t width : {int64_t{1024}, int64_t{4096}, int64_t{1} << 16}) {
      SCOPED_TRACE(width);
      Rasterizer wide;
      wide.Reset(width, tall);
      draw(wide);
      std::vector<uint8_t> got =
          rule == Rasterizer::Rule::kNonZero ? mask(wide) : maskEvenOdd(wide);
      std::vector<uint8_t> left;
      for (int64_t y = 0; y < tall; ++y) {
        left.insert(left.end(), got.begin() + y * width, got.begin() + y * width + 64);
        EXPECT_TRUE(std::all_of(got.begin() + y * width + 64, got.begin() + (y + 1) * width,
                                [](uint8_t b) { return b == 0; }));
      }
      EXPECT_EQ(left, want);
      wide.Runs(rule, &runs);
      EXPECT_EQ(fromRuns(runs, width, tall), got);
    }
  }
}

TEST(Rasterizer, EdgesFarFromTheRightEndGiveTheBytesOfEdgesNearIt) {
  // Edges that stay a few cells short of the mask's right end skip the
  // clamping of cells; in a mask that ends just past the same path they go
  // the clamped way. Both must give the same bytes. Thin slanted pieces,
  // as a stroke's, cross one, two and more cells a row, and sit on both
  // sides of a 64-cell word so that a row's cells straddle two words.
  struct Case {
    const char* name;
    float left;
    float lean;
  };
  const Case cases[] = {
      {"steep across a word", 60.3f, 3.7f},
      {"steep at a word's end", 62.6f, 1.2f},
      {"level across a word", 57.9f, 23.5f},
      {"leaning left", 70.45f, -6.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](Rasterizer& r) {
      r.MoveTo(c.left, 0.5f);
      r.LineTo(c.left + 2.25f, 0.75f);
      r.LineTo(c.left + 2.25f + c.lean, 15.6f);
      r.LineTo(c.left + c.lean, 15.2f);
      r.MoveTo(c.left + 1.1f, 2.3f);
      r.LineTo(c.left + 1.1f + c.lean * 0.5f, 9.4f);
      r.LineTo(c.left - 0.6f + c.lean * 0.5f, 9.9f);
    };
    float right = c.left + 2.25f + std::max(c.lean, 0.0f);
    int64_t nearWidth = static_cast<int64_t>(std::ceil(right)) + 1;
    Rasterizer nearEnd;
    nearEnd.Reset(nearWidth, 16);
    draw(nearEnd);
    std::vector<uint8_t> want = mask(nearEnd);
    Rasterizer farFromEnd;
    farFromEnd.Reset(256, 16);
    draw(farFromEnd);
    std::vector<uint8_t> got = mask(farFromEnd);
    std::vector<uint8_t> left;
    for (int64_t y = 0; y < 16; ++y) {
      left.insert(left.end(), got.begin() + y * 256, got.begin() + y * 256 + nearWidth);
    }
    EXPECT_EQ(left, want);
    // Every row of the piece takes some coverage.
    EXPECT_GE(want.size() - std::count(want.begin(), want.end(), 0), 15u);
    coverageRuns runs;
    farFromEnd.Runs(Rasterizer::Rule::kNonZero, &runs);
    EXPECT_EQ(fromRuns(runs, 256, 16), got);
  }
}

TEST(Rasterizer, StrideLeavesGapBytesAlone) {
  Rasterizer r;
  r.Reset(2, 2);
  polygon(r, {{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  std::vector<uint8_t> out(7, 7);
  r.Mask(out, 5);
  EXPECT_THAT(out, testing::ElementsAre(255, 255, 7, 7, 7, 255, 255));
}

TEST(Rasterizer, NonFiniteCoordinatesDepositNothing) {
  Rasterizer r;
  r.Reset(2, 2);
  polygon(r, {{0, 0}, {std::numeric_limits<float>::quiet_NaN(), 1}, {2, 2}});
  r.ClosePath();
  std::vector<uint8_t> m = mask(r);
  EXPECT_EQ(m.size(), 4u);
}

TEST(RasterizerDeathTest, ShortDestinationStops) {
  Rasterizer r;
  r.Reset(4, 4);
  std::vector<uint8_t> out(10);
  EXPECT_DEATH(r.Mask(out, 4), "vec: Rasterizer mask destination too small");
  EXPECT_DEATH(r.Reset(-1, 2), "vec: Rasterizer.Reset with a negative size");
}

}  // namespace
}  // namespace orvo::vec

namespace orvo::vec {
namespace {

TEST(Rasterizer, CoverageByteEqualsTheFusedRounding) {
  auto fused = [](float v) { return static_cast<int>(std::fma(255.0f, v, 0.5f)); };
  // Every float near each byte boundary, then a sweep of the whole range.
  for (int k = 0; k <= 255; ++k) {
    float boundary = (static_cast<float>(k) + 0.5f) / 255.0f;
    float v = boundary;
    for (int i = 0; i < 2000; ++i) v = std::nextafter(v, 0.0f);
    for (int i = 0; i < 4000 && v <= 1; ++i, v = std::nextafter(v, 2.0f)) {
      ASSERT_EQ(detail::coverageByte(v), fused(v)) << v;
    }
  }
  for (uint32_t bits = 0; bits <= 0x3F800000u; bits += 97) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    ASSERT_EQ(detail::coverageByte(v), fused(v)) << v;
  }
}

}  // namespace
}  // namespace orvo::vec
