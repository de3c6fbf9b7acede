/*
 * Builds small trees, runs whole frames through the harness and reads back where sticky nodes were
 * placed; the last test calls stick directly with plain numbers. The column helper leaves scroller
 * and headers pointing at the nodes of the latest build, so a test calls it first and reads them
 * afterwards. Expected positions are mostly relative to the scroller or to a resting edge, since a
 * shift only has meaning against the view.
 */
#include <gtest/gtest.h>

#include <functional>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/scroll/scroll_test_support.h"

namespace orvo::ui {
namespace {

class StickyTest : public ::testing::Test {
 protected:
  // A column `view` high scrolled to y, with sections of a header (set up
  // by header) and `rows` rows of 40.
  void column(float view, float y, int rows, const std::function<void(node*)>& header) {
    // Written before the frame runs, because the container takes its offset from the tracked state
    // while that frame is built and placed.
    st.Y = y;
    auto build = [&] {
      scroller = s.box()->Height(view)->Shrink(0);
      scroller->flags |= kFlagScrollY;
      Element::of(scroller).TrackScroll(&st);
      headers.clear();
      s.children(scroller, [&] {
        for (int i = 0; i < 3; i++) {
          node* section = s.box();
          s.children(section, [&] {
            node* h = s.box()->Height(20);
            h->sticky = true;
            header(h);
            headers.push_back(h);
            for (int r = 0; r < rows; r++) s.box()->Height(40);
          });
        }
      });
    };
    s.frame(build);
  }

  scrollHarness s;
  ScrollState st;
  node* scroller = nullptr;
  std::vector<node*> headers;
};

// A section is 20 + 5 * 40 = 220 high. Scrolled by 210, the first one ends at 10, so its header of
// 20 can only be placed at -10.
TEST_F(StickyTest, TopZeroSticksAndIsPushedOutByItsSectionsEnd) {
  auto top = [](node* h) { h->Top(0); };
  column(200, 100, 5, top);
  EXPECT_FLOAT_EQ(headers[0]->y, scroller->y);
  EXPECT_FLOAT_EQ(headers[1]->y, scroller->y + 220 - 100) << "the next one stays in flow";
  column(200, 210, 5, top);
  EXPECT_FLOAT_EQ(headers[0]->y, scroller->y - 10) << "its section ends 10 below the view top";
  EXPECT_FLOAT_EQ(headers[1]->y, scroller->y + 10);
}

// In the first case the header lies at 4 - 100 = -96. Its margin box starts at -100 and has to
// reach the inset line at 10, a shift of 110, which gives 14.
TEST_F(StickyTest, InsetsAndMarginsPlaceTheLine) {
  column(200, 100, 5, [](node* h) { h->Top(10)->Margin({4, 0, 0, 0}); });
  EXPECT_FLOAT_EQ(headers[0]->y, scroller->y + 14);
  column(400, 0, 30, [](node* h) { h->TopPercent(50); });
  EXPECT_FLOAT_EQ(headers[0]->y, scroller->y + 200);
  column(200, 100, 5, [](node*) {});
  EXPECT_FLOAT_EQ(headers[0]->y, scroller->y - 100) << "no insets: never shifted";
}

TEST_F(StickyTest, WithoutAScrollingAncestorTheRootIsTheView) {
  node* header = nullptr;
  s.frame([&] {
    node* lifted = s.box()->Height(300)->Margin({-50, 0, 0, 0});
    s.children(lifted, [&] {
      header = s.box()->Height(20)->Top(0);
      header->sticky = true;
    });
  });
  EXPECT_FLOAT_EQ(header->y, 0);
}

// The cells add up to 50 + 5 * 100 = 550 in a width of 200, like the strip's content, so an offset
// of 150 is within the reachable 350.
TEST_F(StickyTest, AFirstColumnStaysInAHeaderThatFollowsItsBody) {
  ScrollState body;
  node* header = nullptr;
  node* first = nullptr;
  auto build = [&] {
    node* strip = s.box()->Width(200)->Height(40)->Row();
    strip->flags |= kFlagScrollX;
    Element::of(strip).TrackScroll(&body);
    s.children(strip, [&] { s.box()->Width(550)->Height(40)->Shrink(0); });
    header = s.box()->Width(200)->Height(20)->Row();
    Element::of(header).ScrollWith(Element::of(strip));
    s.children(header, [&] {
      first = s.box()->Width(50)->Height(20)->Shrink(0)->Left(0);
      first->sticky = true;
      for (int i = 0; i < 5; i++) s.box()->Width(100)->Height(20)->Shrink(0);
    });
  };
  s.frame(build);
  float left = header->x;
  body.X = 150;
  s.frame(build);
  EXPECT_FLOAT_EQ(header->x, left - 150);
  EXPECT_FLOAT_EQ(first->x, left) << "held at the visible left edge";
  EXPECT_FLOAT_EQ(first->next->x, left - 150 + 50) << "the other cells follow the body";
}

// In the two rows with the short view the start rule alone shifts by 30 and puts the end at 20,
// past 15. Only when the end rule runs last is that cut back to 25.
TEST(Stick, OneAxisTable) {
  struct row {
    const char* name;
    bool hasStart, hasEnd, endWins;
    float start, end, viewStart, viewEnd;
    float want;
  };
  // An element 20 long in a containing block 0..1000.
  const row rows[] = {
      {"start inset pulls it to the line", true, false, false, -30, -10, 0, 100, 30},
      {"end inset pulls it back", false, true, false, 110, 130, 0, 100, -30},
      {"inside the view: no shift", true, true, false, 40, 60, 0, 100, 0},
      {"a view too small for both: the start wins", true, true, false, -30, -10, 0, 15, 30},
      {"right to left: the end wins", true, true, true, -30, -10, 0, 15, 25},
      {"never past the containing end", true, false, false, 960, 980, 995, 2000, 20},
  };
  for (const row& r : rows) {
    EXPECT_FLOAT_EQ(stick(r.hasStart, r.hasEnd, r.endWins, r.start, r.end, 0, 0, -100, 1000,
                          r.viewStart, r.viewEnd),
                    r.want)
        << r.name;
  }
}

}  // namespace
}  // namespace orvo::ui
