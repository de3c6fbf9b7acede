// Draggable elements through scripted pointer events on a headless host with
// a fake clock: axes, the tap, the rubber band and rigid bounds, the throw
// and its snap, reduced motion and a variable changed by the view.

#include "orvo/ui/input/draggable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// A 400-point-wide window whose first child, 100 high, is draggable.
class DraggableElement : public frametest::frameFixture {
 protected:
  // Runs once per table case, setting the fixture up anew. The fake clock goes in before the first
  // frame, so the record's times come from it from the start.
  void start(DraggableOptions o) {
    frameFixture::SetUp();
    rt->clock = &clock;
    options = std::move(o);
    build = [this](context& c) {
      card = box(c)->Height(100);
      setDraggable(*card, &offset, options);
      // Asked after setDraggable, so shown is the offset of this frame's step and not of the
      // previous one.
      shown = askDragOffset(*card);
    };
    rt->runFrame();
  }
  void send(platform::SurfaceEventKind kind, float x, float y) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = y;
    ev.Clicks = 1;
    (void)rt->routeEvent(ev);
  }
  // Presses at (50, 50) and moves by (dx, dy) in `steps` moves, `every`
  // apart, then runs a frame; releases unless held.
  void drag(float dx, float dy, int steps = 10, milliseconds every = milliseconds(16),
            bool release = true) {
    send(platform::EventPointerDown, 50, 50);
    // This frame lets the record see the press before any movement, so the drag starts from the
    // offset at rest.
    rt->runFrame();
    for (int i = 1; i <= steps; i++) {
      // Advancing before each move spaces the track's samples by `every`: the defaults give ten
      // moves over 160 ms.
      clock.Advance(every);
      send(platform::EventPointerMove, 50 + dx * i / steps, 50 + dy * i / steps);
    }
    rt->runFrame();
    if (!release) return;
    // The clock has not moved since the last sample, so the pointer still counts as moving and the
    // release keeps its velocity.
    send(platform::EventPointerUp, 50 + dx, 50 + dy);
    rt->runFrame();
  }
  void settleFor(milliseconds total) {
    // Steps of 16 ms make 2000 ms exactly 125 frames, each of which moves the animation on by one
    // step.
    for (auto t = milliseconds(0); t < total; t += milliseconds(16)) {
      clock.Advance(milliseconds(16));
      rt->runFrame();
    }
  }

  base::FakeClock clock;
  DraggableOptions options;
  node* card = nullptr;
  Point offset;
  Point shown;
};

TEST_F(DraggableElement, FollowsThePointerAndSettles) {
  const Rect noSize{0, 0, 0, 0};
  struct Case {
    const char* name;
    Orientation axis;
    std::optional<Rect> bounds;
    bool rigid;
    float dx, dy;
    bool release;
    Point held;    // shown while held (or after a tap)
    Point rested;  // the variable and the shown offset once settled
  };
  // The tap stays below the 4-point limit, so nothing follows it. Past a bound of size zero, 100
  // points of movement show as 48.35 with soft bounds and as 0 with rigid ones. Cases released
  // inside no bounds rest where they were let go, since there is no Snap.
  const Case cases[] = {
      {"axis 0 moves right and down",
       Orientation::kNone,
       {},
       false,
       30,
       20,
       true,
       {30, 20},
       {30, 20}},
      {"axis 0 moves left and up",
       Orientation::kNone,
       {},
       false,
       -30,
       -20,
       true,
       {-30, -20},
       {-30, -20}},
      {"a 3-point tap does not move", Orientation::kBoth, {}, false, 3, 0, true, {0, 0}, {0, 0}},
      {"a horizontal lock moves x only",
       Orientation::kHorizontal,
       {},
       false,
       30,
       20,
       true,
       {30, 0},
       {30, 0}},
      {"past a bound it stretches, then springs back",
       Orientation::kHorizontal,
       noSize,
       false,
       100,
       0,
       false,
       {48.35f, 0},
       {0, 0}},
      {"a rigid bound stops it",
       Orientation::kHorizontal,
       noSize,
       true,
       100,
       0,
       false,
       {0, 0},
       {0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Cleared before start, whose first frame takes the variable as the element's starting offset.
    offset = {};
    start({.Axis = k.axis, .Bounds = k.bounds, .Rigid = k.rigid});
    drag(k.dx, k.dy, 10, milliseconds(16), k.release);
    rt->runFrame();
    EXPECT_NEAR(shown.X, k.held.X, 0.1f);
    EXPECT_NEAR(shown.Y, k.held.Y, 0.1f);
    // The two bound cases are still held here, so that the stretch could be measured before the
    // element goes back.
    if (!k.release) {
      send(platform::EventPointerUp, 50 + k.dx, 50 + k.dy);
      rt->runFrame();
    }
    settleFor(milliseconds(2000));
    EXPECT_NEAR(offset.X, k.rested.X, 0.01f);
    EXPECT_NEAR(offset.Y, k.rested.Y, 0.01f);
    EXPECT_NEAR(shown.X, k.rested.X, 0.01f);
    EXPECT_NEAR(shown.Y, k.rested.Y, 0.01f);
    EXPECT_FALSE(card->st->dragRec->pressing);
  }
}

TEST_F(DraggableElement, AFastReleaseIsThrownAtMostAt8000) {
  struct Case {
    const char* name;
    std::optional<Rect> bounds;
    float seenX;  // the projected position Snap is given
  };
  // 120 points in 10 ms: 12,000 points per second, limited to 8000, so the
  // projection lies 8000 x 0.499 = 3992 points ahead of the release.
  const Case cases[] = {
      {"unbounded", {}, 120 + 3992},
      {"clamped into the bounds", Rect{0, 0, 1000, 0}, 1000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    offset = {};
    std::vector<Point> seen;
    // Snap records the position it is given and answers 200 regardless, which separates the
    // projection from the resting place.
    start({.Axis = Orientation::kHorizontal, .Bounds = k.bounds, .Snap = [&](Point p) {
             seen.push_back(p);
             return Point{200, 0};
           }});
    // Twelve points per move, 1 ms apart. The track keeps eight samples, so the velocity is
    // measured over seven steps: 84 points in 7 ms, which is 12,000 per second.
    drag(120, 0, 10, milliseconds(1));
    // Snap is asked once per release, not in each frame of the animation that follows.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].X, k.seenX, 40);
    EXPECT_EQ(seen[0].Y, 0);
    // The variable has the snapped goal right after the release, before settleFor lets the shown
    // offset arrive.
    EXPECT_EQ(offset.X, 200);
    settleFor(milliseconds(2000));
    EXPECT_NEAR(shown.X, 200, 0.01f);
  }
}

TEST_F(DraggableElement, ReducedMotionJumpsToRest) {
  offset = {};
  start({.Axis = Orientation::kHorizontal, .Bounds = Rect{0, 0, 0, 0}});
  // Set after the first frame, which is enough because setDraggable reads the preferences again in
  // each call.
  rt->prefs.ReduceMotion = true;
  rt->prefsKnown = true;
  drag(100, 0);
  // No time has passed since the release, so the stretched element must have jumped back to 0 with
  // neither channel left running.
  EXPECT_EQ(shown.X, 0);
  EXPECT_FALSE(draggableRuns(*rt, *card->st));
}

TEST_F(DraggableElement, AVariableChangedWhileIdleAnimatesAndIsClamped) {
  offset = {};
  start({.Axis = Orientation::kHorizontal, .Bounds = Rect{0, 0, 200, 0}});
  // Changed between builds, as an application would do it; the next setDraggable finds the
  // variable away from the idle channels.
  offset = {500, 0};
  rt->requestFrame();
  rt->runFrame();
  EXPECT_EQ(offset.X, 200);  // clamped and written back
  clock.Advance(milliseconds(100));
  rt->runFrame();
  // The variable is already at 200 while the shown offset is on its way from 0, so the correction
  // is animated and not a jump.
  EXPECT_GT(shown.X, 0);
  EXPECT_LT(shown.X, 200);
  settleFor(milliseconds(2000));
  EXPECT_NEAR(shown.X, 200, 0.01f);
}

TEST(DraggableFling, LimitsTheSpeedKeepingTheDirection) {
  struct Case {
    Point in, out;
  };
  // A length of 12000 is cut to 8000 and one of 5000 stays as it is. A length of 10000 is scaled
  // by 0.8 on both axes, and an infinite one gives no velocity at all.
  const Case cases[] = {
      {{12000, 0}, {8000, 0}},
      {{-3000, 4000}, {-3000, 4000}},
      {{6000, 8000}, {4800, 6400}},
      {{std::numeric_limits<float>::infinity(), 0}, {0, 0}},
  };
  for (const Case& k : cases) {
    Point v = flingVelocity(k.in);
    EXPECT_NEAR(v.X, k.out.X, 0.01f);
    EXPECT_NEAR(v.Y, k.out.Y, 0.01f);
  }
}

using DraggableElementDeathTest = DraggableElement;

TEST_F(DraggableElementDeathTest, RefusesMisuse) {
  struct Case {
    DraggableOptions o;
    const char* message;
  };
  // The axis value 4 is the first one above the valid range of 0 to 3.
  const Case cases[] = {
      {{.Axis = static_cast<Orientation>(4)}, "Axis must be Horizontal, Vertical or both"},
      {{.Bounds = Rect{0, 0, -1, 0}}, "Bounds must not have a negative size"},
      {{.Bounds = Rect{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}},
       "drag bounds values must be finite"},
  };
  // The options are checked in the first frame that start runs, so start alone has to end the
  // process with the message.
  for (const Case& k : cases) EXPECT_DEATH(start(k.o), k.message);
}

}  // namespace
}  // namespace orvo::ui
