/*
 * Checks how frame requests made outside a recorded callback combine in the runtime, and that a
 * painter without a runtime accepts them.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "orvo/internal/scene/scene.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/scroll/scroll_test_support.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

TEST(PainterFrameRequests, TheEarliestTimeAndTheHighestRateWin) {
  scrollHarness s;
  s.frame([] {});
  // No callback is being drawn through draw here, so drawing stays false and each request sets
  // untracked.
  scene::Scene sc;
  Painter p(&s.rt, sc, 1);
  p.After(milliseconds(100));
  p.After(milliseconds(50));
  p.After(milliseconds(70));
  EXPECT_EQ(s.rt.repaintAt, s.rt.c.now + milliseconds(50));
  EXPECT_FALSE(s.rt.repainting) << "a timed frame is not a continuous one";
  p.AnimationFrameRate(30);
  p.AnimationFrameRate(20);
  EXPECT_EQ(s.rt.repaintRate, 30);
  EXPECT_TRUE(s.rt.repainting);
  EXPECT_FALSE(s.rt.repaintFull);
  p.AnimationFrame();
  EXPECT_TRUE(s.rt.repaintFull);
  EXPECT_TRUE(s.rt.untracked) << "unrecorded callbacks need a full repaint";

  // With a null runtime each request returns at once; the test passes by not crashing.
  Painter offscreen(nullptr, sc, 1);
  offscreen.AnimationFrame();
  offscreen.After(milliseconds(1));
  offscreen.AnimationFrameRate(60);
}

}  // namespace
}  // namespace orvo::ui
