/*
 * Checks sizing, placement, scrolling and fit-to-content on small element trees. A typical test
 * calls begin, builds elements, runs layout and then reads the boxes; tests of the sizing
 * functions call them straight on the built tree, with no layout pass. Hooks and the fitter are
 * replaced by lambdas on rt that record what the engine asks for or imitate a neighbour. The last
 * test instead drives a whole engine frame through a recording host.
 */
#include "orvo/ui/layout/layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/layout/layout_test_support.h"

namespace orvo::ui {
namespace {

class LayoutTest : public ::testing::Test, public layoutHarness {};

TEST_F(LayoutTest, ClampingRules) {
  begin();
  node* both = box()->MinWidth(300)->MaxWidth(200);
  EXPECT_FLOAT_EQ(clampW(*both, 250, 800), 300) << "a minimum beats a maximum";
  node* padded = box()->Padding({0, 12, 0, 8});
  EXPECT_FLOAT_EQ(clampW(*padded, 10, 800), 20) << "never below padding and border";
  // Half of 400 caps 900 at 200, and a tenth of 300 raises 5 to 30.
  node* percent = box()->MaxWidthPercent(50)->MinHeightPercent(10);
  EXPECT_FLOAT_EQ(clampW(*percent, 900, 400), 200);
  EXPECT_FLOAT_EQ(clampW(*percent, 900, Auto), 900) << "percent of an unlimited base is unset";
  EXPECT_FLOAT_EQ(clampH(*percent, 5, 300), 30);
}

TEST_F(LayoutTest, PercentWidthInAHorizontalScrollerShrinksToFit) {
  begin();
  node* child = nullptr;
  node* scroller = box()->Width(300)->Height(50);
  scroller->flags |= kFlagScrollX;
  children(scroller, [&] { child = text("abc")->WidthPercent(50); });
  layout();
  // Three glyphs of 7 points. Half of the scroller would be 150, but the percentage has no
  // definite base along the scrolling axis, so the text gets its content width.
  EXPECT_FLOAT_EQ(child->w, 21);
}

TEST_F(LayoutTest, IntrinsicWidthsOfContainers) {
  begin();
  node *wrapping = nullptr, *scroller = nullptr;
  children(box()->Row(), [&] {
    wrapping = box()->Row()->Wrap()->Gap(10);
    children(wrapping, [&] {
      box()->Width(30);
      box()->Width(50);
      box()->Width(20);
    });
    scroller = box()->Padding({0, 5, 0, 5});
    scroller->flags |= kFlagScrollY;
    children(scroller, [&] { box()->Width(400); });
  });
  // At its maximum the row stays on one line and counts two gaps of 10; at its minimum each child
  // may stand on its own line, so the widest one, 50, remains.
  EXPECT_FLOAT_EQ(intrinsic(*wrapping, /*max=*/true), 30 + 50 + 20 + 20);
  EXPECT_FLOAT_EQ(intrinsic(*wrapping, /*max=*/false), 50);
  // Only the 5 + 5 of padding is left, because a scroller's content sets no minimum even when it
  // scrolls vertically.
  EXPECT_FLOAT_EQ(intrinsic(*scroller, /*max=*/false), 10);
  EXPECT_FLOAT_EQ(intrinsic(*scroller, /*max=*/true), 410);
}

// A text leaf's padding and border count in its intrinsic widths as a
// box's do, so a padded label in a row that leaves it its width keeps its
// text on one line. Glyphs are 7 points wide, spaces 3.5, lines 14 high.
TEST_F(LayoutTest, IntrinsicWidthsOfPaddedTextCountPaddingAndBorder) {
  // The expected widths add text, padding and both borders. For "2 matches" the maximum is 8
  // glyphs and a space, 59.5, plus 12 and 2, which makes 73.5; the minimum takes the longer word,
  // 49, and gives 63.
  struct Case {
    const char* name;
    const char* text;
    float padLeft, padRight, border;
    float max, min;
  } cases[] = {
      {"bare", "Idle", 0, 0, 0, 28, 28},
      {"padded chip", "Idle", 8, 8, 0, 44, 44},
      {"padded and bordered", "esc", 6, 4, 1, 33, 33},
      {"two words", "2 matches", 6, 6, 1, 73.5, 63},
      {"border only", "Free", 0, 0, 2, 32, 32},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    begin();
    node* label = nullptr;
    children(box()->Row()->Width(400), [&] {
      label = text(k.text)->Padding({0, k.padRight, 0, k.padLeft});
      if (k.border > 0) label->Border(k.border, Color{});
    });
    EXPECT_FLOAT_EQ(intrinsic(*label, /*max=*/true), k.max);
    EXPECT_FLOAT_EQ(intrinsic(*label, /*max=*/false), k.min);
    layout();
    EXPECT_FLOAT_EQ(label->w, k.max) << "a row that has room gives the label its width";
    EXPECT_FLOAT_EQ(label->h, 14 + 2 * k.border) << "and its text stays on one line";
  }
}

TEST_F(LayoutTest, RightToLeftScrollerHugsTheRightEdge) {
  begin();
  node* content = nullptr;
  node* scroller = box()->Size(300, 40)->Row();
  scroller->flags |= kFlagScrollX;
  scroller->dir = kDirRTL | kDirExplicit;
  children(scroller, [&] { content = box()->Size(100, 10); });
  layout();
  // Content starts at the right edge, so 300 - 100 leaves 200 on its left.
  EXPECT_FLOAT_EQ(content->x - scroller->x, 200);
}

TEST_F(LayoutTest, ScrollOffsetsAreClampedAndMoveTheChildren) {
  begin();
  node* content = nullptr;
  node* scroller = box()->Size(100, 100);
  scroller->flags |= kFlagScrollY;
  scroller->st->scrollY = 500;
  children(scroller, [&] { content = box()->Height(300); });
  layout();
  EXPECT_DOUBLE_EQ(scroller->contentH, 300);
  // The furthest offset is content less viewport, 300 - 100. The requested 500 survives in startY,
  // and the child moves up by the clamped 200.
  EXPECT_DOUBLE_EQ(scroller->st->scrollY, 200);
  EXPECT_DOUBLE_EQ(scroller->st->startY, 500);
  EXPECT_FLOAT_EQ(content->y, -200);
  EXPECT_TRUE(rt.animating);
}

TEST_F(LayoutTest, RelativeOffsets) {
  struct Case {
    std::function<void(node*)> set;
    bool rtl;
    float dx, dy;
  };
  // Percentages resolve against the 200 x 100 passed to relative, so 10% gives 20 and 10. The pair
  // with left and right both set runs in each direction, because the winning side depends on it.
  std::vector<Case> cases = {
      {[](node* n) { n->Left(5)->Top(7); }, false, 5, 7},
      {[](node* n) { n->Right(5)->Bottom(7); }, false, -5, -7},
      {[](node* n) { n->Left(5)->Right(9); }, false, 5, 0},
      {[](node* n) { n->Left(5)->Right(9); }, true, -9, 0},
      {[](node* n) { n->Top(3)->Bottom(9); }, false, 0, 3},
      {[](node* n) { n->LeftPercent(10)->TopPercent(10); }, false, 20, 10},
  };
  for (const Case& tc : cases) {
    begin();
    node* n = box();
    if (tc.rtl) n->dir = kDirRTL;
    tc.set(n);
    auto [dx, dy] = relative(*n, 200, 100);
    EXPECT_FLOAT_EQ(dx, tc.dx);
    EXPECT_FLOAT_EQ(dy, tc.dy);
  }
}

TEST_F(LayoutTest, HiddenChildTakesNoSpaceAndIsNotDescended) {
  begin();
  node *hidden = nullptr, *inner = nullptr, *after = nullptr;
  node* col = box()->Padding({4});
  children(col, [&] {
    hidden = box()->Height(50)->Hidden(true);
    children(hidden, [&] { inner = box()->Height(5); });
    after = box()->Height(10);
  });
  layout();
  // Just the padding of 4 lies above it; the hidden 50 points would have put it at 54.
  EXPECT_FLOAT_EQ(after->y, 4);
  EXPECT_FLOAT_EQ(hidden->w, 0);
  // A hidden element sits at its parent's own corner, not inside the padding.
  EXPECT_FLOAT_EQ(hidden->x, col->x);
  EXPECT_FLOAT_EQ(inner->y, 0) << "placement does not descend into a hidden element";
}

TEST_F(LayoutTest, ScrollIntoViewRequestsMergePerElement) {
  std::vector<revealAsk> seen;
  rt.hooks.revealAll = [&](node&, std::vector<revealAsk>& asks) { seen = asks; };
  begin();
  node* target = box();
  node* other = box();
  // The target is asked for three times with another element in between. One merged request must
  // come out in the place of the first; the second request's options win, and the final default
  // request does not reset them.
  c.reveal.push_back({target, {1, 0, std::nullopt}});
  c.reveal.push_back({other, {}});
  c.reveal.push_back({target, {2, 2, Animation{}}});
  c.reveal.push_back({target, {}});
  layout();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].id, target->id);
  EXPECT_EQ(seen[0].o, (ScrollIntoViewOptions{2, 2, Animation{}}));
  EXPECT_EQ(seen[1].id, other->id);
  EXPECT_TRUE(rt.revealIDs.empty());
}

TEST_F(LayoutTest, LateContentForgetsInputAndKeepsAnimating) {
  // Content built during layout (as list rows are) consumed a click.
  rt.hooks.animateLayout = [&](node& root, float, float) {
    // The hook runs inside the pass, so it can stand in for content that was built too late for
    // this frame's input. Afterwards the click must be gone, the late mark cleared and the engine
    // still animating, which lets another frame follow.
    rt.late = true;
    rt.consumed = true;
    root.st->clicks = 1;
  };
  begin();
  layout();
  EXPECT_EQ(c.root->st->clicks, 0);
  EXPECT_TRUE(rt.animating);
  EXPECT_FALSE(rt.late);
}

TEST_F(LayoutTest, FitToContentSettlesAfterOneBounce) {
  std::vector<std::pair<double, double>> told;
  auto fit = std::make_unique<fitter>();
  std::pair<double, double> windowSize{300, 200};
  // A maximum of 0 means no limit, so the content size alone decides what is asked.
  fit->widths = [] { return std::pair<double, double>{0, 0}; };
  fit->size = [&] { return windowSize; };
  fit->tell = [&](double w, double h) { told.emplace_back(w, h); };
  rt.fit = std::move(fit);
  float width = 100;
  // measureFit must follow layout, since it works from the root's measured content. The lambda
  // reads windowSize and width afresh each time, so changing them between calls plays the part of
  // a resize or of new content.
  auto frame = [&] {
    begin(static_cast<float>(windowSize.first), static_cast<float>(windowSize.second));
    box()->Size(width, 50);
    layout();
    measureFit(rt, *c.root);
  };
  frame();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], (std::pair<double, double>{100, 50}));
  frame();  // nothing changed: nothing asked
  EXPECT_EQ(told.size(), 1u);
  // The window took the size, and the content now wants another one.
  windowSize = {100, 50};
  width = 120;
  frame();
  ASSERT_EQ(told.size(), 2u);
  // That resize makes the content want the first answer again: no bounce back.
  windowSize = {120, 50};
  width = 100;
  frame();
  // The wanted size is 100 x 50 again, which is the answer before the last one, so the fitter
  // stays silent. Asking would make the window alternate between 100 and 120 for ever.
  EXPECT_EQ(told.size(), 2u);
}

TEST_F(LayoutTest, FitToContentHonoursZoomAndBounds) {
  std::vector<std::pair<double, double>> told;
  auto fit = std::make_unique<fitter>();
  fit->widths = [] { return std::pair<double, double>{250, 260}; };
  fit->tell = [&](double w, double h) { told.emplace_back(w, h); };
  rt.fit = std::move(fit);
  rt.contentZoom = 2;
  begin();
  box()->Size(100, 50);
  layout();
  measureFit(rt, *c.root);
  ASSERT_EQ(told.size(), 1u);
  // Zoom comes before the bounds: 100 x 50 becomes 200 x 100, and the minimum then raises the
  // width to 250. Bounding first and zooming after would overshoot the maximum of 260.
  EXPECT_EQ(told[0], (std::pair<double, double>{250, 100}));
}

}  // namespace
}  // namespace orvo::ui

namespace orvo::ui {
namespace {

TEST(LayoutFrameTest, TheEnginesFrameRunsTheLayoutPass) {
  // The engine is given a plain pointer to the host, so the host is declared first and is
  // destroyed after it.
  frametest::recordingHost host;
  host.windowSize = {400, 300, 2};
  uint64_t grownId = 0;
  std::unique_ptr<engine> rt = newRuntime(
      [&](context& c) {
        node* row = c.newElement(Kind::kBox)->Row()->AlignItems(kAlignStretch)->Height(40);
        c.Children(row, [&] {
          c.newElement(Kind::kBox)->Width(100);
          node* grown = c.newElement(Kind::kBox)->Grow(1);
          // The id is carried out of the build callback because the result is read from the
          // engine's state map after the frame.
          grownId = grown->id;
        });
      },
      &host);
  rt->runFrame();
  const state& st = *rt->states.at(grownId);
  // The row fills the window's 400, and the fixed 100 leaves 300 to the growing child; stretching
  // gives it the row's height of 40.
  EXPECT_FLOAT_EQ(st.w, 300);
  EXPECT_FLOAT_EQ(st.h, 40);
}

}  // namespace
}  // namespace orvo::ui
