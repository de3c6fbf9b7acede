// Streaming a long main-chat conversation into the state model: every pushed
// event must cost the same whether it is the tenth or the hundred-thousandth.
// The benchmark streams three lengths, prints the time per event over the
// last tenth of each and the growth exponent of the total time (1 is linear,
// 2 is the cost of copying the list per event).
//
// An event record takes more than a kilobyte, so a cold stream spends most of
// its time in the kernel's first touch of new heap pages, which says nothing
// about the state model (and costs tens of microseconds a page on a
// virtualised machine). The heap is therefore kept, not trimmed, and warmed
// by one stream of the largest length first; the cold first stream's figure
// is printed beside the warm ones.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "bench/support/growth_exponent.h"

namespace kuvo::appstate {
namespace {

using Clock = std::chrono::steady_clock;

struct Streamed {
  double totalSeconds = 0;
  double endMicros = 0;  // per event over the last tenth of the events
};

Streamed streamInto(int64_t events) {
  State state(Deps{.Store = std::make_shared<MemoryStore>()});
  zibapi::Event event{.Kind = "out", .Text = std::string(200, 'x')};
  const Clock::time_point start = Clock::now();
  Clock::time_point tailStart = start;
  for (int64_t id = 1; id <= events; ++id) {
    if (id == events - events / 10 + 1) tailStart = Clock::now();
    event.ID = id;
    state.HandleEvent(base::Background(), zibapi::StreamEvent{.ID = id, .Event = event});
  }
  const Clock::time_point end = Clock::now();
  return {
      .totalSeconds = std::chrono::duration<double>(end - start).count(),
      .endMicros = std::chrono::duration<double, std::micro>(end - tailStart).count() /
                   static_cast<double>(events / 10),
  };
}

void BM_StreamChatEvents(benchmark::State& bench) {
  const int64_t largest = bench.range(0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  const Streamed cold = streamInto(largest);
  Streamed small, middle, large;
  for (auto _ : bench) {
    small = streamInto(largest / 4);
    middle = streamInto(largest / 2);
    large = streamInto(largest);
  }
  bench.counters["us_per_event_end_quarter"] = small.endMicros;
  bench.counters["us_per_event_end_half"] = middle.endMicros;
  bench.counters["us_per_event_end"] = large.endMicros;
  bench.counters["us_per_event_end_cold"] = cold.endMicros;
  bench.counters["growth_exponent"] =
      ::bench::GrowthExponent(small.totalSeconds, large.totalSeconds, 1, 4);
}
BENCHMARK(BM_StreamChatEvents)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kuvo::appstate
