/*
 * Builds small node trees and checks where flex layout puts the boxes. The tests share one order:
 * begin() starts a pass, box(), text() and row() under children() describe the tree, layout()
 * computes it, and only then are the node pointers captured in the lambdas read. Table-driven
 * tests call begin() again for every case, so no case sees nodes of the one before. Most
 * expectations are plain arithmetic on the free space, which the fixed row sizes make exact.
 */
#include <gtest/gtest.h>

#include <vector>

#include "orvo/ui/layout/layout_test_support.h"

namespace orvo::ui {
namespace {

class FlexTest : public ::testing::Test, public layoutHarness {
 protected:
  // A row container of the given inner size under the root.
  node* row(float w, float h) { return box()->Row()->Size(w, h); }
};

TEST_F(FlexTest, GrowSharesFreeSpaceByRatioEvenBelowOne) {
  struct Case {
    std::vector<float> grow;
    std::vector<float> widths;
  };
  // In the first case a factor of 1 is worth 400 / 4 = 100, giving 10 + 100, 10 + 100 and 10 +
  // 200. In the last, 0.1 of a total of 0.4 takes a quarter of the 400, and 0.3 takes the other
  // 300.
  std::vector<Case> cases = {
      {{1, 1, 2}, {110, 110, 210}},  // 400 free over base 10 each
      {{0.5f}, {410}},               // a lone factor below 1 still takes everything
      {{0.1f, 0.3f}, {110, 310}},    // factors adding to 0.4 share all of it
  };
  for (const Case& tc : cases) {
    begin();
    std::vector<node*> kids;
    // Adding 10 per item to the width keeps the free space at 400 however many items a case has.
    node* r = row(float(tc.widths.size()) * 10 + 400, 50);
    children(r, [&] {
      for (float g : tc.grow) kids.push_back(box()->Basis(10)->Grow(g)->Height(10));
    });
    layout();
    for (size_t i = 0; i < kids.size(); i++) EXPECT_FLOAT_EQ(kids[i]->w, tc.widths[i]) << i;
  }
}

TEST_F(FlexTest, ShrinkIsWeightedByInnerBase) {
  begin();
  node *a = nullptr, *b = nullptr;
  children(row(200, 20), [&] {
    a = box()->Basis(100);
    b = box()->Basis(200);
  });
  layout();
  // 100 too much, taken 1:2. (A point width would also be the automatic
  // minimum, so the bases are given as bases.)
  EXPECT_NEAR(a->w, 100 - 100.0f / 3, 1e-3);
  // The second item gives up 100 * 200 / 300 = 66.67 and keeps 133.33. Thirds are not exact in
  // floats, hence the tolerance.
  EXPECT_NEAR(b->w, 200 - 200.0f / 3, 1e-3);
}

TEST_F(FlexTest, AutomaticMinimumWidthKeepsTextButNotScrollers) {
  // "abcdefghijklmnopq": one unbreakable word of 17 glyphs, 7 points each.
  for (bool scroller : {false, true}) {
    begin();
    node *item = nullptr, *other = nullptr;
    children(row(100, 30), [&] {
      item = box()->Grow(1)->Padding({0, 4, 0, 4});
      // The flag is the only difference between the two runs, and it has to be set before layout()
      // reads it.
      if (scroller) item->flags |= kFlagScrollX;
      children(item, [&] { text("abcdefghijklmnopq"); });
      // This sibling alone fills the row, so the item has nothing to grow into and ends at its
      // minimum: 127 with the word counted, 8 with padding only.
      other = box()->Width(100);
    });
    layout();
    if (scroller) {
      EXPECT_FLOAT_EQ(item->w, 8) << "a scroller shrinks to its padding";
    } else {
      EXPECT_FLOAT_EQ(item->w, 17 * 7 + 8) << "not narrower than its longest word";
    }
    (void)other;
  }
}

TEST_F(FlexTest, ColumnChildWithGrowHasNoAutomaticMinimumHeight) {
  begin();
  node* col = box()->Size(100, 30);
  node* item = nullptr;
  children(col, [&] {
    box()->Height(30)->Shrink(0);
    // The first child takes all 30 points and refuses to shrink. The growing item is left with its
    // padding, 3 above and 3 below, although its own child is 50 tall.
    item = box()->Grow(1)->Padding({3});
    children(item, [&] { box()->Height(50); });
  });
  layout();
  EXPECT_FLOAT_EQ(item->h, 6);
}

TEST_F(FlexTest, SingleLineTakesTheCrossSize) {
  begin();
  node *stretched = nullptr, *centred = nullptr;
  children(box()->Size(300, 50)->Row()->AlignItems(kAlignStretch), [&] {
    // Stretching fills the line less the margins: 50 - 5 - 5 = 40, starting below the top margin
    // at 5.
    stretched = box()->Width(10)->Margin({5, 0, 5, 0});
  });
  // This is the second row under the root, so its own y is subtracted in the check. Centring then
  // gives (50 - 10) / 2 = 20.
  children(row(300, 50), [&] { centred = box()->Size(10, 10); });
  layout();
  EXPECT_FLOAT_EQ(stretched->h, 40);
  EXPECT_FLOAT_EQ(stretched->y, 5);
  // Row() centres unless told otherwise.
  EXPECT_FLOAT_EQ(centred->y - centred->parent->y, 20);
}

TEST_F(FlexTest, ColumnsStretchTheirChildrenByDefault) {
  begin();
  node* child = nullptr;
  // The child has no width of its own; a box that is not a row stretches it to the full 120.
  children(box()->Width(120), [&] { child = box()->Height(10); });
  layout();
  EXPECT_FLOAT_EQ(child->w, 120);
}

TEST_F(FlexTest, AlignContentPlacesWrappedLines) {
  struct Case {
    Align content;
    bool wrap;
    float firstY;
  };
  // Two lines of 40 in a 50-point-tall row: 30 points of overflow.
  std::vector<Case> cases = {
      {kAlignCenter, true, -15},  // overflows on both sides
      {kAlignEnd, true, -30},    {kAlignStart, true, 0}, {kAlignSpaceBetween, true, 0},
      {kAlignCenter, false, 0},  // no effect on a line that does not wrap
  };
  for (const Case& tc : cases) {
    begin();
    node* first = nullptr;
    node* r = row(100, 50)->AlignContent(tc.content)->AlignItems(kAlignStart);
    // Two items of 60 do not fit in 100, so with wrapping each gets its own line and the lines
    // together are 80 tall.
    if (tc.wrap) r->Wrap();
    children(r, [&] {
      first = box()->Size(60, 40);
      box()->Size(60, 40);
    });
    layout();
    EXPECT_FLOAT_EQ(first->y, tc.firstY) << int(tc.content) << " wrap " << tc.wrap;
  }
}

TEST_F(FlexTest, AlignContentDistributesFreeSpaceBetweenLines) {
  struct Case {
    Align content;
    float firstY, secondY;
  };
  // Two lines of 20 in 100: 60 free.
  std::vector<Case> cases = {
      {kAlignCenter, 30, 50},      {kAlignEnd, 60, 80},         {kAlignSpaceBetween, 0, 80},
      {kAlignSpaceAround, 15, 65}, {kAlignSpaceEvenly, 20, 60}, {kAlignStretch, 0, 50},
  };
  for (const Case& tc : cases) {
    begin();
    node *a = nullptr, *b = nullptr;
    children(row(100, 100)->Wrap()->AlignContent(tc.content)->AlignItems(kAlignStart), [&] {
      a = box()->Size(60, 20);
      b = box()->Size(60, 20);
    });
    layout();
    EXPECT_FLOAT_EQ(a->y, tc.firstY) << int(tc.content);
    EXPECT_FLOAT_EQ(b->y, tc.secondY) << int(tc.content);
  }
}

TEST_F(FlexTest, AutoMarginsCentreAndOverrideJustify) {
  begin();
  node* item = nullptr;
  // The two auto margins take the 150 free points first, 75 each, which leaves nothing for
  // kAlignEnd to move.
  children(row(200, 20)->Justify(kAlignEnd), [&] { item = box()->Size(50, 10)->MarginX(Auto); });
  layout();
  EXPECT_FLOAT_EQ(item->x, 75);
}

TEST_F(FlexTest, JustifyDistributesMainSpace) {
  struct Case {
    Align justify;
    float a, b;
  };
  // Two items of 20 in 100: 60 free.
  std::vector<Case> cases = {
      {kAlignStart, 0, 20},        {kAlignCenter, 30, 50},      {kAlignEnd, 60, 80},
      {kAlignSpaceBetween, 0, 80}, {kAlignSpaceAround, 15, 65}, {kAlignSpaceEvenly, 20, 60},
  };
  for (const Case& tc : cases) {
    begin();
    node *a = nullptr, *b = nullptr;
    children(row(100, 20)->Justify(tc.justify), [&] {
      a = box()->Size(20, 10);
      b = box()->Size(20, 10);
    });
    layout();
    EXPECT_FLOAT_EQ(a->x, tc.a) << int(tc.justify);
    EXPECT_FLOAT_EQ(b->x, tc.b) << int(tc.justify);
  }
}

TEST_F(FlexTest, RightToLeftMirrorsTheMainAxisUnlessReversed) {
  for (bool reversed : {false, true}) {
    begin();
    node* first = nullptr;
    node* r = row(200, 20);
    r->dir = kDirRTL | kDirExplicit;
    if (reversed) r->Reverse();
    children(r, [&] {
      first = box()->Size(30, 10);
      box()->Size(30, 10);
    });
    layout();
    // Right to left, the first item ends at the right edge: 200 - 30 = 170. Reversing flips the
    // axis once more, so it starts at 0 again.
    EXPECT_FLOAT_EQ(first->x, reversed ? 0 : 170) << reversed;
  }
}

TEST_F(FlexTest, OverflowingLineStartsAtTheMainStart) {
  begin();
  node* wide = nullptr;
  // Aligning to the end without regard for overflow would give 100 - 150 = -50 and hide the start
  // of the item.
  children(row(100, 20)->Justify(kAlignEnd), [&] { wide = box()->Size(150, 10)->Shrink(0); });
  layout();
  EXPECT_FLOAT_EQ(wide->x, 0);
  EXPECT_FLOAT_EQ(wide->w, 150);
}

TEST_F(FlexTest, BaselinesLineUpAcrossFontSizes) {
  begin();
  node *small = nullptr, *large = nullptr;
  children(row(400, 100)->AlignItems(kAlignBaseline), [&] {
    small = text("ab")->FontSize(10);
    large = text("ab")->FontSize(20);
  });
  layout();
  // Test-engine fonts have an ascent of 0.8 of their size.
  EXPECT_FLOAT_EQ(small->y + 8, large->y + 16);
  // The large text has the greater ascent, 16, so it stays at the top and the small one moves down
  // by 16 - 8 = 8.
  EXPECT_FLOAT_EQ(large->y, 0);
  // A container's baseline comes from its first baseline child.
  std::optional<float> b = boxBaseline(*small->parent);
  // An assertion that stops the test, since the next line dereferences the optional.
  ASSERT_TRUE(b.has_value());
  EXPECT_FLOAT_EQ(*b, 16);
}

TEST_F(FlexTest, WrapReverseTurnsBaselinesOff) {
  begin();
  node* small = nullptr;
  children(row(400, 100)->WrapReverse()->AlignItems(kAlignBaseline), [&] {
    small = text("ab")->FontSize(10);
    text("ab")->FontSize(20);
  });
  layout();
  // Asks the predicate itself, as positions alone would not tell why an item was placed where it
  // is.
  EXPECT_FALSE(byBaseline(*small, kAlignBaseline, *small->parent));
}

TEST_F(FlexTest, WrapsWhenTheNextItemDoesNotFit) {
  begin();
  std::vector<node*> kids;
  children(row(100, 200)->Wrap()->Gap(10)->AlignItems(kAlignStart), [&] {
    for (int i = 0; i < 3; i++) kids.push_back(box()->Size(45, 20));
  });
  layout();
  // 45 + 10 + 45 fits exactly; the third wraps.
  EXPECT_FLOAT_EQ(kids[1]->x, 55);
  EXPECT_FLOAT_EQ(kids[1]->y, 0);
  EXPECT_FLOAT_EQ(kids[2]->x, 0);
  // The gap also applies between lines: 20 + 10 = 30.
  EXPECT_FLOAT_EQ(kids[2]->y, 30);
}

TEST_F(FlexTest, MinAndMaxBoundsFreezeDuringGrowth) {
  begin();
  node *capped = nullptr, *free = nullptr;
  children(row(300, 20), [&] {
    // An even split would give 150 each. The cap holds this item at 50, and the 100 it cannot take
    // goes to its sibling.
    capped = box()->Grow(1)->MaxWidth(50);
    free = box()->Grow(1);
  });
  layout();
  EXPECT_FLOAT_EQ(capped->w, 50);
  EXPECT_FLOAT_EQ(free->w, 250);
}

TEST_F(FlexTest, ScratchIsTruncatedAfterNestedLayouts) {
  begin();
  children(row(300, 100), [&] {
    for (int i = 0; i < 3; i++)
      children(box()->Grow(1), [&] { children(box()->Row(), [&] { box()->Size(5, 5); }); });
  });
  layout();
  // Rows nest inside columns inside a row here, so several flex calls are open at once. Each must
  // cut the shared lists back to the length it found, or records would pile up from pass to pass.
  EXPECT_TRUE(rt.flex.items.empty());
  EXPECT_TRUE(rt.flex.lines.empty());
}

}  // namespace
}  // namespace orvo::ui
