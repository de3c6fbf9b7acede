/*
 * Times taking a snapshot of a state filled beforehand with events, tasks and owner sessions, with
 * an empty state as the baseline.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"

namespace kuvo::appstate {
namespace {

void fill(State& state, size_t events, size_t tasks, size_t sessions) {
  std::vector<zibapi::Event> eventList(events);
  // IDs run from 1 to `events`, so no two events share one.
  for (size_t i = 0; i < events; ++i) eventList[i].ID = static_cast<int64_t>(i + 1);
  std::vector<zibapi::Task> taskList(tasks);
  StateTestAccess::SetLists(state,
                            std::make_shared<const std::vector<zibapi::Task>>(std::move(taskList)),
                            std::make_shared<const EventList>(std::move(eventList)));
  std::vector<zibapi::OwnerSession> sessionList(sessions);
  for (auto& session : sessionList) session.State = "working";
  StateTestAccess::SetOwnerSessions(state, std::move(sessionList));
}

void BM_Snapshot(benchmark::State& bench) {
  State state(Deps{.Store = std::make_shared<MemoryStore>()});
  fill(state, static_cast<size_t>(bench.range(0)), static_cast<size_t>(bench.range(1)),
       static_cast<size_t>(bench.range(2)));
  // Filling stays outside the loop, so only the snapshot and its destruction are timed.
  for (auto _ : bench) benchmark::DoNotOptimize(state.Snapshot());
}
// Arguments are events, tasks, sessions; the last two cases differ only in the 500 sessions, which
// isolates their cost.
BENCHMARK(BM_Snapshot)->Args({0, 0, 0})->Args({10000, 1000, 0})->Args({10000, 1000, 500});

}  // namespace
}  // namespace kuvo::appstate

BENCHMARK_MAIN();
