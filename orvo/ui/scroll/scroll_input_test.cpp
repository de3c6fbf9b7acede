// Wheel, trackpad and magnify events routed to scroll containers and raw
// handlers under the pointer.

#include "orvo/ui/scroll/scroll_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/pointer.h"
#include "orvo/ui/layout/direction.h"
#include "orvo/ui/scroll/scroll_test_support.h"
#include "orvo/ui/scroll/scrollbar.h"

namespace orvo::ui {
namespace {

// A page 300 high (content 500) whose first child is a list 100 high
// (content 400), and below it a strip 50 high that scrolls sideways
// (content 1000 of 400).
class ScrollInput : public ::testing::Test {
 protected:
  // The first frame runs before the test body, so the container nodes and the state behind them
  // exist when the first event arrives.
  void SetUp() override {
    s.rt.host = &host;
    s.frame(build);
  }
  // Each frame runs this again and reassigns page, list and strip, so the pointers belong to the
  // latest build. It reads rtl and listInput while building; a test that changes either must run
  // another frame before the change counts.
  std::function<void()> build = [this] {
    page = s.box()->Height(300);
    page->flags |= kFlagScrollY;
    s.children(page, [&] {
      list = s.box()->Height(100);
      list->flags |= kFlagScrollY;
      list->more().inputFn = listInput;
      s.children(list, [&] {
        for (int i = 0; i < 10; i++) s.box()->Height(40);
      });
      strip = s.box()->Height(50)->Row();
      strip->flags |= kFlagScrollX;
      if (rtl) setDirection(*strip, Direction::kRightToLeft);
      s.children(strip, [&] {
        for (int i = 0; i < 10; i++) s.box()->Width(100)->Height(50);
      });
      for (int i = 0; i < 7; i++) s.box()->Height(50);
    });
  };
  // Goes through routeInput rather than scrollInput or zoomInput, so the pointer's move to (x, y)
  // and the choice of handler are tested along with the step itself.
  bool event(platform::SurfaceEventKind kind, float x, float y, double dy, bool precise = true,
             platform::Modifiers mods = platform::ModNone, double scale = 0) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = y;
    ev.DY = dy;
    ev.Precise = precise;
    ev.Mods = mods;
    ev.Scale = scale;
    return routeInput(s.rt, ev);
  }
  bool wheel(float x, float y, double dy, bool precise = true,
             platform::Modifiers mods = platform::ModNone) {
    return event(platform::EventScroll, x, y, dy, precise, mods);
  }

  frametest::recordingHost host;
  scrollHarness s;
  node *page = nullptr, *list = nullptr, *strip = nullptr;
  bool rtl = false;
  inputHandler listInput;
};

TEST_F(ScrollInput, TheInnermostContainerThatCanMoveTakesTheStep) {
  struct step {
    double dy;
    double list, page;
  };
  // The steps build on each other. The list can scroll 400 - 100 = 300: from 250 a step of 100
  // stops at 300 and the 50 left over does not reach the page. Only the next step, which finds the
  // list at its end, moves the page. A step back goes to the list again, because it can move that
  // way.
  const step steps[] = {{250, 250, 0}, {100, 300, 0}, {40, 300, 40}, {-20, 280, 40}};
  for (const step& k : steps) {
    SCOPED_TRACE(k.dy);
    EXPECT_TRUE(wheel(10, 50, k.dy));
    EXPECT_DOUBLE_EQ(list->st->scrollY, k.list);
    EXPECT_DOUBLE_EQ(page->st->scrollY, k.page);
  }
  // 200 is the page's end, 500 of content less 300 of view. The point at y 250 lies below both the
  // list and the strip, so no inner container can take the step.
  page->st->scrollY = 200;
  EXPECT_FALSE(wheel(10, 250, 40)) << "over the page at its end, nothing can move";
}

TEST_F(ScrollInput, ShiftTurnsTheWheelSidewaysTowardsTheEnd) {
  for (bool right : {false, true}) {
    SCOPED_TRACE(right ? "right to left" : "left to right");
    rtl = right;
    s.frame(build);
    // Clears the 40 left by the left-to-right pass, so both passes start from the same edge.
    strip->st->scrollX = 0;
    // At y 125 the pointer is over the strip, which spans 100 to 150. The same positive step must
    // give +40 in both directions, since the offset counts from the edge where the content starts.
    EXPECT_TRUE(wheel(10, 125, 40, /*precise=*/true, platform::ModShift));
    EXPECT_DOUBLE_EQ(strip->st->scrollX, 40);
    // The page had room to move down, so 0 shows that the step was turned sideways and not also
    // used vertically.
    EXPECT_DOUBLE_EQ(page->st->scrollY, 0);
  }
}

TEST_F(ScrollInput, WheelLinesGlideUnlessMotionIsReduced) {
  EXPECT_TRUE(wheel(10, 50, 40, /*precise=*/false));
  EXPECT_DOUBLE_EQ(list->st->scrollY, 0) << "the glide moves it at the next frames";
  EXPECT_NE(list->st->wheel, nullptr);
  s.settle(build);
  EXPECT_DOUBLE_EQ(list->st->scrollY, 40);

  s.reduceMotion(true);
  EXPECT_TRUE(wheel(10, 50, 40, /*precise=*/false));
  // The 40 reached by the glide plus a direct step of 40, with no frame run in between.
  EXPECT_DOUBLE_EQ(list->st->scrollY, 80);
  EXPECT_EQ(list->st->wheel, nullptr);
}

TEST_F(ScrollInput, RawHandlersComeFirstAndOnlyTheInnermostSeesAZoom) {
  std::vector<std::string> seen;
  listInput = [&](const InputEvent& ev) {
    if (ev.Kind == InputPointerMove) return false;  // the pointer coming to the event's point
    seen.push_back(std::to_string(ev.Kind) + " " + std::to_string(ev.DY) + " " +
                   std::to_string(ev.Scale));
    // Takes scrolls and declines zooms, so the test sees both what a taken event stops and that a
    // declined zoom is not offered further out.
    return ev.Kind == InputScroll;
  };
  s.frame(build);
  // This handler accepts whatever reaches it, so a zoom passed on to the page would turn the
  // event's result true and add "page" to the record.
  s.rt.states.at(page->id)->input = [&](const InputEvent&) {
    seen.push_back("page");
    return true;
  };
  EXPECT_TRUE(wheel(10, 50, 30));
  EXPECT_DOUBLE_EQ(list->st->scrollY, 0) << "the handler took it";
  EXPECT_FALSE(event(platform::EventMagnify, 10, 50, 0, false, platform::ModNone, 1));
  EXPECT_FALSE(event(platform::EventMagnify, 10, 50, 0, false, platform::ModNone, 1.5));
  EXPECT_EQ(seen, (std::vector<std::string>{"9 30.000000 0.000000", "11 0.000000 1.500000"}))
      << "a scale of 1 is no zoom, and the page's handler never sees the list's zoom";
}

}  // namespace
}  // namespace orvo::ui

namespace orvo::ui {
namespace {

// Sends the key through the full routing, not straight to scrollKey, so the steps that come before
// scrolling get their chance at it.
bool keyDownIn(engine& rt, platform::Key key, platform::Modifiers mods = platform::ModNone) {
  platform::SurfaceEvent ev;
  ev.Kind = platform::EventKeyDown;
  ev.Key = key;
  ev.Mods = mods;
  (void)routeInput(rt, ev);
  return true;
}

TEST_F(ScrollInput, KeysMoveTheFocusedContainerByFixedSteps) {
  using namespace platform;
  struct step {
    const char* name;
    platform::Key key;
    Modifiers mods;
    double list, page;
  };
  // The list is 100 high over 400 of content: a page is 60.
  const step steps[] = {
      {"space pages forward", KeySpace, ModNone, 60, 0},
      {"arrow down", KeyArrowDown, ModNone, 100, 0},
      {"shift space pages back", KeySpace, ModShift, 40, 0},
      {"end, clamped", KeyEnd, ModNone, 300, 0},
      {"arrow down at the end moves the page around it", KeyArrowDown, ModNone, 300, 40},
      {"page up", KeyPageUp, ModNone, 240, 40},
      {"command up", KeyArrowUp, ModSuper, 0, 40},
      {"command down", KeyArrowDown, ModSuper, 300, 40},
      {"home", KeyHome, ModNone, 0, 40},
      {"arrow down with control is no scroll key", KeyArrowDown, ModCtrl, 0, 40},
  };
  // No pointer event has come yet, so the focus alone picks the list. The rows run in order and
  // each starts from the offsets the last one left: 60, then 60 + 40 = 100, then 100 - 60 = 40.
  s.rt.focused = list->id;
  for (const step& k : steps) {
    SCOPED_TRACE(k.name);
    keyDownIn(s.rt, k.key, k.mods);
    EXPECT_DOUBLE_EQ(list->st->scrollY, k.list);
    EXPECT_DOUBLE_EQ(page->st->scrollY, k.page);
  }
}

TEST_F(ScrollInput, KeysWithoutAFocusedScrollerMoveTheOneUnderThePointer) {
  EXPECT_FALSE(scrollKey(s.rt, platform::ModNone, platform::KeyArrowDown)) << "pointer outside";
  // A step of 0 scrolls nothing but brings the pointer to y 250, over the page and outside the
  // list and the strip.
  wheel(10, 250, 0);
  EXPECT_TRUE(scrollKey(s.rt, platform::ModNone, platform::KeySpace));
  EXPECT_DOUBLE_EQ(page->st->scrollY, 200) << "a page of 260, clamped to the content";
}

TEST_F(ScrollInput, TrackPressesPageByNinePercentOfTheViewAndStopAtTheEnd) {
  // Set by hand because a press counts only on a shown bar, and no scroll has brought the bars up
  // here.
  list->st->barsShown = true;
  barGeometry g = scrollBars(list->st->flags, false, {list->st->x, list->st->y, 400, 100}, 400, 400,
                             0, 0, list->st->barWidth, list->st->barInset);
  ASSERT_TRUE(g.vertical.shows);
  float x = g.vertical.track.X + 1;
  // One point inside the track's far end, so it stays beyond the thumb for all four presses; the
  // last starts at 270, with 30 still to go.
  float below = g.vertical.track.Y + g.vertical.track.H - 1;
  // Each press adds 90, nine tenths of the 100 high view; the fourth would reach 360 and is held
  // at 300.
  for (double want : {90.0, 180.0, 270.0, 300.0}) {
    EXPECT_TRUE(scrollbarPress(s.rt, {page->id, list->id}, x, below));
    EXPECT_DOUBLE_EQ(list->st->scrollY, want);
  }
  EXPECT_TRUE(scrollbarPress(s.rt, {page->id, list->id}, x, g.vertical.track.Y + 1));
  EXPECT_DOUBLE_EQ(list->st->scrollY, 210) << "above the thumb pages back";
  EXPECT_FALSE(scrollbarPress(s.rt, {page->id, list->id}, 10, 50)) << "off the bar";
  // Paging must not leave a thumb drag behind, or later pointer moves would scroll the list.
  EXPECT_EQ(s.rt.scrollDrag, nullptr);
}

TEST_F(ScrollInput, AThumbDragFollowsTheContentAsItGrows) {
  list->st->barsShown = true;
  barGeometry g = scrollBars(list->st->flags, false, {list->st->x, list->st->y, 400, 100}, 400, 400,
                             0, 0, list->st->barWidth, list->st->barInset);
  float x = g.vertical.thumb.X + 1;
  float y = g.vertical.thumb.Y + 1;
  // The distance the thumb can cover on its track; moving the pointer this far takes the list
  // through its whole range.
  float travel = g.vertical.track.H - 4 - g.vertical.thumb.H;
  ASSERT_GT(travel, 0);
  ASSERT_TRUE(scrollbarPress(s.rt, {page->id, list->id}, x, y));
  ASSERT_EQ(s.rt.scrollDrag, list->st);
  // The press was 1 inside the thumb, and the move is measured from there, so the thumb does not
  // jump to the pointer first.
  scrollThumbMove(s.rt, x, y + travel / 2);
  EXPECT_NEAR(list->st->scrollY, 150, 1e-3) << "half the travel is half of 300";
  // Changed with no frame in between: the drag has to read the range at each move, not keep the
  // one from the press.
  list->st->contentH = 800;
  scrollThumbMove(s.rt, x, y + travel / 2);
  EXPECT_NEAR(list->st->scrollY, 350, 1e-3) << "the same place is half of the new 700";
  // Far past the end of the track, the offset stops at the range's end, 800 - 100.
  scrollThumbMove(s.rt, x, y + 10 * travel);
  EXPECT_NEAR(list->st->scrollY, 700, 1e-3);
  EXPECT_TRUE(scrollThumbEnd(s.rt));
  EXPECT_EQ(s.rt.scrollDrag, nullptr);
}

}  // namespace
}  // namespace orvo::ui
