/*
 * Sets up and drives one surface window on fake time. The constructor installs the screen and the
 * fake clock before it makes the window. advance moves that clock and then runs a single pass of
 * the run loop, so work that has come due reaches the handler, where takeKinds collects it. Input
 * goes through event and then deliver.
 */
#include "orvo/internal/darwin/backend/surface/surface_test_support.h"

#include "orvo/internal/darwin/objc_typed.h"
#include "standin/appkit/appkit.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/message.h"

namespace orvo::darwin::backend::testing {

SurfaceFixture::SurfaceFixture() {
  standin::appkit::SetScreens({{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}, 2, 1, "Main"}});
  standin::appkit::SetClock(clock);
  platform::WindowOptions o;
  o.Title = "Drawn";
  o.X = 100;
  o.Y = 100;
  o.Width = 400;
  o.Height = 300;
  o.Surface = true;
  o.Movable = o.Resizable = o.Closable = true;
  o.Opacity = 1;
  w = newWindow(o, handler);
  // Borrowed from the window, so it is good only as long as w keeps its surface.
  s = w->surf.get();
}

// The real clock goes back last, so the closing pass still runs on fake time.
SurfaceFixture::~SurfaceFixture() {
  w->Close();
  pass();
  standin::appkit::SetClock(base::RealClock());
}

void SurfaceFixture::pass() {
  standin::darwin::MainRunLoop().RunInMode(standin::darwin::kDefaultMode,
                                           std::chrono::nanoseconds(0),
                                           standin::darwin::ReturnAfter::Timeout);
}

void SurfaceFixture::advance(std::chrono::nanoseconds d) {
  clock.Advance(d);
  pass();
}

std::vector<int> SurfaceFixture::takeKinds() {
  std::vector<int> kinds;
  for (const platform::SurfaceEvent& e : handler.surfaceEvents) kinds.push_back(e.Kind);
  handler.surfaceEvents.clear();
  return kinds;
}

standin::appkit::EventObject& SurfaceFixture::event(standin::darwin::Word type, double x,
                                                    double y) {
  standin::appkit::EventObject& e = standin::appkit::NewInputEvent(type, w->win);
  standin::darwin::Autorelease(e.AsId());
  NSRect bounds = sendTyped<NSRect()>(s->view.get(), "bounds");
  // The event's location counts up from the bottom: in a view 300 high, y = 20 becomes 280.
  e.location = {x, bounds.Size.Height - y};
  return e;
}

void SurfaceFixture::deliver(standin::appkit::EventObject& e) {
  standin::appkit::DeliverInput(e.AsId());
}

}  // namespace orvo::darwin::backend::testing
