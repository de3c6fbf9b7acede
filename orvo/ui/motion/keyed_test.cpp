/*
 * Drives the keyed animation calls of an element, such as AnimateTo, AnimateColor, Keyframes,
 * Jump, Spring and Loop, on a fake clock, and compares what they return with values worked out by
 * hand from the elapsed time. Animation state is kept under a key from one frame to the next, so
 * the order of the frames matters: an early frame sets the starting value, a later one changes the
 * target, and further ones sample the motion. The runtime's animating flag is read after a frame
 * to see whether the motion goes on. Playhead and Rubberband are plain functions and are checked
 * with tables, without any frames.
 */
#include "orvo/ui/motion/keyed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>

#include "orvo/ui/core/element.h"
#include "orvo/ui/scroll/scroll_test_support.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// Frames of one element built every frame, at a fake clock moved by hand.
class keyedHarness {
 public:
  // One frame `after` the previous one, running fn on the element.
  void frame(milliseconds after, const std::function<void(Element)>& fn) {
    // The clock moves before the element is built, so `after` counts as elapsed time for motions
    // begun in earlier frames, while a motion begun inside fn is still at elapsed zero.
    s.clock.Advance(after);
    s.frame([&] { fn(Element::of(s.box())); });
  }
  // Disables animations in the frame being built.
  void instant() { s.rt.instantFrame = s.rt.frame; }

  // Public so that tests can reach the runtime flags and switch on reduced motion before the first
  // frame.
  scrollHarness s;
};

// Linear easing makes the expected values simple proportions of the elapsed time.
Animation linear(milliseconds d) { return Animation{.Duration = d, .Ease = Linear}; }

TEST(Keyed, FirstCallReturnsTargetAndLaterCallsStartFromTheShownValue) {
  keyedHarness h;
  float v = -1;
  h.frame(milliseconds(0),
          [&](Element e) { v = e.AnimateTo("x", 100, linear(milliseconds(100))); });
  EXPECT_EQ(v, 100);
  EXPECT_FALSE(h.s.rt.animating) << "the first call never animates";
  // The motion to 0 starts in this frame with no time elapsed, so it still shows 100; the 16 ms
  // before it do not count towards it.
  h.frame(milliseconds(16), [&](Element e) { v = e.AnimateTo("x", 0, linear(milliseconds(100))); });
  EXPECT_EQ(v, 100) << "a new target starts where the value is";
  EXPECT_TRUE(h.s.rt.animating);
  // 50 of 100 ms have passed: 100 + 0.5 * (0 - 100) = 50.
  h.frame(milliseconds(50), [&](Element e) { v = e.AnimateTo("x", 0, linear(milliseconds(100))); });
  EXPECT_NEAR(v, 50, 1e-3);
  bool arrived = false, settled = false;
  h.frame(milliseconds(50), [&](Element e) {
    v = e.AnimateTo("x", 0, linear(milliseconds(100)));
    arrived = e.Arrived("x");
    settled = e.Settled("x");
  });
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(arrived);
  EXPECT_TRUE(settled);
  // Settled describes a resting state, but Arrived is an event of one frame, so asking again with
  // the same target must not report it a second time.
  h.frame(milliseconds(16), [&](Element e) {
    e.AnimateTo("x", 0, linear(milliseconds(100)));
    arrived = e.Arrived("x");
  });
  EXPECT_FALSE(arrived) << "only in the frame it came to rest";
}

TEST(Keyed, DelayCountsFromTheFirstFrameThatAsked) {
  keyedHarness h;
  Animation a = linear(milliseconds(100));
  a.Delay = milliseconds(200);
  float v = 0;
  h.frame(milliseconds(0), [&](Element e) { v = e.AnimateTo("x", 0, a); });
  // The new target is asked for in every frame from here on.
  for (int i = 0; i < 12; i++) {
    // The first pass sets the start of the delay and the last one comes 11 * 16 = 176 ms later,
    // still short of 200. If repeating the target restarted the delay, these checks would pass but
    // the one after the loop would fail.
    h.frame(milliseconds(16), [&](Element e) { v = e.AnimateTo("x", 100, a); });
    EXPECT_EQ(v, 0) << "frame " << i << " is still in the delay";
    EXPECT_TRUE(h.s.rt.animating);
  }
  // 250 ms after the first frame that asked.
  h.frame(milliseconds(74), [&](Element e) { v = e.AnimateTo("x", 100, a); });
  // 250 ms less the 200 ms delay leaves 50 of the 100 ms, which is half way from 0 to 100.
  EXPECT_NEAR(v, 50, 1e-3);
}

TEST(Keyed, ReducedMotionJumpsAndArrivesUnlessNotMotion) {
  struct row {
    const char* name;
    bool nonMotion;
    float value;
    bool arrived;
  };
  // With reduced motion an ordinary animation shows its target at once and arrives in the same
  // frame. One marked NonMotion runs as usual, so in the frame that sets the target it still shows
  // 0.
  const row rows[] = {{"motion", false, 100, true}, {"not motion", true, 0, false}};
  for (const row& r : rows) {
    keyedHarness h;
    h.s.reduceMotion(true);
    Animation a = linear(milliseconds(100));
    a.NonMotion = r.nonMotion;
    float v = 0;
    bool arrived = false;
    h.frame(milliseconds(0), [&](Element e) { e.AnimateTo("x", 0, a); });
    h.frame(milliseconds(16), [&](Element e) {
      v = e.AnimateTo("x", 100, a);
      arrived = e.Arrived("x");
    });
    EXPECT_EQ(v, r.value) << r.name;
    EXPECT_EQ(arrived, r.arrived) << r.name;
  }
}

TEST(Keyed, DisabledAnimationsJumpValuesButNotUnchangedColoursOrSequences) {
  keyedHarness h;
  const Color red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  // The braces make a std::initializer_list whose backing array lives as long as this variable, so
  // the frame lambdas can use it by reference.
  const auto frames = {Keyframe{milliseconds(0), 0}, Keyframe{milliseconds(100), 10}};
  Animation a = linear(milliseconds(100));
  h.frame(milliseconds(0), [&](Element e) {
    e.AnimateTo("x", 0, a);
    e.AnimateColor("c", red, a);
    e.AnimateColor("d", red, a);
    e.Keyframes("k", frames, {});
  });
  // Starts x and c, 10 ms after the first frame. Neither d nor k is asked for here, yet both keep
  // their state for the next frame.
  h.frame(milliseconds(10), [&](Element e) {
    e.AnimateTo("x", 100, a);
    e.AnimateColor("c", blue, a);
  });
  float v = 0;
  Color c, d;
  float k = 0;
  // Now c is 40 ms into its 100 ms fade, while k is 10 + 40 = 50 ms into its sequence and so reads
  // 5. Animations are disabled before the calls, because the calls in this frame are what must see
  // it.
  h.frame(milliseconds(40), [&](Element e) {
    h.instant();
    v = e.AnimateTo("x", 100, a);
    c = e.AnimateColor("c", blue, a);  // fading, target unchanged: goes on
    d = e.AnimateColor("d", blue, a);  // changed in this frame: jumps
    k = e.Keyframes("k", frames, {});
  });
  EXPECT_EQ(v, 100) << "a running motion jumps too";
  EXPECT_NE(c, blue);
  EXPECT_NE(c, red);
  EXPECT_EQ(d, blue);
  EXPECT_NEAR(k, 5, 1e-4) << "sequences play on";
}

TEST(Keyed, JumpsHandTheirVelocityToAFollowingSpringWithinATenthOfASecond) {
  struct row {
    const char* name;
    milliseconds pause;
    float velocity;
  };
  // Jumps of 10 every 16 ms are 10 / 0.016 = 625 units a second. A pause of 150 ms is longer than
  // the tenth of a second for which that velocity is still handed on, so the spring starts from
  // rest.
  const row rows[] = {{"straight on", milliseconds(16), 625},
                      {"after a pause", milliseconds(150), 0}};
  for (const row& r : rows) {
    keyedHarness h;
    for (int i = 0; i <= 5; i++)
      h.frame(milliseconds(16), [&](Element e) { e.Jump("x", 10.0f * i); });
    float velocity = -1;
    // Velocity is read in the frame that starts the spring, so it is the speed handed over and not
    // one the spring has built up itself.
    h.frame(r.pause, [&](Element e) {
      e.Spring("x", 0, {});
      velocity = e.Velocity("x");
    });
    EXPECT_NEAR(velocity, r.velocity, 1e-3) << r.name;
  }
}

TEST(Keyed, ColourInterruptedHalfwayFadesOnFromTheMixedColour) {
  keyedHarness h;
  const Color red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
  Animation a = linear(milliseconds(100));
  Color c;
  h.frame(milliseconds(0), [&](Element e) { c = e.AnimateColor("c", red, a); });
  EXPECT_EQ(c, red);
  h.frame(milliseconds(16), [&](Element e) { c = e.AnimateColor("c", blue, a); });
  EXPECT_EQ(c, red);
  h.frame(milliseconds(50), [&](Element e) { c = e.AnimateColor("c", blue, a); });
  // No time passes before this frame, so green takes over exactly at the half-way point of the
  // fade from red to blue.
  h.frame(milliseconds(0), [&](Element e) { c = e.AnimateColor("c", green, a); });
  const Color half = mixPremultiplied(/*oklab=*/false, 0.5f, red, blue);
  EXPECT_EQ(c, half) << "the fade restarts from the colour it showed";
  // 50 ms are half of a new 100 ms fade. Had the new fade only the 50 ms left over from the old
  // one, it would already show green.
  h.frame(milliseconds(50), [&](Element e) { c = e.AnimateColor("c", green, a); });
  EXPECT_EQ(c, mixPremultiplied(/*oklab=*/false, 0.5f, half, green)) << "over the full duration";
  bool arrived = false;
  h.frame(milliseconds(50), [&](Element e) {
    c = e.AnimateColor("c", green, a);
    arrived = e.Arrived("c");
  });
  EXPECT_EQ(c, green);
  EXPECT_TRUE(arrived);
}

TEST(Keyed, AlternatingKeyframes) {
  const auto frames = {Keyframe{milliseconds(0), 0}, Keyframe{milliseconds(1000), 10}};
  // Repeat counts the runs after the first, so this plays twice: 0 to 10, then back from 10 to 0,
  // 2000 ms in all.
  const KeyframeOptions once{.Repeat = 1, .Alternate = true};
  struct sample {
    milliseconds after;
    float value;
    bool done;
  };
  // The totals are 500, 1000, 1500, 2000 and 2500 ms. At 1000 ms the value is at its peak but the
  // sequence is not settled, since the backward run is still to come; the last sample checks that
  // the end value is held.
  const sample samples[] = {{milliseconds(500), 5, false},
                            {milliseconds(500), 10, false},
                            {milliseconds(500), 5, false},
                            {milliseconds(500), 0, true},
                            {milliseconds(500), 0, true}};
  keyedHarness h;
  float v = -1;
  h.frame(milliseconds(0), [&](Element e) { v = e.Keyframes("k", frames, {once}); });
  EXPECT_EQ(v, 0);
  for (const sample& s : samples) {
    bool settled = false;
    h.frame(s.after, [&](Element e) {
      v = e.Keyframes("k", frames, {once});
      settled = e.Settled("k");
    });
    EXPECT_NEAR(v, s.value, 1e-4);
    EXPECT_EQ(settled, s.done);
  }

  keyedHarness reduced;
  reduced.s.reduceMotion(true);
  bool arrived = false;
  reduced.frame(milliseconds(0), [&](Element e) {
    v = e.Keyframes("k", frames, {once});
    arrived = e.Arrived("k");
  });
  EXPECT_EQ(v, 0) << "the last run plays backwards, so it ends on the first frame";
  EXPECT_TRUE(arrived);
}

TEST(Keyed, KeyframesRepeatingForeverNeverFinishAndARestartContinues) {
  const auto frames = {Keyframe{milliseconds(0), 0}, Keyframe{milliseconds(100), 10}};
  keyedHarness h;
  float v = 0;
  // The first pass starts the sequence at elapsed zero, so the 40 passes end at 39 * 30 = 1170 ms.
  for (int i = 0; i < 40; i++) {
    h.frame(milliseconds(30),
            [&](Element e) { v = e.Keyframes("k", frames, {{.Repeat = RepeatForever}}); });
    EXPECT_TRUE(h.s.rt.animating);
  }
  // 1170 ms in: 70 ms into a run.
  EXPECT_NEAR(v, 7, 1e-4);
  h.frame(milliseconds(0),
          [&](Element e) { v = e.Keyframes("k", frames, {{.Run = 1, .Repeat = RepeatForever}}); });
  EXPECT_NEAR(v, 7, 1e-4) << "a new Run starts from the old value";
  h.frame(milliseconds(50),
          [&](Element e) { v = e.Keyframes("k", frames, {{.Run = 1, .Repeat = RepeatForever}}); });
  // The first segment now goes from 7 to 10, and 50 of its 100 ms have passed: 7 + 0.5 * 3 = 8.5.
  EXPECT_NEAR(v, 8.5, 1e-4) << "its first segment runs from there to 10";
}

TEST(Keyed, Playhead) {
  struct row {
    int64_t elapsed, length;
    int repeat;
    bool alternate;
    int64_t repeatDelay;
    playPosition want;
  };
  const int64_t big = std::numeric_limits<int64_t>::max();
  // A repeat delay of 20 makes the period 120, so 150 is 30 into run 1. With Alternate, odd runs
  // count down: 200 ends two runs at position 0, and 1000050 falls in run 10000, which is even and
  // plays forwards. Negative elapsed time counts as 0, and a length of 0 passes the elapsed time
  // through without finishing.
  const row rows[] = {
      {-5, 100, 0, false, 0, {0, 0, false}},
      {50, 0, 0, false, 0, {50, 0, false}},
      {50, 100, 0, false, 0, {50, 0, false}},
      {100, 100, 0, false, 0, {100, 1, true}},
      {150, 100, 1, false, 20, {30, 1, false}},
      {110, 100, 1, false, 20, {100, 0, false}},  // the repeat delay holds the end
      {150, 100, 1, true, 0, {50, 1, false}},
      {200, 100, 1, true, 0, {0, 2, true}},
      {1000050, 100, RepeatForever, true, 0, {50, 10000, false}},
      {big, big, 2, false, big, {0, 1, false}},  // the period overflows: the length alone
  };
  for (const row& r : rows) {
    playPosition p = playhead(r.elapsed, r.length, r.repeat, r.alternate, r.repeatDelay);
    EXPECT_EQ(p.position, r.want.position) << r.elapsed;
    EXPECT_EQ(p.run, r.want.run) << r.elapsed;
    EXPECT_EQ(p.finished, r.want.finished) << r.elapsed;
  }
}

TEST(Keyed, Rubberband) {
  struct row {
    float value, min, max, dimension, want;
  };
  // 50 beyond an edge with a dimension of 200 gives 0.55 * 50 / 200 = 0.1375, hence the 1.1375.
  // Values inside the range come back unchanged, and a dimension of 0 gives no stretch, so the
  // result stays on the edge.
  const row rows[] = {
      {-50, 0, 100, 200, -(200 * (1 - 1 / 1.1375f))},
      {150, 0, 100, 200, 100 + 200 * (1 - 1 / 1.1375f)},
      {50, 0, 100, 200, 50},
      {-50, 0, 100, 0, 0},
  };
  for (const row& r : rows)
    EXPECT_NEAR(Rubberband(r.value, r.min, r.max, r.dimension), r.want, 1e-3) << r.value;
  EXPECT_NEAR(Rubberband(-50, 0, 100, 200), -24.2, 0.05);
}

TEST(Keyed, UnknownKeysAndStaleElements) {
  keyedHarness h;
  Element kept;
  // The starting values are the opposite of what is expected, so a call that did nothing could not
  // pass.
  bool settled = false, arrived = true;
  float velocity = -1;
  h.frame(milliseconds(0), [&](Element e) {
    settled = e.Settled("never");
    arrived = e.Arrived("never");
    velocity = e.Velocity("never");
    e.AnimateTo(7, 1, {});
    kept = e;
  });
  EXPECT_TRUE(settled);
  EXPECT_FALSE(arrived);
  EXPECT_EQ(velocity, 0);
  EXPECT_EQ(kept.AnimateTo(7, 5, {}), 0) << "a handle whose pass ended answers zero";
  float a = 0, b = 0;
  h.frame(milliseconds(16), [&](Element e) {
    a = e.AnimateTo(7, 1, {});
    // As a new key this returns its target at once. If it shared state with the int key, it would
    // be a change of target and still show 1.
    b = e.AnimateTo(int64_t{7}, 3, {});
  });
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3) << "keys of different types are different keys";
}

TEST(Keyed, LoopReturnsTheEasedFractionOfThePeriod) {
  keyedHarness h;
  float v = -1;
  h.frame(milliseconds(0), [&](Element e) { v = e.Loop("spin", milliseconds(400), nullptr); });
  EXPECT_EQ(v, 0);
  h.frame(milliseconds(500), [&](Element e) { v = e.Loop("spin", milliseconds(400), EaseOut); });
  // 500 ms into a 400 ms period is 100 ms into the second turn, a fraction of 0.25. The easing
  // given in this call is the one applied, although the loop began with none.
  EXPECT_FLOAT_EQ(v, EaseOut(0.25f));
  EXPECT_TRUE(h.s.rt.animating);
}

TEST(KeyedDeathTest, MisuseStops) {
  keyedHarness h;
  const Keyframe k0{milliseconds(0), 0}, k1{milliseconds(10), 1};
  // The checks run inside a frame because a handle whose pass has ended just answers zero.
  // EXPECT_DEATH runs its statement in a child process, so the state here stays as it was for the
  // next check.
  h.frame(milliseconds(0), [&](Element e) {
    EXPECT_DEATH(e.AnimateTo("x", std::nanf(""), {}), "ui: animation values must be finite");
    EXPECT_DEATH(e.Jump("x", INFINITY), "ui: animation values must be finite");
    EXPECT_DEATH(e.AnimateTo("x", 1, {.Delay = milliseconds(-1)}),
                 "ui: animation durations must not be negative");
    EXPECT_DEATH(e.AnimateColor("x", Color{}, {.Duration = milliseconds(-1)}),
                 "ui: animation durations must not be negative");
    // Bounce = 1 is itself rejected, so the upper bound is exclusive.
    EXPECT_DEATH(e.AnimateTo("x", 1, {.Spring = {.Bounce = 1}}),
                 "ui: spring Bounce must be between -1 and 1");
    EXPECT_DEATH(e.Spring("x", 1, {{}, {}}), "ui: Spring takes at most one SpringOptions");
    EXPECT_DEATH(e.Keyframes("k", {k0}, {}),
                 "ui: Keyframes needs at least two frames starting at zero");
    // Two frames are enough, but the first is at 10 ms. The equal times are a second mistake, and
    // the message shows that the start is checked first.
    EXPECT_DEATH(e.Keyframes("k", {k1, k1}, {}),
                 "ui: Keyframes needs at least two frames starting at zero");
    EXPECT_DEATH(e.Keyframes("k", {k0, {milliseconds(5), NAN}}, {}),
                 "ui: keyframe values must be finite");
    // Equal times are rejected too, which rules out a segment of zero length.
    EXPECT_DEATH(e.Keyframes("k", {k0, k1, k1}, {}), "ui: keyframe times must strictly increase");
    EXPECT_DEATH(e.Keyframes("k", {k0, k1}, {{}, {}}),
                 "ui: Keyframes takes at most one KeyframeOptions");
    EXPECT_DEATH(e.Keyframes("k", {k0, k1}, {{.Repeat = -2}}),
                 "ui: keyframe Repeat must be RepeatForever or nonnegative, and Delay nonnegative");
    EXPECT_DEATH(e.Keyframes("k", {k0, k1}, {{.RepeatDelay = milliseconds(-1)}}),
                 "ui: keyframe Repeat must be RepeatForever or nonnegative, and Delay nonnegative");
  });
}

}  // namespace
}  // namespace orvo::ui
