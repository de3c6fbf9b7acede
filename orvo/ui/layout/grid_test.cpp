/*
 * Builds small grids and checks the sizes and positions that layout gives their items. Each test
 * calls begin, declares its boxes through children, whose callback hands out the node pointers,
 * then calls layout; sizes and positions are read only after that. Tables of cases repeat the
 * whole sequence for each entry, so no node is carried from one case to the next. Expected
 * positions are relative to the grid, since layout ends by turning them into window positions.
 */
#include <gtest/gtest.h>

#include <vector>

#include "orvo/ui/layout/layout_test_support.h"

namespace orvo::ui {
namespace {

class GridTest : public ::testing::Test, public layoutHarness {
 protected:
  // A grid of w x h under the root.
  node* grid(float w, float h) { return box()->Grid()->Size(w, h); }
  // A box whose min-content width is `each` and max-content width count x each.
  node* flexible(float each, int count) {
    // Wrapping is what separates the two widths: with each child on its own line the row needs
    // only `each`, and with all on one line count x each. flexible(50, 4) thus ranges from 50 to
    // 200.
    node* n = box()->Row()->Wrap();
    children(n, [&] {
      for (int i = 0; i < count; i++) box()->Size(each, 10);
    });
    return n;
  }
  // Position relative to the grid.
  static float rx(const node* n) { return n->x - n->parent->x; }
  // Like rx, meant for direct children of the grid: the subtraction uses the immediate parent, so
  // a deeper node would be measured from its own container.
  static float ry(const node* n) { return n->y - n->parent->y; }
};

TEST_F(GridTest, FractionColumnsShareTheWidthAfterGaps) {
  begin();
  std::vector<node*> cells;
  children(grid(300, 100)->Columns(3)->GapX(10), [&] {
    for (int i = 0; i < 3; i++) cells.push_back(box());
  });
  layout();
  for (int i = 0; i < 3; i++) {
    // Two gaps leave 280 for three columns, 93.333 each, starting at 0, 103.333 and 206.667. The
    // rounded literal is already off by about 0.0007 at the third start, so the tolerance has
    // little room to shrink.
    EXPECT_NEAR(cells[i]->w, 93.333f, 1e-3) << i;
    EXPECT_NEAR(rx(cells[i]), i * (93.333f + 10), 1e-3) << i;
  }
}

TEST_F(GridTest, AutoTrackBetweenMinAndMaxContentAndStretchedWhenJustifyIsUnset) {
  struct Case {
    float width;
    Align justify;
    float column;
  };
  std::vector<Case> cases = {
      {120, kAlignUnset, 120},  // between 50 and 200
      {400, kAlignUnset, 400},  // leftover stretches the auto track
      {400, kAlignStart, 200},  // max-content only
      {30, kAlignUnset, 50},    // never below min-content
  };
  for (const Case& tc : cases) {
    begin();
    node* item = nullptr;
    children(grid(tc.width, 100)->ColumnTracks({Track{}})->Justify(tc.justify),
             [&] { item = flexible(50, 4); });
    layout();
    EXPECT_FLOAT_EQ(item->w, tc.column) << tc.width << " " << int(tc.justify);
  }
}

TEST_F(GridTest, FixedTracksAndFractionsOfTheRest) {
  begin();
  node *a = nullptr, *b = nullptr, *c2 = nullptr;
  // The fixed track leaves 300, split 1:2 into 100 and 200, so the third column starts at 100 +
  // 100 = 200.
  children(grid(400, 50)->ColumnTracks({Fixed(100), Fr(1), Fr(2)}), [&] {
    a = box();
    b = box();
    c2 = box();
  });
  layout();
  EXPECT_FLOAT_EQ(a->w, 100);
  EXPECT_FLOAT_EQ(b->w, 100);
  EXPECT_FLOAT_EQ(c2->w, 200);
  EXPECT_FLOAT_EQ(rx(c2), 200);
}

TEST_F(GridTest, NegativeSpanReachesTheEndOfTheDeclaredTracks) {
  begin();
  node* item = nullptr;
  // Columns are 100 wide; a span of -1 from column 2 covers columns 2 and 3, hence x 100 and width
  // 200.
  children(grid(300, 50)->Columns(3), [&] { item = box()->ColumnStart(2)->ColumnSpan(-1); });
  layout();
  EXPECT_FLOAT_EQ(rx(item), 100);
  EXPECT_FLOAT_EQ(item->w, 200);
}

TEST_F(GridTest, AutoPlacementIsSparse) {
  begin();
  node *a = nullptr, *b = nullptr, *c3 = nullptr, *d = nullptr;
  children(grid(300, 300)->Columns(3)->Rows(3), [&] {
    a = box()->ColumnSpan(2);
    b = box();
    c3 = box()->ColumnSpan(2);  // row 2, columns 1-2
    d = box()->ColumnSpan(2);  // does not fit after the cursor: row 3, never back to row 2 column 3
  });
  // Rows and columns are 100 each, so an offset of 200 means the third track.
  layout();
  EXPECT_FLOAT_EQ(rx(a), 0);
  EXPECT_FLOAT_EQ(ry(a), 0);
  EXPECT_FLOAT_EQ(rx(b), 200);
  EXPECT_FLOAT_EQ(ry(b), 0);
  EXPECT_FLOAT_EQ(rx(c3), 0);
  EXPECT_FLOAT_EQ(ry(c3), 100);
  EXPECT_FLOAT_EQ(rx(d), 0);
  EXPECT_FLOAT_EQ(ry(d), 200);
}

TEST_F(GridTest, ItemWithARowFindsTheLastColumnAndFullWidthSpans) {
  // Items with a row and an automatic column take the first start column
  // whose cells are free, the last column included.
  begin();
  node *last = nullptr, *full = nullptr;
  children(grid(300, 200)->Columns(3)->Rows(2), [&] {
    box()->RowStart(1)->ColumnStart(1)->ColumnSpan(2);
    last = box()->RowStart(1);
    full = box()->RowStart(2)->ColumnSpan(3);
  });
  layout();
  EXPECT_FLOAT_EQ(rx(last), 200);
  EXPECT_FLOAT_EQ(ry(last), 0);
  EXPECT_FLOAT_EQ(last->w, 100);
  EXPECT_FLOAT_EQ(rx(full), 0);
  EXPECT_FLOAT_EQ(ry(full), 100);
  EXPECT_FLOAT_EQ(full->w, 300);
}

TEST_F(GridTest, ItemWithARowOverlapsAtTheLastCandidateWhenTheRowIsFull) {
  begin();
  node* late = nullptr;
  children(grid(300, 100)->Columns(3)->Rows(1), [&] {
    box()->RowStart(1)->ColumnStart(1)->ColumnSpan(3);
    // A span of 2 can start only at column 1 or 2 of three, and both are taken. The item lands on
    // column 2, x 100, over the first one.
    late = box()->RowStart(1)->ColumnSpan(2);
  });
  layout();
  EXPECT_FLOAT_EQ(rx(late), 100);
  EXPECT_FLOAT_EQ(late->w, 200);
}

TEST_F(GridTest, ExplicitPositionsAddImplicitColumnsAndRows) {
  begin();
  node* far = nullptr;
  children(grid(400, 200)->Columns(2),
           [&] { far = box()->ColumnStart(4)->RowStart(2)->Size(10, 10); });
  layout();
  // Columns 3 and 4 are implicit auto tracks; leftover space stretches only them.
  EXPECT_GT(rx(far), 200);
}

TEST_F(GridTest, MinContentFractionNeverNarrowerThanItsItems) {
  begin();
  node* item = nullptr;
  // By share alone the first column would get 10 of the 100; the item's min-content width of 60
  // has to win.
  children(grid(100, 50)->ColumnTracks({Fr(1).MinContent(), Fr(9)}), [&] {
    item = flexible(60, 1);
    box();
  });
  layout();
  EXPECT_GE(item->w, 60);
}

TEST_F(GridTest, RightToLeftPutsTheFirstColumnOnTheRight) {
  begin();
  node* first = nullptr;
  node* g = grid(300, 50)->Columns(3);
  g->dir = kDirRTL | kDirExplicit;
  children(g, [&] {
    first = box();
    box();
  });
  layout();
  // The columns are 100 wide, so the first one starts at 300 - 100 = 200.
  EXPECT_FLOAT_EQ(rx(first), 200);
}

TEST_F(GridTest, AspectRatioItemKeepsItsHeightInAStretchedCell) {
  begin();
  node *picture = nullptr, *tall = nullptr;
  children(grid(200, 300)->Columns(2), [&] {
    picture = box()->AspectRatio(2);
    // Makes the row at least 150 high, so a picture stretched to its cell would show a height
    // other than 100 / 2 = 50.
    tall = box()->Height(150);
  });
  layout();
  EXPECT_FLOAT_EQ(picture->w, 100);
  EXPECT_FLOAT_EQ(picture->h, 50);
  EXPECT_FLOAT_EQ(tall->h, 150);
}

TEST_F(GridTest, ItemsAlignInTheirCells) {
  struct Case {
    Align justify, align;
    float x, y;
  };
  // A 20 x 10 item in a 100 x 100 cell.
  std::vector<Case> cases = {
      {kAlignStart, kAlignStart, 0, 0},
      {kAlignCenter, kAlignCenter, 40, 45},
      {kAlignEnd, kAlignEnd, 80, 90},
  };
  // Centring leaves (100 - 20) / 2 = 40 and (100 - 10) / 2 = 45; end alignment leaves 80 and 90.
  for (const Case& tc : cases) {
    begin();
    node* item = nullptr;
    children(grid(200, 200)->Columns(2)->Rows(2)->JustifyItems(tc.justify)->AlignItems(tc.align),
             [&] { item = box()->Size(20, 10); });
    layout();
    EXPECT_FLOAT_EQ(rx(item), tc.x) << int(tc.justify);
    EXPECT_FLOAT_EQ(ry(item), tc.y) << int(tc.align);
  }
}

TEST_F(GridTest, IntrinsicWidthsSumTheColumns) {
  begin();
  node* g = nullptr;
  children(box()->Row(), [&] {
    g = box()->Grid()->ColumnTracks({Track{}, Track{}})->GapX(10);
    children(g, [&] {
      flexible(30, 2);
      flexible(20, 3);
    });
  });
  layout();
  EXPECT_FLOAT_EQ(gridIntrinsic(*g, /*max=*/true), 60 + 60 + 10);
  EXPECT_FLOAT_EQ(gridIntrinsic(*g, /*max=*/false), 30 + 20 + 10);
  // The engine's grid lists must be empty again after both direct calls; entries left behind by a
  // measurement fail here.
  EXPECT_TRUE(rt.grid.items.empty());
  EXPECT_TRUE(rt.grid.f.empty());
}

TEST_F(GridTest, HiddenItemsTakeNoCell) {
  begin();
  node *hidden = nullptr, *second = nullptr;
  children(grid(200, 50)->Columns(2), [&] {
    hidden = box()->Hidden(true);
    second = box();
  });
  layout();
  // The hidden box is declared first, so if it took a cell the second would start at 100.
  EXPECT_FLOAT_EQ(rx(second), 0);
  EXPECT_FLOAT_EQ(hidden->w, 0);
}

}  // namespace
}  // namespace orvo::ui
