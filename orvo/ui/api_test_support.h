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

  std::function<void(Context&)> view;
};

}  // namespace orvo::ui::apitest
