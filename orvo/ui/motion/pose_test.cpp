/*
 * Drives poses through frames on a fake clock and reads back the matrix, fade and world transform
 * that reach the nodes. One harness rebuilds a single element per frame, so a pose changed between
 * two frames starts its animation at the second. The fixture test counts view builds instead, to
 * show that a moving pose gets by on repaint-only frames. The death tests check the stops for bad
 * arguments.
 */
#include "orvo/ui/motion/pose.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>

#include "orvo/internal/platform/surface_event.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/paint/transform.h"
#include "orvo/ui/scroll/scroll_test_support.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

Animation linear(milliseconds d) { return Animation{.Duration = d, .Ease = Linear}; }

// Frames of a 200 x 50 element posed with `pose` and `anim` unless `skip`.
struct poseHarness {
  // updateWorld takes a node's local transform from this step and uses an identity when it is
  // null.
  poseHarness() { s.rt.steps.transformAt = transformAt; }
  node* frame(milliseconds after) {
    s.clock.Advance(after);
    node* b = nullptr;
    s.frame([&] {
      if (skip) return;
      b = s.box()->Width(200)->Height(50);
      Element::of(b).AnimatePose(pose, anim);
    });
    return b;
  }
  // The pose's translation, or none for an identity or a non-translation.
  static std::optional<scene::Vec2> shift(const node* b) { return b->rare().poseM.Translation(); }

  scrollHarness s;
  Pose pose;
  Animation anim = linear(milliseconds(200));
  bool skip = false;
};

TEST(Pose, ZeroPoseAndPercentages) {
  poseHarness h;
  node* b = h.frame(milliseconds(0));
  EXPECT_FALSE(b->rare().poseM.Set) << "the zero pose is the identity";
  EXPECT_EQ(b->rare().poseFade, 0);
  h.pose = Pose{.XPercent = 100, .YPercent = -50};
  // The commit that sees the new target only starts the move, so no time has run yet and the
  // matrix stays unset.
  b = h.frame(milliseconds(16));
  EXPECT_FALSE(b->rare().poseM.Set) << "a changed pose starts from the shown one";
  // The full 200 ms pass: 100 % of width 200 is 200, and -50 % of height 50 is -25.
  b = h.frame(milliseconds(200));
  ASSERT_TRUE(poseHarness::shift(b).has_value());
  EXPECT_FLOAT_EQ(poseHarness::shift(b)->X, 200) << "its own width";
  EXPECT_FLOAT_EQ(poseHarness::shift(b)->Y, -25);
  EXPECT_FLOAT_EQ(b->st->world.Bounds({b->x, b->y, b->w, b->h}).X, b->x + 200);
}

TEST(Pose, MotionPolicy) {
  struct row {
    const char* name;
    bool reduce, instant;
    float x, fade;  // 100 ms into a 200 ms linear move to X 50, Fade 1
  };
  const row rows[] = {
      {"animated", false, false, 25, 0.5f},
      {"reduced motion: the move jumps, the fade animates", true, false, 50, 0.5f},
      {"animations disabled", false, true, 50, 1},
  };
  for (const row& r : rows) {
    poseHarness h;
    h.s.reduceMotion(r.reduce);
    h.frame(milliseconds(0));
    h.pose = Pose{.X = 50, .Fade = 1};
    // A second frame at the same time sets the target, so the next one is exactly 100 ms into the
    // move: 50 * 100 / 200 = 25.
    h.frame(milliseconds(0));
    // Names the coming frame, since samplePose compares it with the counter of the frame it runs
    // in; the move already under way must then end at once.
    if (r.instant) h.s.rt.instantFrame = h.s.rt.frame + 1;
    node* b = h.frame(milliseconds(100));
    float x = poseHarness::shift(b).value_or(scene::Vec2{}).X;
    if (!r.instant) {
      // The target was set 100 ms ago.
      EXPECT_NEAR(x, r.x, 1e-3) << r.name;
      EXPECT_NEAR(b->rare().poseFade, r.fade, 1e-3) << r.name;
    } else {
      EXPECT_EQ(x, r.x) << r.name;
      EXPECT_EQ(b->rare().poseFade, r.fade) << r.name;
    }
  }
}

TEST(Pose, AnElementThatMissedAFrameShowsItsTarget) {
  poseHarness h;
  h.frame(milliseconds(0));
  h.pose = Pose{.X = 100};
  h.frame(milliseconds(16));
  h.skip = true;
  h.frame(milliseconds(16));
  h.skip = false;
  h.pose = Pose{.X = 40};
  // The record was last sampled two frames earlier, so samplePose replaces it: the move towards
  // 100 is dropped and 40 shows at once.
  node* b = h.frame(milliseconds(16));
  EXPECT_EQ(poseHarness::shift(b)->X, 40);
  EXPECT_FALSE(b->st->pose->ch[0].moving);
}

// A settling spring pose needs no builds: the repaint-only frames advance it
// and move the subtree's world transforms.
class PoseFrames : public frametest::frameFixture {};

TEST_F(PoseFrames, ASettlingSpringRunsOnlyRepaintFrames) {
  base::FakeClock clock;
  rt->clock = &clock;
  Pose pose;
  node* posed = nullptr;
  node* child = nullptr;
  build = [&](context& c) {
    posed = box(c)->Width(100)->Height(40);
    c.Children(posed, [&] { child = box(c)->Height(10); });
    Element::of(posed).AnimatePose(pose, Animation{});
  };
  auto tick = [&] { rt->routeEvent(platform::SurfaceEvent{.Kind = platform::EventFrame}); };
  // The first frame shows the zero pose; without it the 80 would be shown at once as a new pose's
  // target.
  tick();
  pose.X = 80;
  clock.Advance(milliseconds(16));
  tick();
  ASSERT_TRUE(rt->repainting);
  int builds = views;
  int repaints = 0;
  float last = 0;
  // The bound of 200 frames, 3.2 s, ends the loop if the spring never settles. No build runs here,
  // so posed and child stay the nodes of the last one.
  while (rt->repainting && repaints < 200) {
    clock.Advance(milliseconds(16));
    tick();
    repaints++;
    float x = posed->st->world.Bounds({posed->x, posed->y, posed->w, posed->h}).X - posed->x;
    float childX = child->st->world.Bounds({child->x, child->y, child->w, child->h}).X - child->x;
    EXPECT_FLOAT_EQ(childX, x) << "the subtree moves with it";
    last = x;
  }
  EXPECT_EQ(views, builds) << "no builds while it settles";
  EXPECT_GT(repaints, 10);
  EXPECT_LT(repaints, 200);
  EXPECT_FLOAT_EQ(last, 80);
}

TEST(PoseDeathTest, MisuseStops) {
  scrollHarness s;
  s.frame([&] {
    Element e = Element::of(s.box());
    EXPECT_DEATH(e.AnimatePose({.X = NAN}, {}), "ui: transform values must be finite");
    EXPECT_DEATH(e.AnimatePose({.Rotate = INFINITY}, {}), "ui: transform values must be finite");
    EXPECT_DEATH(e.AnimatePose({}, {.Duration = milliseconds(-1)}),
                 "ui: animation durations must not be negative");
    EXPECT_DEATH(e.AnimatePose({}, {.Spring = {.Mass = -1}}),
                 "ui: spring options must not be negative");
  });
}

}  // namespace
}  // namespace orvo::ui
