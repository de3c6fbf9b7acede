#pragma once

// One screen of the application in toolkit frames, for the screens'
// benchmarks: the App over a fake clock set to a fixed instant, its state
// model never started, in a still window of the demo's size with the test
// text engine. The view builds the screen from the benchmark's snapshot each
// frame. Header only: the benchmarks that include it link the application.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/shell/app.h"
#include "base/clock.h"
#include "bench/support/still_host.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/runtime.h"

namespace bench {

class screenFrames {
 public:
  screenFrames(int64_t nowMs, std::function<void(const orvo::ui::Context&)> view)
      : clock(base::TimePoint(std::chrono::milliseconds(nowMs))) {
    kuvo::appstate::Deps deps;
    // Never read: the state model is not started.
    deps.Store = std::make_shared<kuvo::credfile::Store>("/nonexistent/credentials.json");
    deps.Clock = &clock;
    kuvo::mac::appOptions options;
    options.clock = &clock;
    app = kuvo::mac::newAppWith(std::move(deps), std::move(options));
    rt = orvo::ui::newRuntime(
        [view = std::move(view)](orvo::ui::context& c) { view(orvo::ui::makeContext(&c)); }, &host);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  void frame() {
    const uint64_t made = rt->lookups.made;
    const uint64_t looked = rt->lookups.hinted + rt->lookups.hashed + made;
    const uint64_t asked = rt->glyphsAsked;
    const uint64_t computed = rt->computed;
    rt->changed();
    rt->runFrame();
    statesMade += static_cast<int64_t>(rt->lookups.made - made);
    built +=
        static_cast<int64_t>(rt->lookups.hinted + rt->lookups.hashed + rt->lookups.made - looked);
    committed += static_cast<int64_t>(rt->commitWalked);
    glyphsFilled += static_cast<int64_t>(rt->glyphsAsked - asked);
    laidOut += static_cast<int64_t>(rt->computed - computed);
  }

  base::FakeClock clock;
  std::unique_ptr<kuvo::mac::App> app;
  std::unique_ptr<orvo::text::System> sys = orvo::text::detail::newSystem(
      [] { return std::make_unique<orvo::text::testengine::Engine>(); });
  stillHost host{{1120, 740, 2}};
  std::unique_ptr<orvo::ui::engine> rt;
  // The element states the frames made: a frame with nothing new to show
  // should make none.
  int64_t statesMade = 0;
  // The elements the frames built, each looking up its state once per pass.
  int64_t built = 0;
  // The elements the frames' commits walked rather than skipped with their
  // unchanged subtrees.
  int64_t committed = 0;
  // The glyphs the frames' text fills asked the text system for rather
  // than copied from the last frame's fill of the same text.
  int64_t glyphsFilled = 0;
  // The boxes the frames' layouts computed rather than replayed from the
  // layout memo.
  int64_t laidOut = 0;
};

// Runs frame twice to warm up, then once per iteration, and reports how much
// each named counter grew per timed frame.
template <class Frame>
void countPerFrame(benchmark::State& state, Frame frame,
                   std::initializer_list<std::pair<const char*, const int64_t*>> counters) {
  frame();
  frame();
  std::vector<int64_t> before;
  for (const auto& counter : counters) before.push_back(*counter.second);
  int64_t frames = 0;
  for (auto _ : state) {
    frame();
    frames++;
  }
  size_t i = 0;
  for (const auto& [name, value] : counters) {
    state.counters[name] = static_cast<double>(*value - before[i++]) / static_cast<double>(frames);
  }
}

}  // namespace bench
