/*
 * Drives timelines frame by frame on a clock the tests move by hand, and checks tween values, the
 * queries and whether another frame is asked for. The harness builds one element per frame, which
 * asks for the same key and lets the test place its tweens. The first frame starts the clock and
 * teaches the timeline its length, so motion shows from the second on. Options and contents may
 * change between frames, as each build reads them anew.
 */
#include "orvo/ui/motion/timeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

#include "orvo/ui/core/element.h"
#include "orvo/ui/motion/keyed.h"
#include "orvo/ui/scroll/scroll_test_support.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// Frames of one element that asks for a timeline under "t" with the options
// in `options` and places the tweens of `place`.
struct timelineHarness {
  void frame(milliseconds after) {
    s.clock.Advance(after);
    s.frame([&] {
      tl = Element::of(s.box()).Timeline("t", options);
      if (place) place(tl);
    });
  }

  scrollHarness s;
  TimelineOptions options;
  std::function<void(Timeline&)> place;
  Timeline tl;
};

class TimelineTest : public ::testing::Test, protected timelineHarness {};

TEST_F(TimelineTest, TweensOneAfterTheOther) {
  float a = 0, b = 0;
  place = [&](Timeline& t) {
    a = t.Tween({.From = 0, .To = 1, .Duration = milliseconds(300)});
    b = t.Tween({.From = 0, .To = 1, .Duration = milliseconds(300)});
  };
  frame(milliseconds(0));
  EXPECT_EQ(tl.Duration(), milliseconds(600)) << "this build's end already counts";
  EXPECT_TRUE(s.rt.animating);
  // 150 of the second tween's 300 ms have passed, and EaseOut at 0.5 is 0.875; the share of the
  // whole is 450 / 600.
  frame(milliseconds(450));
  EXPECT_EQ(tl.Duration(), milliseconds(600));
  EXPECT_EQ(tl.Time(), milliseconds(450));
  EXPECT_EQ(a, 1);
  EXPECT_FLOAT_EQ(b, 0.875f) << "EaseOut at half of the second tween";
  EXPECT_FLOAT_EQ(tl.Progress(), 0.75f);
  frame(milliseconds(200));
  EXPECT_EQ(b, 1);
  EXPECT_TRUE(tl.Settled());
  EXPECT_TRUE(tl.Arrived());
  EXPECT_FALSE(s.rt.animating);
  frame(milliseconds(16));
  EXPECT_FALSE(tl.Arrived()) << "only in the frame it came to rest";
}

TEST_F(TimelineTest, RelativeAndLabelPlacements) {
  float overlap = 0, atLabel = 0, absolute = 0;
  place = [&](Timeline& t) {
    t.Tween({.From = 0, .To = 1, .Duration = milliseconds(300), .Ease = Linear});
    // Starts at 0 + 100 and ends at 400, so 250 ms is halfway: 150 / 300.
    overlap = t.Tween({.From = 0, .To = 1, .Duration = milliseconds(300), .Ease = Linear},
                      {WithPrevious(milliseconds(100))});
    t.Label("mid", {AtTime(milliseconds(150))});
    // A label does not count as the previous tween. 150 + 50 puts this tween at 200 to 300.
    atLabel = t.Tween({.From = 0, .To = 1, .Duration = milliseconds(100), .Ease = Linear},
                      {AtLabel("mid", milliseconds(50))});
    absolute = t.Tween({.From = 0, .To = 1, .Duration = milliseconds(0), .Ease = Linear},
                       {AtTime(milliseconds(-50))});
  };
  frame(milliseconds(0));
  frame(milliseconds(250));
  EXPECT_EQ(tl.Duration(), milliseconds(400)) << "the overlapping tween ends at 400";
  EXPECT_FLOAT_EQ(overlap, 0.5f);
  EXPECT_FLOAT_EQ(atLabel, 0.5f) << "placed at 200";
  EXPECT_EQ(absolute, 1) << "a negative position becomes 0";
}

TEST_F(TimelineTest, ProgressHoldsAndSeeks) {
  float progress = 0.5f;
  options.Progress = &progress;
  float a = 0;
  place = [&](Timeline& t) {
    a = t.Tween({.From = 0, .To = 100, .Duration = milliseconds(400), .Ease = Linear});
  };
  // Half of a length of 0 is still 0 here, so a driven timeline asks for one more frame to show
  // its real place.
  frame(milliseconds(0));
  EXPECT_TRUE(s.rt.animating) << "its length is not known yet";
  frame(milliseconds(16));
  EXPECT_FLOAT_EQ(a, 50);
  EXPECT_FALSE(s.rt.animating) << "a timeline shown at a progress holds";
  // Time does not move a driven timeline: its clock is set from Progress again in each frame.
  frame(milliseconds(500));
  EXPECT_FLOAT_EQ(a, 50);
  struct row {
    float progress, want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Not a number counts as 0. 7 times 400 ms is 2800 and is cut to the end, as infinity is;
  // negative shares are raised to the start.
  const row rows[] = {{nan, 0}, {inf, 100}, {-inf, 0}, {-2, 0}, {7, 100}, {0.25f, 25}};
  for (const row& r : rows) {
    progress = r.progress;
    frame(milliseconds(16));
    EXPECT_FLOAT_EQ(a, r.want) << r.progress;
  }
  base::Duration seek = milliseconds(100);
  options.Progress = nullptr;
  options.Seek = &seek;
  frame(milliseconds(16));
  EXPECT_FLOAT_EQ(a, 25);
}

TEST_F(TimelineTest, ReversePlaysBackToTheDelay) {
  float a = 0;
  options.Delay = milliseconds(100);
  place = [&](Timeline& t) {
    a = t.Tween({.From = 0, .To = 100, .Duration = milliseconds(200), .Ease = Linear});
  };
  frame(milliseconds(0));
  frame(milliseconds(400));
  EXPECT_EQ(a, 100);
  EXPECT_TRUE(tl.Settled());
  options.Reverse = true;
  // The timeline was still at rest when this frame read the clock, so the 16 ms do not count; it
  // moves from the next frame on.
  frame(milliseconds(16));
  EXPECT_EQ(a, 100);
  EXPECT_TRUE(s.rt.animating);
  // The clock goes from 300 to 250, which is 150 of 200 ms after the delay.
  frame(milliseconds(50));
  EXPECT_FLOAT_EQ(a, 75);
  frame(milliseconds(1000));
  EXPECT_EQ(a, 0);
  EXPECT_TRUE(tl.Settled());
  EXPECT_TRUE(tl.Arrived());
}

TEST_F(TimelineTest, ReducedMotionShowsWhereTheLastRunEnds) {
  struct row {
    const char* name;
    int repeat;
    bool alternate;
    float want;
  };
  const row rows[] = {{"plain", 0, false, 100},
                      {"alternating, odd repeat", 1, true, 0},
                      {"alternating, even repeat", 2, true, 100},
                      {"alternating forever", RepeatForever, true, 0}};
  for (const row& r : rows) {
    // Each row gets a harness of its own, because a jump persists in the timeline's state until a
    // new Run.
    timelineHarness t;
    t.s.reduceMotion(true);
    t.options.Repeat = r.repeat;
    t.options.Alternate = r.alternate;
    float a = -1;
    t.place = [&](Timeline& tl) {
      a = tl.Tween({.From = 0, .To = 100, .Duration = milliseconds(200)});
    };
    // One frame is enough: a jumped timeline returns a tween's From or To without knowing the
    // length.
    t.frame(milliseconds(0));
    EXPECT_EQ(a, r.want) << r.name;
    EXPECT_TRUE(t.tl.Settled()) << r.name;
    EXPECT_FALSE(t.s.rt.animating) << r.name;
  }
}

TEST_F(TimelineTest, ALongerTweenRestartsAFinishedTimeline) {
  milliseconds second{0};
  float b = 0;
  place = [&](Timeline& t) {
    t.Tween({.From = 0, .To = 1, .Duration = milliseconds(100)});
    if (second.count() > 0) b = t.Tween({.From = 0, .To = 100, .Duration = second, .Ease = Linear});
  };
  frame(milliseconds(0));
  frame(milliseconds(200));
  EXPECT_TRUE(tl.Settled());
  second = milliseconds(100);
  // The clock rests at 100, the old end, and these 16 ms are not added. The grown build sets it
  // moving, so 50 ms later it reads 150, halfway through the second tween from 100 to 200.
  frame(milliseconds(16));
  EXPECT_TRUE(s.rt.animating) << "grown past its length";
  EXPECT_FALSE(tl.Settled());
  frame(milliseconds(50));
  EXPECT_FLOAT_EQ(b, 50);
}

TEST_F(TimelineTest, HugeRepeatsSaturate) {
  options.Repeat = std::numeric_limits<int>::max();
  // Multiplied by the repeats this is far out of range, so the whole play saturates at the largest
  // int64_t.
  options.RepeatDelay = base::Duration(std::numeric_limits<int64_t>::max() / 2);
  options.Reverse = true;
  options.Run = 1;
  float a = -1;
  place = [&](Timeline& t) { a = t.Tween({.From = 0, .To = 100, .Duration = milliseconds(200)}); };
  // Reversed from the first frame, the clock is already at 0 and nothing plays. The first Run is
  // only recorded, so it takes another value to restart.
  frame(milliseconds(0));
  frame(milliseconds(16));
  options.Run = 2;  // restarts at the saturated end of the whole play
  frame(milliseconds(16));
  EXPECT_GE(a, 0);
  EXPECT_LE(a, 100);
  EXPECT_FALSE(tl.Settled());
}

TEST_F(TimelineTest, AbsentTimelines) {
  Timeline absent;
  EXPECT_EQ(absent.Tween({.From = 3, .To = 4}), 3);
  absent.Label("x");
  EXPECT_EQ(absent.Duration(), base::Duration{});
  EXPECT_EQ(absent.Time(), base::Duration{});
  EXPECT_EQ(absent.Progress(), 0);
  EXPECT_FALSE(absent.Settled());
  EXPECT_FALSE(absent.Arrived());
}

TEST_F(TimelineTest, TwoKeysAreIndependent) {
  float a = 0, b = 0;
  s.frame([&] {
    Element e = Element::of(s.box());
    // Both timelines are in their first frame, so each shows its From. Two requests in one build
    // are allowed here because the keys differ.
    a = e.Timeline("a", {}).Tween({.From = 1, .To = 2, .Duration = milliseconds(10)});
    b = e.Timeline("b", {.Delay = milliseconds(5)})
            .Tween({.From = 5, .To = 6, .Duration = milliseconds(10)});
  });
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 5);
}

TEST(TimelineDeathTest, MisuseStops) {
  scrollHarness s;
  const base::Duration seek{};
  const float progress = 0;
  s.frame([&] {
    Element e = Element::of(s.box());
    // EXPECT_DEATH runs its statement in a child process, so these requests leave no timeline
    // behind in this one. The plain request further down is therefore the first under its key, and
    // the one after it the repeat that stops.
    EXPECT_DEATH(e.Timeline("t", {.Repeat = -2}),
                 "ui: a Timeline Repeat must be RepeatForever or nonnegative, and its delays "
                 "nonnegative");
    EXPECT_DEATH(e.Timeline("t", {.Seek = &seek, .Progress = &progress}),
                 "ui: a Timeline takes Seek or Progress, not both");
    Timeline tl = e.Timeline("t", {});
    EXPECT_DEATH(e.Timeline("t", {}),
                 "ui: an element asked for its Timeline \"t\" twice in one build: give each "
                 "timeline a key of its own");
    EXPECT_DEATH(tl.Tween({.From = NAN}), "ui: tween values must be finite");
    EXPECT_DEATH(tl.Tween({.Duration = milliseconds(-1)}),
                 "ui: animation durations must not be negative");
    EXPECT_DEATH(tl.Tween({}, {AtTime({}), AtTime({})}),
                 "ui: a Timeline placement takes at most one Placement");
    EXPECT_DEATH(tl.Tween({}, {AtLabel("missing")}), "ui: a Timeline has no label missing");
  });
}

}  // namespace
}  // namespace orvo::ui
