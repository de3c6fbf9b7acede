#pragma once

// A fixture for tests of the public interface: an engine over a recording
// host (frame_test_support.h) whose view is written against Context and
// Element, as application views are.

#include <functional>

#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/frame_test_support.h"

namespace orvo::ui::apitest {

class apiFixture : public frametest::frameFixture {
 protected:
  void SetUp() override {
    frametest::frameFixture::SetUp();
    build = [this](context& c) {
      Context ctx = makeContext(&c);
      if (view) view(ctx);
    };
  }
  // Runs one full frame.
  void frame() {
    rt->changed();
    rt->runFrame();
  }
  // The state of the element with id, or null.
  state* stateOf(uint64_t id) {
    auto found = rt->states.find(id);
    return found == rt->states.end() ? nullptr : found->second.get();
  }

  // A pointer event of kind at (x, y), as one click counts it.
  void pointer(platform::SurfaceEventKind kind, float x, float y) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = y;
    ev.Clicks = 1;
    rt->routeEvent(ev);
  }
  // A click at (x, y): the pointer moves there, presses and lifts; then a frame.
  void click(float x, float y) {
    pointer(platform::EventPointerMove, x, y);
    pointer(platform::EventPointerDown, x, y);
    pointer(platform::EventPointerUp, x, y);
    frame();
  }
  // Key k pressed and let go; then a frame.
  void key(platform::Key k) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Key = ev.PhysicalKey = k;
    rt->routeEvent(ev);
    ev.Kind = platform::EventKeyUp;
    rt->routeEvent(ev);
    frame();
  }

  std::function<void(Context&)> view;
};

}  // namespace orvo::ui::apitest
