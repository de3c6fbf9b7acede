#pragma once

// A fixture of the scrolling tests: the layout harness's engine with the
// placement and scrolling hooks, a fake clock as the engine's clock, and
// frames that run like the frame loop's (glides, build, layout, commit) at
// the clock's time, so that glides are stepped frame by frame without
// sleeping.

#include <functional>

#include "base/clock.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/scroll/scrolling.h"

namespace orvo::ui {

class scrollHarness {
 public:
  scrollHarness();

  // One frame at the clock's time of a w x h window: glides, the build,
  // layout and commit.
  void frame(const std::function<void()>& build);
  // Frames 16 ms apart while the last one asked for another, at most `most`;
  // returns how many ran.
  int settle(const std::function<void()>& build, int most = 400);
  // The window's reduce-motion preference.
  void reduceMotion(bool on);
  node* box() { return h.box(); }
  node* children(node* n, const std::function<void()>& fn) { return h.children(n, fn); }

  base::FakeClock clock;
  layoutHarness h;
  engine& rt = h.rt;
  float w = 400, ht = 300;
};

}  // namespace orvo::ui
