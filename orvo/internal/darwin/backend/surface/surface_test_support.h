#pragma once

// Test support for drawn windows on the stand-in: a shown surface window
// reporting to a recording handler, a fake clock that drives the stand-in's
// run loop, display links and timers, and input events made for the window.

#include <chrono>
#include <memory>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "standin/appkit/event.h"
#include "standin/darwin/test_support.h"

namespace orvo::darwin::backend::testing {

class SurfaceFixture {
 public:
  SurfaceFixture();
  ~SurfaceFixture();

  // Runs one pass of the main run loop (timers due, queued work, observers).
  void pass();
  // Moves the clock on and runs one pass.
  void advance(std::chrono::nanoseconds d);
  // The kinds of the recorded surface events, and forgets them.
  std::vector<int> takeKinds();
  // A new input event for the window at a point of the surface (flipped
  // coordinates), borrowed until the fixture's pool drains.
  standin::appkit::EventObject& event(standin::darwin::Word type, double x = 0, double y = 0);
  // Delivers an event as AppKit does (monitors, then the window's views).
  void deliver(standin::appkit::EventObject& e);

  standin::darwin::testing::ScopedPool pool;
  base::FakeClock clock;
  RecordingWindowHandler handler;
  std::shared_ptr<window> w;
  surface* s = nullptr;
};

}  // namespace orvo::darwin::backend::testing
