/*
 * Wires the engine once to the placement and scrolling hooks and to the fake clock, then drives it
 * through whole frames. Glides step before the build, so layout and commit work with the offsets
 * they leave.
 */
#include "orvo/ui/scroll/scroll_test_support.h"

#include <chrono>

#include "orvo/ui/layout/placement.h"

namespace orvo::ui {

scrollHarness::scrollHarness() {
  installPlacement(rt.hooks);
  installScrolling(rt.hooks);
  rt.clock = &clock;
  rt.prefsKnown = true;
}

void scrollHarness::frame(const std::function<void()>& build) {
  rt.frame++;
  rt.pass = 0;
  // Cleared before the glides run, so after the frame it tells settle whether this frame, not an
  // earlier one, asked for another.
  rt.animating = false;
  base::TimePoint now = clock.Now();
  rt.inFrame = true;
  glide(rt, now);
  rt.c.reset(now, w, ht);
  build();
  layoutTree(*rt.c.root, w, ht);
  rt.commit(rt.c.root, w, ht);
  rt.inFrame = false;
}

int scrollHarness::settle(const std::function<void()>& build, int most) {
  int frames = 0;
  do {
    clock.Advance(std::chrono::milliseconds(16));
    frame(build);
    frames++;
  } while (rt.animating && frames < most);
  return frames;
}

void scrollHarness::reduceMotion(bool on) { rt.prefs.ReduceMotion = on; }

}  // namespace orvo::ui
