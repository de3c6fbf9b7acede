/*
 * Starts glides by hand, moves the harness clock and runs frames, then checks the offset, the
 * glide and the list of gliding ids. The content is 40 * 40 = 1600 in a view of 200, so the
 * largest offset is 1400, which several tests rely on. SetUp runs one frame first because
 * container() needs the node and state it creates.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/scroll/scroll_test_support.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

class WheelTest : public ::testing::Test {
 protected:
  void SetUp() override { s.frame(build); }

  // A scroller 200 high over 40 rows of 40, tracked by st.
  std::function<void()> build = [this] {
    scroller = s.box()->Height(200);
    scroller->flags |= kFlagScrollY;
    Element::of(scroller).TrackScroll(&st);
    s.children(scroller, [&] {
      for (int i = 0; i < 40; i++) s.box()->Height(40);
    });
  };
  state& container() { return *scroller->st; }
  // Advances the clock by ms and runs one frame.
  void after(int ms) {
    s.clock.Advance(milliseconds(ms));
    s.frame(build);
  }

  scrollHarness s;
  ScrollState st;
  node* scroller = nullptr;
};

// The notches come at 0, 50 and 100 ms. Seven steps of 20 reach 140 ms after the last, and the
// final 10 complete its curve at 3 * 40 = 120.
TEST_F(WheelTest, ThreeNotchesGlideTogetherAndEndAfterTheLast) {
  wheelScroll(s.rt, container(), 0, 40);
  after(50);
  wheelScroll(s.rt, container(), 0, 40);
  after(50);
  wheelScroll(s.rt, container(), 0, 40);
  for (int t = 0; t < 140; t += 20) after(20);
  EXPECT_LT(st.Y, 120) << "still gliding 140 ms after the last notch";
  EXPECT_TRUE(s.rt.animating);
  after(10);
  EXPECT_FLOAT_EQ(st.Y, 120);
  EXPECT_EQ(container().wheel, nullptr);
  EXPECT_TRUE(s.rt.wheeling.empty());
}

TEST_F(WheelTest, AContainerAtItsEndPassesTheNotchOn) {
  struct row {
    const char* name;
    double offset;
    float dy;
    bool moves;
  };
  const row rows[] = {
      {"in the middle", 400, 40, true},      {"at the end, onwards", 1400, 40, false},
      {"at the end, back", 1400, -40, true}, {"at the start, back", 0, -40, false},
      {"no vertical delta", 400, 0, false},
  };
  for (const row& r : rows) {
    container().scrollY = r.offset;
    EXPECT_EQ(wheelMoves(container(), 0, r.dy), r.moves) << r.name;
  }
  // A glide that will reach the end already counts as scrolled.
  container().scrollY = 1300;
  // No frame runs in between: the offset is still 1300, and only the 100 left in the glide brings
  // the assumed position to 1400.
  wheelScroll(s.rt, container(), 0, 100);
  EXPECT_FALSE(wheelMoves(container(), 0, 40));
}

TEST_F(WheelTest, AWrittenOffsetStopsTheGlide) {
  wheelScroll(s.rt, container(), 0, 200);
  after(50);
  ASSERT_GT(st.Y, 0);
  st.Y = 10;
  after(16);
  EXPECT_FLOAT_EQ(st.Y, 10);
  EXPECT_EQ(container().wheel, nullptr);
  // Longer than the whole 150 ms curve, so a glide that had survived would show up in the offset.
  after(200);
  EXPECT_FLOAT_EQ(st.Y, 10) << "the written offset wins";
}

TEST_F(WheelTest, ScrollByClampsAndReportsChange) {
  EXPECT_FALSE(scrollBy(s.rt, container(), 0, -10)) << "already at the start";
  EXPECT_TRUE(scrollBy(s.rt, container(), 0, 5000));
  EXPECT_DOUBLE_EQ(container().scrollY, 1400);
  EXPECT_FLOAT_EQ(st.Y, 1400);
  EXPECT_FALSE(scrollBy(s.rt, container(), 30, 0)) << "the container does not scroll sideways";
}

}  // namespace
}  // namespace orvo::ui
