/*
 * Drives snapping through whole frames on a manual clock and checks the offsets and resting
 * targets that result. Each test builds a container bound to st, lets a frame place it, then sends
 * a notch, a free scroll or a reveal and runs frames until the work is done. The carousel covers
 * mandatory snapping along x, the tall column proximity snapping along y. A frame has to run
 * before container() or snapNotch is used, since the build callback is what sets scroller.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/scroll/scroll_test_support.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

class SnapTest : public ::testing::Test {
 protected:
  state& container() { return *scroller->st; }
  // Runs frames until the snapping work is done.
  void settle(const std::function<void()>& build) {
    // The cap of 200 frames of 16 ms, 3.2 seconds of clock time, ends the loop if a glide never
    // comes to rest.
    for (int i = 0; i < 200 && (!s.rt.snapping.empty() || s.rt.animating); i++) {
      s.clock.Advance(milliseconds(16));
      s.frame(build);
    }
  }

  scrollHarness s;
  // Outlives the frames, so a value written here before a frame is adopted by the next one.
  ScrollState st;
  node* scroller = nullptr;
  std::vector<node*> targets;
};

// A horizontal carousel of five pages as wide as its 200-point view.
class CarouselTest : public SnapTest {
 protected:
  std::function<void()> build = [this] {
    scroller = s.box()->Width(200)->Height(100)->Row();
    scroller->flags |= kFlagScrollX;
    scroller->dir = rtl ? kDirRTL | kDirExplicit : 0;
    Element::of(scroller).ScrollSnap(SnapMandatory).TrackScroll(&st);
    targets.clear();
    s.children(scroller, [&] {
      for (int i = 0; i < 5; i++) {
        // The narrow third page makes the positions uneven: pages start at 0, 200, 400, 520 and
        // 720, and 720 is also the largest offset (920 - 200).
        node* page = s.box()->Width(i == 2 ? 120 : 200)->Height(100)->Shrink(0);
        page->dir = scroller->dir;
        Element::of(page).SnapAlign(kAlignStart);
        targets.push_back(page);
      }
    });
  };
  // Read by build on each run, so a test sets it before its first frame.
  bool rtl = false;
};

TEST_F(CarouselTest, ANotchMovesOnePageAndTheLastPageConsumesIt) {
  s.frame(build);
  auto [glided, consumed] = snapNotch(s.rt, container(), 40, 0);
  EXPECT_TRUE(glided);
  EXPECT_TRUE(consumed);
  settle(build);
  EXPECT_FLOAT_EQ(st.X, 200);
  EXPECT_EQ(container().snap->rest[0], targets[1]->id);
  // Jumps to 720, the last page, by writing the tracked state as a caller would; the frame below
  // takes it over.
  st.X = st.MaxX;
  s.frame(build);
  auto [glidedAtEnd, consumedAtEnd] = snapNotch(s.rt, container(), 40, 0);
  EXPECT_FALSE(glidedAtEnd);
  EXPECT_TRUE(consumedAtEnd) << "consumed without a move: the input passes outwards";
  EXPECT_FALSE(wheelMoves(container(), 40, 0));
}

TEST_F(CarouselTest, TheFirstPlacementSnapsToTheNearerPage) {
  // 70 points from page 1 and 130 from page 0. No input is sent: the first placement alone has to
  // move the offset.
  st.X = 130;
  s.frame(build);
  EXPECT_FLOAT_EQ(st.X, 200) << "130 lies nearer to 200 than to 0";
  EXPECT_EQ(container().snap->rest[0], targets[1]->id);
}

TEST_F(CarouselTest, RightToLeftStartAlignsRightEdges) {
  rtl = true;
  s.frame(build);
  // Forwards is leftwards. Page 2 (120 wide) is the third from the right;
  // two notches reach it.
  snapNotch(s.rt, container(), -40, 0);
  // Each notch gets its own settle, so the second one starts from rest on page 1.
  settle(build);
  snapNotch(s.rt, container(), -40, 0);
  settle(build);
  EXPECT_FLOAT_EQ(targets[2]->x + targets[2]->w, scroller->x + scroller->w);
  EXPECT_FLOAT_EQ(st.X, 400);
}

TEST_F(CarouselTest, InsertionAboveTheRestingTargetMovesWithIt) {
  // The same pages as in keyed, behind a 50-point box that is no snap target, which shifts each
  // page from 200 to 250 and so on.
  auto grown = [&] {
    scroller = s.box()->Width(200)->Height(100)->Row();
    scroller->flags |= kFlagScrollX;
    Element::of(scroller).ScrollSnap(SnapMandatory).TrackScroll(&st);
    targets.clear();
    s.children(scroller, [&] {
      // An unkeyed insertion would rename the pages; keys keep them.
      s.rt.c.setNextKey(Key(99));
      s.box()->Width(50)->Height(100)->Shrink(0);
      for (int i = 0; i < 5; i++) {
        s.rt.c.setNextKey(Key(i));
        node* page = s.box()->Width(i == 2 ? 120 : 200)->Height(100)->Shrink(0);
        Element::of(page).SnapAlign(kAlignStart);
        targets.push_back(page);
      }
    });
  };
  auto keyed = [&] {
    scroller = s.box()->Width(200)->Height(100)->Row();
    scroller->flags |= kFlagScrollX;
    Element::of(scroller).ScrollSnap(SnapMandatory).TrackScroll(&st);
    targets.clear();
    s.children(scroller, [&] {
      for (int i = 0; i < 5; i++) {
        s.rt.c.setNextKey(Key(i));
        node* page = s.box()->Width(i == 2 ? 120 : 200)->Height(100)->Shrink(0);
        Element::of(page).SnapAlign(kAlignStart);
        targets.push_back(page);
      }
    });
  };
  s.frame(keyed);
  snapNotch(s.rt, container(), 40, 0);
  settle(keyed);
  ASSERT_FLOAT_EQ(st.X, 200);
  ASSERT_EQ(container().snap->rest[0], targets[1]->id);
  // One frame without settle: the offset has to follow within the placement itself.
  s.frame(grown);
  EXPECT_FLOAT_EQ(st.X, 250) << "moved with its target, at once";
  EXPECT_FALSE(container().snap->gliding);
}

TEST_F(CarouselTest, ARevealInsideATargetRestsOnIt) {
  s.frame(build);
  node* inside = nullptr;
  s.frame([&] {
    build();
    // The box sits at the start of page 3, at 520 to 540. Bringing its far edge into a 200-point
    // view needs only 540 - 200 = 340.
    s.children(targets[3], [&] { inside = s.box()->Width(20)->Height(20); });
    Element::of(inside).ScrollIntoView({});
  });
  EXPECT_EQ(container().snap->rest[0], targets[3]->id);
  EXPECT_FLOAT_EQ(st.X, 520) << "the nearest reveal (340), clamped into the target's point area";
}

// A proximity column with a view of 600 and 10-point targets 1000 apart.
class ProximityTest : public SnapTest {
 protected:
  // Gives the container its state and snap controller, without which snapScrolled does nothing.
  void SetUp() override { s.frame(build); }

  std::function<void()> build = [this] {
    scroller = s.box()->Height(600)->Shrink(0);
    scroller->flags |= kFlagScrollY;
    Element::of(scroller).ScrollSnap(SnapProximity).TrackScroll(&st);
    s.children(scroller, [&] {
      for (int i = 0; i < 5; i++) {
        node* section = s.box()->Height(1000);
        s.children(section, [&] { Element::of(s.box()->Height(10)).SnapAlignY(kAlignStart); });
      }
    });
  };
};

TEST_F(ProximityTest, FreeScrollingSettlesOnlyNearATarget) {
  struct row {
    double endsAt;
    double restsAt;
  };
  // The reach is a third of 600, so 200: 1040 is 40 from the target at 1000, while 1250 is 250
  // away from both 1000 and 1500 short of nothing nearer than 2000's 750.
  for (row r : {row{1040, 1000}, row{1250, 1250}}) {
    st.Y = static_cast<float>(r.endsAt);
    s.frame(build);
    snapScrolled(s.rt, container(), milliseconds(150));
    // One millisecond short of the delay, so the offset must not have moved yet.
    s.clock.Advance(milliseconds(149));
    s.frame(build);
    EXPECT_FLOAT_EQ(st.Y, r.endsAt) << "waits for the pause";
    settle(build);
    EXPECT_FLOAT_EQ(st.Y, r.restsAt) << r.endsAt;
  }
}

TEST_F(SnapTest, ATargetTallerThanTheViewIsARange) {
  auto build = [&] {
    scroller = s.box()->Height(600)->Shrink(0);
    scroller->flags |= kFlagScrollY;
    Element::of(scroller).ScrollSnap(SnapMandatory).TrackScroll(&st);
    s.children(scroller, [&] {
      Element::of(s.box()->Height(1000)).SnapAlignY(kAlignStart);
      Element::of(s.box()->Height(300)).SnapAlignY(kAlignStart);
    });
  };
  st.Y = 200;
  s.frame(build);
  EXPECT_FLOAT_EQ(st.Y, 200) << "inside the tall target counts as snapped";
  // With no delay the settle is due on the next frame, and 200 already lies in the range 0 to 400.
  snapScrolled(s.rt, container(), milliseconds(0));
  settle(build);
  EXPECT_FLOAT_EQ(st.Y, 200);
  // The second target starts at 1000, but the largest offset is 1300 - 600 = 700, so its position
  // is clamped to that.
  ASSERT_EQ(container().snap->y.size(), 2u);
  EXPECT_DOUBLE_EQ(container().snap->y[0].lo, 0);
  EXPECT_DOUBLE_EQ(container().snap->y[0].hi, 400);
}

TEST(SnapDeathTest, BadModesAndAlignmentsStop) {
  scrollHarness s;
  s.frame([&] {
    Element e = Element::of(s.box());
    // The statement dies in a child process, so e is still usable for the next check.
    EXPECT_DEATH(e.ScrollSnap(3), "ui: ScrollSnap takes SnapNone, SnapMandatory or SnapProximity");
    EXPECT_DEATH(e.SnapAlign(3), "ui: snap alignments are Start, Center or End");
  });
}

}  // namespace
}  // namespace orvo::ui
