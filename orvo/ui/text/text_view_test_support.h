#pragma once

// A fixture that runs a view of fields and texts in headless frames: the
// test text engine, a fake clock and a host of the test's choosing. A test
// sets `view` and calls frame().

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/clock.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui::testing {

template <class Host>
class TextViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys = text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
    rt = newRuntime(
        [this](context& c) {
          Context ctx = makeContext(&c);
          if (view) view(ctx);
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  // The engine goes first: its editors read the clock and the text system.
  void TearDown() override { rt.reset(); }

  void frame() {
    rt->changed();
    rt->runFrame();
  }

  base::FakeClock clock;
  std::unique_ptr<text::System> sys;
  Host host;
  std::unique_ptr<engine> rt;
  std::function<void(Context&)> view;
};

}  // namespace orvo::ui::testing
