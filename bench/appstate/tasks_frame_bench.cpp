// The state model taking in the engine's "tasks" frame while an agent
// streams a report: the engine pushes the whole task list for every chunk,
// in which only the reporting task's record moved (its output count and
// active time). The frames are made by the stand-in engine's own world,
// generated at 10,000 tasks and at the demo's 13, before the timing; one
// iteration is one frame taken in on this thread, as the event stream's
// thread takes it. What the state does for it on other threads (the
// refreshes it asks for, freeing the list it replaced) is not timed.
//
//   build/bench/appstate/appstate_tasks_frame_bench

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/json.h"
#include "bench/support/ratio_reporter.h"
#include "standin/zib/scaled_world.h"
#include "standin/zib/state.h"
#include "standin/zib/state_edit.h"

namespace kuvo::appstate {
namespace {

constexpr int64_t kNowMs = 1'800'000'000'000;
// Distinct frames handed out in turn: each a chunk later than the one before,
// the last followed by the first again, which moves the same record back.
constexpr int kFrames = 64;

struct taskFrames {
  explicit taskFrames(int64_t tasks) {
    base::FakeClock clock;
    standin::zib::EngineState world(clock);
    if (!standin::zib::LoadScaledWorld(world, {.tasks = tasks, .chatEvents = 0, .now = kNowMs})) {
      failed = "the stand-in could not make its world";
      return;
    }
    // A task in the middle of the list reports, as the newest tasks do in
    // a long history.
    const base::Result<base::Json> listed = base::ParseJSON(world.Read("tasks"));
    if (!listed || !listed->is_array() || listed->empty()) {
      failed = "the stand-in's world lists no task";
      return;
    }
    const int64_t reporting = (*listed)[listed->size() / 2].value("id", int64_t{0});
    for (int i = 0; i < kFrames; i++) {
      world.Edit([&](standin::zib::StateEdit& edit) {
        base::Json* task = edit.Task(reporting);
        if (task == nullptr) return;
        base::Json& usage = (*task)["usage"];
        if (!usage.is_object()) usage = base::Json::object();
        usage["output"] = usage.value("output", int64_t{0}) + 8;
        usage["activeMs"] = int64_t{50} * (i + 1);
      });
      frames.push_back("{\"tasks\":" + world.Read("tasks") + "}");
    }
  }
  std::vector<std::string> frames;
  std::string failed;
};

// Made once a size: the benchmark library calls a case again as it finds
// how many iterations to run.
const taskFrames& framesOf(int64_t tasks) {
  static auto* made = new std::map<int64_t, std::unique_ptr<taskFrames>>();
  std::unique_ptr<taskFrames>& frames = (*made)[tasks];
  if (frames == nullptr) frames = std::make_unique<taskFrames>(tasks);
  return *frames;
}

void runFrames(benchmark::State& bench, int64_t tasks) {
  const taskFrames& made = framesOf(tasks);
  if (!made.failed.empty()) {
    bench.SkipWithError(made.failed.c_str());
    return;
  }
  State state(Deps{.Store = std::make_shared<MemoryStore>()});
  const base::Context ctx = base::Background();
  for (const std::string& frame : made.frames) state.HandleFrame(ctx, "tasks", frame);
  size_t next = 0;
  for (auto _ : bench) state.HandleFrame(ctx, "tasks", made.frames[next++ % made.frames.size()]);
  const Snapshot snap = state.Snapshot();
  if (!snap.Tasks || static_cast<int64_t>(snap.Tasks->size()) != tasks) {
    bench.SkipWithError("the state does not hold the frame's tasks");
    return;
  }
  bench.counters["tasks"] = static_cast<double>(tasks);
  bench.counters["frame bytes"] = static_cast<double>(made.frames.front().size());
}

void BM_TasksFrameDemo(benchmark::State& bench) { runFrames(bench, 13); }
void BM_TasksFrameLarge(benchmark::State& bench) { runFrames(bench, 10'000); }
BENCHMARK(BM_TasksFrameDemo)->Name("TasksFrameDemo13")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TasksFrameLarge)->Name("TasksFrame10000")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kuvo::appstate

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("a report's chunk, 10,000 tasks / the demo's 13", "TasksFrame10000",
                    "TasksFrameDemo13");
  return bench::RunBenchmarks(argc, argv, reporter);
}
