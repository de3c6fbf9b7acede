#include "orvo/ui/list/list_heights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace orvo::ui {
namespace {

TEST(ListHeights, UnmeasuredRowsUseTheDefaultThenTheMean) {
  listHeights h;
  h.def = 8 * 4.0;
  h.resize(10000);
  EXPECT_DOUBLE_EQ(h.top(10000, 0), 320000);
  EXPECT_DOUBLE_EQ(h.height(5000), 32);
  for (int r = 0; r < 10; r++) h.set(r, 20);
  EXPECT_DOUBLE_EQ(h.estimate(), 20);
  EXPECT_DOUBLE_EQ(h.height(9999), 20);
  EXPECT_DOUBLE_EQ(h.top(10000, 0), 200000);
  // Rows past the end, and negative rows, have no storage.
  h.set(10000, 99);
  h.set(-1, 99);
  EXPECT_DOUBLE_EQ(h.estimate(), 20);
}

TEST(ListHeights, EmptyIndex) {
  listHeights h;
  EXPECT_EQ(h.rowAt(50, 4), 0);
  EXPECT_DOUBLE_EQ(h.top(0, 4), 0);
  EXPECT_DOUBLE_EQ(h.top(7, 4), 0);  // clamped to n = 0
}

TEST(ListHeights, GapsBelongToTheRowAbove) {
  listHeights h;
  h.resize(3);
  h.set(0, 10);
  h.set(1, 20);
  h.set(2, 30);
  EXPECT_DOUBLE_EQ(h.top(1, 5), 15);
  EXPECT_DOUBLE_EQ(h.top(2, 5), 40);
  struct {
    double y;
    int row;
  } cases[] = {{0, 0}, {14.9, 0}, {15, 1}, {39.9, 1}, {40, 2}, {1000, 2}};
  for (const auto& c : cases) EXPECT_EQ(h.rowAt(c.y, 5), c.row) << c.y;
}

TEST(ListHeights, ResizeDropsBlocksAndForgetsRowsPastTheEnd) {
  listHeights h;
  h.resize(130);
  for (int r = 0; r < 130; r++) h.set(r, 10);
  ASSERT_EQ(h.ids, (std::vector<int>{0, 1, 2}));
  h.resize(100);
  EXPECT_EQ(h.ids, (std::vector<int>{0, 1}));
  EXPECT_EQ(h.blocks[1].known, (uint64_t{1} << 36) - 1);  // rows 64 to 99
  EXPECT_DOUBLE_EQ(h.blocks[1].sum, 360);
  // Growing again does not bring the forgotten heights back.
  h.resize(130);
  h.set(129, 50);
  EXPECT_DOUBLE_EQ(h.blocks[1].sum, 360);
  EXPECT_DOUBLE_EQ(h.blocks[2].sum, 50);
}

TEST(ListHeights, ShiftMovesHeightsWithTheirRows) {
  listHeights h;
  h.resize(200);
  h.set(0, 11);
  h.set(63, 12);
  h.set(150, 13);
  h.set(199, 14);
  h.shift(50);
  EXPECT_DOUBLE_EQ(h.height(50), 11);
  EXPECT_DOUBLE_EQ(h.height(113), 12);
  // Rows 150 and 199 moved past the end and are gone, and their block with
  // them; the two rows left keep theirs.
  EXPECT_DOUBLE_EQ(h.height(199), 11.5);
  EXPECT_EQ(h.ids.size(), 1u);
  h.shift(-50);
  EXPECT_DOUBLE_EQ(h.height(0), 11);
  EXPECT_DOUBLE_EQ(h.height(63), 12);
  EXPECT_DOUBLE_EQ(h.height(150), 11.5);
}

// A list that keeps its anchor row in place moves every row up one on each
// arrival. The heights stay where they are kept: only the block the first
// row leaves changes, however many rows are measured.
TEST(ListHeights, AShiftByARowLeavesTheKeptHeightsInPlace) {
  listHeights h;
  h.resize(10000);
  for (int r = 0; r < 10000; r++) h.set(r, static_cast<float>(r % 7 + 20));
  const std::vector<int> ids = h.ids;
  const float* kept = &h.blocks[1].h[0];
  h.shift(-1);
  EXPECT_EQ(h.ids, ids);
  EXPECT_EQ(&h.blocks[1].h[0], kept);
  EXPECT_DOUBLE_EQ(h.blocks[0].sum, 1449);  // the first 64 rows' 1,469 but the one gone
  for (int r = 0; r < 9999; r++) ASSERT_EQ(h.height(r), (r + 1) % 7 + 20) << r;
  // The 10,000 rows' 229,994, the first one's 20 gone and the new last 30.
  h.set(9999, 30);
  EXPECT_DOUBLE_EQ(h.top(10000, 0), 230004);
}

// With only the newest rows measured, as after the user read back through
// them, an arrival changes the last block alone, and the prefix sums above
// it stand.
TEST(ListHeights, AnArrivalBelowRowsReadBackMakesOnlyTheLastSumAgain) {
  listHeights kept, afresh;
  kept.resize(10000);
  afresh.resize(10000);
  for (int r = 8000; r < 10000; r++) kept.set(r, static_cast<float>(r % 7 + 20));
  kept.top(0, 0);
  kept.shift(-1);
  kept.set(9999, 30);
  EXPECT_EQ(kept.restFrom, kept.blocks.size() - 1);
  for (int r = 7999; r < 9999; r++) afresh.set(r, static_cast<float>((r + 1) % 7 + 20));
  afresh.set(9999, 30);
  for (int row : {0, 7999, 8500, 9999, 10000}) {
    EXPECT_NEAR(kept.top(row, 2), afresh.top(row, 2), 1e-6) << row;
  }
}

// Rows moved far, and back: the slots are numbered again before they leave
// int, and the rows keep their heights.
TEST(ListHeights, FarMovesKeepTheHeights) {
  listHeights h;
  const int n = 1 << 30;
  const int far = 3 << 28;
  h.resize(n);
  h.set(n - 2, 9);
  h.set(n - 1, 7);
  for (int i = 0; i < 3; i++) h.shift(-(1 << 28));
  EXPECT_EQ(h.ids.front(), 0);
  EXPECT_DOUBLE_EQ(h.height(n - 2 - far), 9);
  EXPECT_DOUBLE_EQ(h.height(n - 1 - far), 7);
  EXPECT_DOUBLE_EQ(h.top(n - far, 0), 8.0 * (n - far - 2) + 16);
  h.shift(far);
  EXPECT_DOUBLE_EQ(h.height(n - 2), 9);
  EXPECT_DOUBLE_EQ(h.height(n - 1), 7);
  EXPECT_DOUBLE_EQ(h.top(n, 0), 8.0 * (n - 2) + 16);
}

// Moves by whole blocks and by part of one, some leaving rows at either
// end: the blocks kept are those with a row measured, and their sums are
// their rows'.
TEST(ListHeights, ShiftsKeepOnlyBlocksWithRowsInTheList) {
  struct Case {
    int delta;
    int blocks;  // kept
    double sum;  // of the heights kept
  };
  const Case cases[] = {
      {64, 3, 1 + 2 + 3 + 4}, {-64, 2, 3 + 4}, {-128, 1, 4}, {1, 3, 1 + 2 + 3 + 4}, {-65, 1, 4},
      {-200, 0, 0},           {300, 0, 0},
  };
  for (const Case& c : cases) {
    listHeights h;
    h.resize(260);
    h.set(0, 1);    // block 0's first row
    h.set(63, 2);   // its last
    h.set(64, 3);   // block 1's first
    h.set(190, 4);  // block 2
    h.shift(c.delta);
    EXPECT_EQ(h.blocks.size(), static_cast<size_t>(c.blocks)) << c.delta;
    double sum = 0;
    for (const heightBlock& b : h.blocks) {
      EXPECT_NE(b.known, 0u) << c.delta;
      double rows = 0;
      for (int i = 0; i < 64; i++) rows += (b.known >> i & 1) ? b.h[i] : 0;
      EXPECT_EQ(b.sum, rows) << c.delta;
      sum += b.sum;
    }
    EXPECT_EQ(sum, c.sum) << c.delta;
    for (auto [row, height] : {std::pair{0, 1.0}, {63, 2.0}, {64, 3.0}, {190, 4.0}}) {
      const int to = row + c.delta;
      if (to >= 0 && to < 260) {
        EXPECT_EQ(h.height(to), height) << c.delta << " row " << row;
      }
    }
  }
}

// Once every row is measured a top is the running sum in float a column
// keeps, up to kFloatSpan, and the exact sums go on from where it ended; a
// list with a row not measured has exact sums throughout.
TEST(ListHeights, TheFloatRunningSumCoversAWhollyMeasuredList) {
  struct {
    const char* name;
    float height;
    int unmeasured;  // a row left unmeasured, or -1
    int end;         // the row the running sum reaches
  } cases[] = {
      {"all measured", 0.1f, -1, 300},
      {"a hole at 200", 0.1f, 200, 0},
      {"past the span", 1000.3f, -1, 132},
  };
  for (const auto& c : cases) {
    listHeights h;
    h.resize(300);
    for (int r = 0; r < 300; r++) {
      if (r != c.unmeasured) h.set(r, c.height);
    }
    float column = 0;
    for (int r = 0; r < c.end; r++) {
      ASSERT_EQ(h.top(r, 0), column) << c.name << " " << r;
      column += c.height;
    }
    ASSERT_EQ(h.top(c.end, 0), column) << c.name;
    if (c.end > 0) {
      ASSERT_NE(column, static_cast<float>(c.end * static_cast<double>(c.height))) << c.name;
    }
    // Past the run, each row adds exactly its height, and a gap per row.
    for (int r = c.end; r < 300; r++) {
      EXPECT_NEAR(h.top(r + 1, 2) - h.top(r, 2), h.height(r) + 2, 1e-9) << c.name << " " << r;
      EXPECT_EQ(h.rowAt(h.top(r, 2), 2), r) << c.name;
    }
  }
}

// A row's top is the column's own running sum whatever order the tops are
// asked in, also for a row in a block whose heights changed since the row
// before was asked for.
TEST(ListHeights, TopsInAnyOrderAreTheColumnsSums) {
  constexpr int kRows = 200;
  std::vector<float> heights(kRows);
  for (int r = 0; r < kRows; r++) heights[static_cast<size_t>(r)] = 0.1f + (r % 7) * 0.37f;
  listHeights h;
  h.resize(kRows);
  for (int r = 0; r < kRows; r++) h.set(r, heights[static_cast<size_t>(r)]);
  auto column = [&](int row) {
    float y = 0;
    for (int r = 0; r < row; r++) y += heights[static_cast<size_t>(r)];
    return static_cast<double>(y);
  };
  const std::vector<int> orders[] = {
      {0, 1, 2, 3, 63, 64, 65, 127, 128, 199, 200},
      {200, 199, 150, 129, 128, 70, 64, 5, 0},
      {70, 71, 69, 130, 3, 66, 66, 190, 64, 120},
  };
  for (const std::vector<int>& order : orders) {
    for (int row : order) ASSERT_EQ(h.top(row, 2), column(row) + row * 2) << row;
  }
  ASSERT_EQ(h.top(120, 0), column(120));
  heights[70] = 9.9f;
  h.set(70, heights[70]);
  EXPECT_EQ(h.top(125, 0), column(125)) << "a changed height above in the same block";
  EXPECT_EQ(h.top(71, 0), column(71));

  // Known in part, tops are the exact sums and the estimate: the same in
  // any order as taken afresh from the start of each block.
  listHeights part;
  part.resize(kRows);
  for (int r = 0; r < kRows; r += 3) part.set(r, heights[static_cast<size_t>(r)]);
  auto afresh = [&](int row, double gap) {
    listHeights again = part;
    again.cursorRow = again.exactRow = -1;
    return again.top(row, gap);
  };
  for (const std::vector<int>& order : orders) {
    for (int row : order) ASSERT_EQ(part.top(row, 2), afresh(row, 2)) << row;
  }
  ASSERT_EQ(part.top(120, 0), afresh(120, 0));
  part.set(100, 3.5f);
  EXPECT_EQ(part.top(125, 0), afresh(125, 0)) << "a new height and a new estimate";
}

// Past the float span the tops are exact sums with the drift at the run's
// end. Heights that change but keep the estimate, and move the run's end past
// a row whose exact sum was taken before, give the tops of the heights as
// they are now, as a list measured afresh does.
TEST(ListHeights, AChangedRunEndTakesItsDriftFromTheHeightsAsTheyAre) {
  constexpr int kRows = 3000;
  std::vector<float> heights(kRows, 100);
  auto measured = [&] {
    listHeights h;
    h.resize(kRows);
    for (int r = 0; r < kRows; r++) h.set(r, heights[static_cast<size_t>(r)]);
    return h;
  };
  listHeights h = measured();
  ASSERT_EQ(h.top(1350, 0), 135000);  // an exact sum, the run ending at 1311
  for (int r = 0; r < 64; r++) heights[static_cast<size_t>(r)] = 0;
  for (int r = 2000; r < 2064; r++) heights[static_cast<size_t>(r)] = 200;
  for (int r = 0; r < 64; r++) h.set(r, 0);
  for (int r = 2000; r < 2064; r++) h.set(r, 200);
  listHeights afresh = measured();
  for (int row : {1350, 1400, 1500, 2000, 2100, 2999}) {
    EXPECT_EQ(h.top(row, 0), afresh.top(row, 0)) << row;
  }
}

// top and rowAt are inverse: every y inside a row's box (gap included) finds
// the row, and the row's top finds the row itself.
TEST(ListHeights, TopAndRowAtAreInverseOverSparseHeights) {
  std::mt19937 rng(44);
  for (int round = 0; round < 20; round++) {
    listHeights h;
    h.def = std::uniform_real_distribution<double>(4, 60)(rng);
    int n = std::uniform_int_distribution<int>(1, 3000)(rng);
    h.resize(n);
    int measured = std::uniform_int_distribution<int>(0, n)(rng);
    for (int i = 0; i < measured; i++) {
      h.set(std::uniform_int_distribution<int>(0, n - 1)(rng),
            std::uniform_real_distribution<float>(1, 80)(rng));
    }
    double gap = std::uniform_int_distribution<int>(0, 3)(rng) * 2.5;
    for (int probe = 0; probe < 200; probe++) {
      int row = std::uniform_int_distribution<int>(0, n - 1)(rng);
      double top = h.top(row, gap);
      double bottom = h.top(row + 1, gap);
      ASSERT_NEAR(bottom - top, h.height(row) + gap, 1e-6);
      ASSERT_EQ(h.rowAt(top, gap), row) << "round " << round << " row " << row;
      double inside = top + (bottom - top) * std::uniform_real_distribution<double>(0, 0.999)(rng);
      ASSERT_EQ(h.rowAt(inside, gap), row) << "round " << round << " y " << inside;
    }
    EXPECT_EQ(h.rowAt(h.top(n, gap) + 100, gap), n - 1);
    EXPECT_EQ(h.rowAt(-5, gap), 0);
  }
}

// An index kept through any mix of measurements, resizes and shifts, asked
// in any order, answers as an index made afresh from the heights it holds:
// what its cursors, its kept running sum and its stale row carry from one
// change to the next is never seen.
TEST(ListHeights, AKeptIndexAnswersAsOneMadeAfreshFromItsHeights) {
  for (uint32_t seed = 1; seed <= 12; seed++) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    listHeights kept;
    kept.def = 20;
    std::map<int, float> heights;  // what kept was told, by row
    int n = pick(0, 400);
    kept.resize(n);
    // Few distinct heights, so that a measurement often repeats a value,
    // and a long run of tall rows now and then passes the float span.
    const float sizes[] = {0.1f, 17.3f, 24, 24, 31.7f, 1000.3f};
    for (int step = 0; step < 300; step++) {
      const int what = pick(0, 9);
      if (what <= 5 && n > 0) {
        // A window's rows measured, at times every row of the list.
        const int from = what == 0 ? 0 : pick(0, n - 1);
        const int count = what == 0 ? n : pick(1, 40);
        const bool tall = what == 0 && pick(0, 2) == 0;
        for (int r = from; r < std::min(n, from + count); r++) {
          const float h = tall ? sizes[5] : sizes[pick(0, what == 0 ? 4 : 5)];
          kept.set(r, h);
          heights[r] = h;
        }
      } else if (what <= 7) {
        n = std::max(0, n + pick(-90, 90));
        kept.resize(n);
        heights.erase(heights.lower_bound(n), heights.end());
      } else {
        const int delta = pick(-70, 70);
        kept.shift(delta);
        std::map<int, float> moved;
        for (const auto& [r, h] : heights) {
          if (r + delta >= 0 && r + delta < n) moved[r + delta] = h;
        }
        heights = std::move(moved);
      }
      listHeights afresh;
      afresh.def = 20;
      afresh.resize(n);
      for (const auto& [r, h] : heights) afresh.set(r, h);
      const double gap = pick(0, 2) * 1.5;
      for (int probe = 0; probe < 12; probe++) {
        const int row = pick(-2, n + 2);
        const std::string at = "seed " + std::to_string(seed) + " step " + std::to_string(step) +
                               " row " + std::to_string(row) + " of " + std::to_string(n);
        // A wholly measured list draws as a column does, to the bit. In a
        // list known in part, the estimates are added in another order: a
        // block left with no row measured adds them one by one where a
        // fresh index multiplies them, and after a shift the kept blocks
        // group other rows than a fresh index's. Its tops may be a rounding
        // apart, and so may the row found at a point on a row's edge.
        const bool whole = static_cast<int>(heights.size()) == n;
        if (whole) {
          ASSERT_EQ(kept.top(row, gap), afresh.top(row, gap)) << at;
        } else {
          ASSERT_NEAR(kept.top(row, gap), afresh.top(row, gap), 1e-6) << at;
        }
        ASSERT_EQ(kept.height(row), afresh.height(row)) << at;
        const double y = afresh.top(row, gap) + pick(0, 30);
        const int found = kept.rowAt(y, gap);
        const int fresh = afresh.rowAt(y, gap);
        if (whole) {
          ASSERT_EQ(found, fresh) << at << " y " << y;
        } else if (found != fresh) {
          ASSERT_LE(std::abs(afresh.top(std::max(found, fresh), gap) - y), 1e-6)
              << at << " y " << y << " kept " << found << " afresh " << fresh;
        }
      }
    }
  }
}

}  // namespace
}  // namespace orvo::ui
