/*
 * Drives an engine tick by tick with a fake clock and a recording host, and checks which ticks
 * build, repaint or are held and what the host is then asked for. The fixture's paint steps
 * capture nothing, so they count through a file-level pointer to the running test's counts. A
 * repaint-only frame needs a built tree and a painted size, so tests that expect one serve a full
 * frame first.
 */
#include <gtest/gtest.h>

#include <thread>

#include "orvo/internal/platform/surface_event.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Counts the passes of the steps a frame runs; the view and the paint step
// can ask for more frames the way motion and paint callbacks do.
struct Counts {
  int builds = 0;
  int paints = 0;
  int parts = 0;
  bool animate = false;
  bool repaint = false;
};
Counts* counts = nullptr;

class PacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    counts = &n;
    rt = newRuntime(
        [](context& c) {
          counts->builds++;
          c.rt->animating = counts->animate;
        },
        &host);
    rt->clock = &clock;
    rt->text = nullptr;
    rt->stats.reset();
    rt->steps.paint = [](engine& e, node*, float, float, float) {
      counts->paints++;
      e.repainting = counts->repaint;
    };
    rt->steps.repaintParts = [](engine& e, float, float, float) {
      counts->parts++;
      e.repainting = counts->repaint;
      // True reports the frame as painted, so repaintFrame does not fall back to the paint step.
      return true;
    };
  }
  void TearDown() override { counts = nullptr; }

  void tick() { rt->routeEvent(platform::SurfaceEvent{.Kind = platform::EventFrame}); }

  base::FakeClock clock;
  testing::RecordingHost host;
  Counts n;
  // Declared last and so destroyed first, while the clock and host it points to still exist.
  std::unique_ptr<engine> rt;
};

TEST_F(PacingTest, OccludedWindowHoldsItsAnimationUntilShown) {
  n.animate = true;
  tick();
  EXPECT_EQ(n.builds, 1);
  EXPECT_EQ(host.frameRequests, 1);  // animating asks for the next tick

  host.hidden = true;
  tick();  // the animation's tick finds the window hidden: held, nothing asked
  EXPECT_EQ(n.builds, 1);
  EXPECT_TRUE(rt->held);
  EXPECT_EQ(host.frameRequests, 1);

  host.hidden = false;
  rt->routeEvent(platform::SurfaceEvent{.Kind = platform::EventShown});
  EXPECT_FALSE(rt->held);
  EXPECT_EQ(host.frameRequests, 2);
  tick();
  EXPECT_EQ(n.builds, 2);
}

TEST_F(PacingTest, InputKeepsAnOccludedWindowDrawing) {
  tick();
  host.hidden = true;
  rt->routeEvent(platform::SurfaceEvent{.Kind = platform::EventPointerMove, .X = 3, .Y = 4});
  tick();
  EXPECT_EQ(n.builds, 2);
}

TEST_F(PacingTest, RepaintOnlyFramesReplayThePaintPartsWithoutBuilding) {
  n.repaint = true;
  tick();
  EXPECT_EQ(n.builds, 1);
  EXPECT_EQ(n.paints, 1);
  EXPECT_TRUE(rt->redraw);
  int presents = host.presents;

  tick();  // only paint parts asked: a repaint-only frame
  EXPECT_EQ(n.builds, 1);
  EXPECT_EQ(n.paints, 1);
  EXPECT_EQ(n.parts, 1);
  EXPECT_EQ(host.presents, presents + 1);

  // Input between ticks makes the next tick a full frame.
  rt->routeEvent(platform::SurfaceEvent{.Kind = platform::EventKeyDown, .Key = platform::KeyA});
  EXPECT_FALSE(rt->redraw);
  tick();
  EXPECT_EQ(n.builds, 2);

  // So does a new size.
  tick();
  // The key press's full frame painted and asked for a repaint again, so this tick only repaints.
  EXPECT_EQ(n.parts, 2);
  host.windowSize = {900, 600, 2};
  tick();
  EXPECT_EQ(n.builds, 3);
  EXPECT_EQ(n.parts, 2);
}

TEST_F(PacingTest, UntrackedRepaintPaintsTheWholeTree) {
  n.repaint = true;
  tick();
  // The mark rules out the partial step, so the second paint comes from a repaint-only frame and
  // the tree is not rebuilt.
  rt->untracked = true;
  tick();
  EXPECT_EQ(n.builds, 1);
  EXPECT_EQ(n.parts, 0);
  EXPECT_EQ(n.paints, 2);
}

TEST_F(PacingTest, PaceTable) {
  // 120 / 30 and 120 / 50 give 4 and 2 refreshes per frame, hence caps of 30 and 60. The others
  // draw at every refresh, and since the cap stays 0 the host gets no call.
  struct Case {
    float refresh, wanted;
    int every;
    std::vector<float> caps;
  } cases[] = {
      {120, 30, 4, {30}}, {60, 45, 1, {}}, {60, 0, 1, {}}, {0, 30, 1, {}}, {120, 50, 2, {60}},
  };
  for (const Case& c : cases) {
    host.rate = c.refresh;
    host.frameRates.clear();
    // Each case starts with no cap, because pace reports only a changed one.
    rt->paceRate = 0;
    rt->pace(c.wanted);
    EXPECT_EQ(rt->paceEvery, c.every) << c.refresh << " " << c.wanted;
    EXPECT_EQ(host.frameRates, c.caps) << c.refresh << " " << c.wanted;
  }
}

TEST_F(PacingTest, SlowedRepaintSkipsTicksAndPlansTheNext) {
  host.rate = 120;
  host.atOnce = true;
  tick();
  rt->redraw = true;
  rt->pace(30);
  base::TimePoint served = rt->pacedAt;

  clock.Advance(milliseconds(25));  // below 3.5 / 120 s
  int builds = n.builds, parts = n.parts;
  tick();
  EXPECT_EQ(n.builds, builds);
  EXPECT_EQ(n.parts, parts);
  base::TimePoint plan = served + base::Duration(static_cast<int64_t>(4 * 1e9 / 120));
  ASSERT_FALSE(host.repaintTimers.empty());
  EXPECT_EQ(host.repaintTimers.back(), plan);
  EXPECT_EQ(rt->repaintDue, plan);

  // A tick 0.5 ms before the plan is served and keeps the plan as its time.
  clock.Advance(plan - clock.Now() - microseconds(500));
  // The coming tick is 32.8 ms after the served one, past the 29.2 ms window, and is booked at the
  // plan because 0.5 ms early is within kPlanSlack.
  rt->redraw = true;
  tick();
  EXPECT_EQ(n.parts, parts + 1);
  EXPECT_EQ(rt->pacedAt, plan);
}

TEST_F(PacingTest, SkippedTickWithoutImmediateFramesAsksForTheNextRefresh) {
  host.rate = 120;
  tick();
  rt->redraw = true;
  rt->pace(30);
  int asked = host.frameRequests;
  // Inside the same 29.2 ms window, but this host gives no frames at once, so the engine asks for
  // a refresh instead of setting a timer.
  clock.Advance(milliseconds(10));
  tick();
  EXPECT_EQ(host.frameRequests, asked + 1);
  EXPECT_EQ(rt->repaintDue, base::TimePoint{});
}

TEST_F(PacingTest, RepaintTimerFiresOnlyWithinAMillisecondOfItsTime) {
  rt->repaintDue = clock.Now() + microseconds(500);
  rt->repaintNow();
  EXPECT_EQ(host.frameRequests, 1);
  EXPECT_EQ(rt->repaintDue, base::TimePoint{});

  // Two milliseconds early is too soon: the due time stays and the request count remains 1.
  rt->repaintDue = clock.Now() + milliseconds(2);
  rt->repaintNow();
  EXPECT_EQ(host.frameRequests, 1);
  EXPECT_NE(rt->repaintDue, base::TimePoint{});
}

TEST_F(PacingTest, WakeUpsTakeTheEarliestAndLastOneFrame) {
  base::TimePoint start = clock.Now();
  std::thread other([&] { rt->scheduleAt(start + seconds(2)); });
  other.join();
  rt->scheduleAt(start + seconds(1));
  rt->scheduleAt(start + seconds(3));
  tick();
  ASSERT_FALSE(host.afterTimers.empty());
  EXPECT_EQ(host.afterTimers.back(), start + seconds(1));
  // The first tick took the stored time, so with nothing scheduled since, an unset time is passed
  // on.
  tick();
  EXPECT_EQ(host.afterTimers.back(), base::TimePoint{});
}

TEST_F(PacingTest, PaintAfterAskedDelayArmsTheRepaintTimer) {
  rt->steps.paint = [](engine& e, node*, float, float, float) {
    counts->paints++;
    // Only a later time is asked for, not an immediate repaint, so next leaves the asking to the
    // timer.
    e.repaintAt = e.now() + milliseconds(300);
  };
  tick();
  EXPECT_TRUE(rt->redraw);
  ASSERT_FALSE(host.repaintTimers.empty());
  EXPECT_EQ(host.repaintTimers.back(), clock.Now() + milliseconds(300));
}

TEST_F(PacingTest, VisibilityChangesRedrawViewsThatAskedWhetherHidden) {
  tick();
  // Reading it marks that the view depends on visibility; without that, EventHidden would ask for
  // no frame.
  EXPECT_FALSE(rt->windowHidden());
  int asked = host.frameRequests;
  host.hidden = true;
  rt->routeEvent(platform::SurfaceEvent{.Kind = platform::EventHidden});
  EXPECT_EQ(host.frameRequests, asked + 1);
  tick();  // input was marked, so the hidden window still draws the change
  EXPECT_EQ(n.builds, 2);
  EXPECT_TRUE(rt->windowHidden());

  host.hidden = false;
  // No tick was held, so the windowHidden reads alone cause this request.
  rt->routeEvent(platform::SurfaceEvent{.Kind = platform::EventShown});
  EXPECT_EQ(rt->shown, clock.Now());
  EXPECT_EQ(host.frameRequests, asked + 2);
}

TEST_F(PacingTest, ChangedRedrawsEvenDuringAFrameAndActiveChangeOnlyWhenRead) {
  // Leaves redraw set after the tick, so the test can see changed drop it.
  n.repaint = true;
  tick();
  EXPECT_TRUE(rt->redraw);
  int asked = host.frameRequests;
  rt->activeChanged();  // the view never read the window's activity
  EXPECT_EQ(host.frameRequests, asked);
  rt->changed();
  EXPECT_FALSE(rt->redraw);
  EXPECT_EQ(host.frameRequests, asked + 1);
  rt->activeRead = true;
  rt->activeChanged();
  EXPECT_EQ(host.frameRequests, asked + 2);
}

}  // namespace
}  // namespace orvo::ui
