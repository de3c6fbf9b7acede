/*
 * Checks the visibility queries on rows 40 points high inside a vertical scroller. Queries read
 * what the previous frame committed, so each test runs one frame without questions before the
 * frame that asks. Row i spans 40 * i to 40 * i + 40, which gives the numbers used below.
 */
#include "orvo/ui/motion/visibility.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "orvo/ui/core/element.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/scroll/scroll_test_support.h"

namespace orvo::ui {
namespace {

// A vertical scroller of the given height over rows of 40 at the window's
// top; the queries run on the rows in the frame after the first.
class VisibilityTest : public ::testing::Test {
 protected:
  // Asks only after the children are closed, while the pass is still running and the elements are
  // valid.
  void frame(float height, int count, const std::function<void(std::vector<Element>&)>& ask) {
    s.frame([&] {
      node* scroller = s.box()->Height(height);
      scroller->flags |= kFlagScrollY;
      std::vector<Element> rows;
      s.children(scroller, [&] {
        for (int i = 0; i < count; i++) rows.push_back(Element::of(s.box()->Height(40)));
      });
      if (ask) ask(rows);
    });
  }

  scrollHarness s;
};

// Values are matched in the order top, right, bottom, left: {1, 2, 3} takes its left side from the
// second value, and five values give no margins at all.
TEST(Visibility, MarginCounts) {
  struct row {
    std::initializer_list<float> values;
    margins want;
  };
  const row rows[] = {
      {{}, {}},
      {{5}, {5, 5, 5, 5}},
      {{1, 2}, {1, 2, 1, 2}},
      {{1, 2, 3}, {1, 2, 3, 2}},
      {{1, 2, 3, 4}, {1, 2, 3, 4}},
      {{1, 2, 3, 4, 5}, {}},
  };
  for (const row& r : rows) {
    margins m = readMargins(r.values);
    EXPECT_EQ(m.top, r.want.top) << r.values.size();
    EXPECT_EQ(m.right, r.want.right) << r.values.size();
    EXPECT_EQ(m.bottom, r.want.bottom) << r.values.size();
    EXPECT_EQ(m.left, r.want.left) << r.values.size();
  }
}

TEST_F(VisibilityTest, MarginsGrowAndShrinkTheView) {
  frame(200, 10, nullptr);
  std::vector<bool> got;
  frame(200, 10, [&](std::vector<Element>& rows) {
    // Row 5 lies just below the view (200..240), row 7 80 points below it.
    got = {rows[5].InView(),
           rows[5].InViewMargin({100}),
           rows[7].InViewMargin({50}),
           rows[5].InViewMargin({0, 0, 100, 0}),
           rows[5].InViewMargin({100, 0, 0, 0}),
           rows[0].InViewMargin({1, 2, 3, 4, 5})};
  });
  // A margin of 100 extends the view to 300 and reaches row 5, while 50 ends at 250, short of row
  // 7 at 280. Growing only the top does not help row 5. Five values count as none, so row 0 is
  // simply in view.
  EXPECT_EQ(got, (std::vector<bool>{false, true, false, true, false, true}));
  // A 170-point view shows only the top 10 points of row 4 (160..200).
  frame(170, 10, nullptr);
  frame(170, 10, [&](std::vector<Element>& rows) {
    got = {rows[4].InView(), rows[4].InViewMargin({-20}), rows[4].InViewMargin({-5})};
  });
  // A margin of -20 ends the view at 150, above row 4 at 160; -5 ends it at 165 and leaves 5
  // points of the row.
  EXPECT_EQ(got, (std::vector<bool>{true, false, true}));
}

TEST_F(VisibilityTest, AmountsOfTheArea) {
  // A 180-point view shows half of row 4 (160..200).
  frame(180, 10, nullptr);
  std::vector<bool> got;
  frame(180, 10, [&](std::vector<Element>& rows) {
    got = {rows[0].InViewAmount(1, {}),   rows[4].InViewAmount(0.5, {}),
           rows[4].InViewAmount(0.6, {}), rows[0].InViewAmount(2, {}),
           rows[4].InViewAmount(2, {}),   rows[5].InViewAmount(0, {}),
           rows[5].InViewAmount(0, {30}), rows[4].InViewAmount(1, {20})};
  });
  // Half of row 4 satisfies 0.5 but not 0.6, and 2 is treated as 1. An amount of 0 asks for any
  // visible part: row 5 at 200 needs the margin of 30 for that. A margin of 20 brings all of row 4
  // into view.
  EXPECT_EQ(got, (std::vector<bool>{true, true, false, true, false, false, true, true}));
}

TEST_F(VisibilityTest, AnElementMissingFromThePreviousFrameIsNeverInView) {
  frame(200, 3, nullptr);
  // The scroller stays but its rows vanish for one frame, so the next frame finds no recent commit
  // for them, whatever the margin or amount.
  frame(200, 0, nullptr);
  std::vector<bool> got;
  frame(200, 3, [&](std::vector<Element>& rows) {
    got = {rows[0].InView(), rows[0].InViewMargin({100}), rows[0].InViewAmount(0.1, {})};
  });
  EXPECT_EQ(got, (std::vector<bool>{false, false, false}));
  // One committed frame later the same rows count again.
  frame(200, 3, [&](std::vector<Element>& rows) {
    got = {rows[0].InView(), rows[0].InViewMargin({100}), rows[0].InViewAmount(0.1, {})};
  });
  EXPECT_EQ(got, (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace orvo::ui
