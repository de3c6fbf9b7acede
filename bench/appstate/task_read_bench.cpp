// The state model reading the open task again while an agent streams a
// report on it: the engine's "tasks" frame for each chunk shows the task
// moved, and the state reads the task's detail, whose reply holds the whole
// timeline, of which only the last report grew. The replies are written as
// the stand-in engine writes them, from its own generated world (the long
// task of 20,000 entries) and from the demo's (3 entries), before the
// timing; one iteration is one reply read, decoded and stored as the
// state's reading task does, the search index's update included. The
// request itself is not made: the engine's work is not the client's.
//
//   build/bench/appstate/appstate_task_read_bench

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/api_test_support.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/files.h"
#include "base/json.h"
#include "bench/support/ratio_reporter.h"
#include "standin/zib/scaled_world.h"
#include "standin/zib/state.h"
#include "standin/zib/state_edit.h"

namespace kuvo::appstate {
namespace {

constexpr int64_t kNowMs = 1'800'000'000'000;
constexpr int64_t kTask = 1;
// Distinct replies handed out in turn, each a chunk longer than the one
// before; the last is followed by the first, which shortens the report.
constexpr int kReplies = 64;

struct taskReplies {
  explicit taskReplies(bool large) {
    base::FakeClock clock;
    standin::zib::EngineState world(clock);
    const base::Result<std::string> demo = base::ReadFileCapped(KUVO_DEMO_WORLD, 1 << 20);
    bool made = demo && world.Load(*demo);
    if (made && large) {
      made = standin::zib::LoadScaledWorld(
                 world, {.tasks = 100, .chatEvents = 0, .longTimeline = 20'000, .now = kNowMs})
                 .has_value();
    }
    if (!made) {
      failed = "the stand-in could not make its world";
      return;
    }
    std::string report = "The report begins here.";
    for (int i = 0; i < kReplies; i++) {
      report += " more words";
      world.Edit([&](standin::zib::StateEdit& edit) {
        base::Json* task = edit.Task(kTask);
        base::Json& timeline = edit.Timeline(kTask);
        if (task == nullptr) return;
        (*task)["unseen"] = false;
        if (i == 0) timeline.push_back({{"kind", "report"}, {"id", 1'000'000}, {"at", kNowMs}});
        timeline.back()["text"] = report;
        base::Result<std::string> text =
            base::EncodeJSON(base::Json{{"task", *task}, {"timeline", timeline}});
        if (text) replies.push_back(std::move(*text));
        entries = timeline.size();
      });
    }
    if (replies.size() != kReplies) failed = "the stand-in's world has no such task";
  }
  std::vector<std::string> replies;
  size_t entries = 0;
  std::string failed;
};

// Made once a world: the benchmark library calls a case again as it finds
// how many iterations to run.
const taskReplies& repliesOf(bool large) {
  static auto* made = new std::map<bool, std::unique_ptr<taskReplies>>();
  std::unique_ptr<taskReplies>& replies = (*made)[large];
  if (replies == nullptr) replies = std::make_unique<taskReplies>(large);
  return *replies;
}

// The engine as far as the task's read goes: the reply prepared for the
// chunk at hand.
class replying final : public UnscriptedCoreAPI {
 public:
  explicit replying(const std::vector<std::string>& replies) : replies_(replies) {}
  base::Result<std::string> TaskReply(const base::Context&, int64_t, int64_t) override {
    return replies_[next_++ % replies_.size()];
  }

 private:
  const std::vector<std::string>& replies_;
  size_t next_ = 0;
};

void runReads(benchmark::State& bench, bool large) {
  const taskReplies& made = repliesOf(large);
  if (!made.failed.empty()) {
    bench.SkipWithError(made.failed.c_str());
    return;
  }
  State state(Deps{.Store = std::make_shared<MemoryStore>()});
  StateTestAccess::SetAPI(state, std::make_shared<replying>(made.replies));
  const base::Context ctx = base::Background();
  state.OpenTask(ctx, kTask);
  for (int i = 0; i < kReplies; i++) state.RefreshTask(ctx, kTask);
  const int64_t decodedBefore = StateTestAccess::TaskEntriesDecoded(state);
  for (auto _ : bench) state.RefreshTask(ctx, kTask);
  const Snapshot snap = state.Snapshot();
  if (!snap.TaskError.empty() || !snap.Task || !snap.Task->Timeline ||
      snap.Task->Timeline->size() != made.entries) {
    bench.SkipWithError("the state does not hold the task's timeline");
    return;
  }
  bench.counters["entries"] = static_cast<double>(made.entries);
  bench.counters["reply bytes"] = static_cast<double>(made.replies.front().size());
  bench.counters["decoded/read"] =
      static_cast<double>(StateTestAccess::TaskEntriesDecoded(state) - decodedBefore) /
      static_cast<double>(bench.iterations());
}

void BM_TaskReadDemo(benchmark::State& bench) { runReads(bench, false); }
void BM_TaskReadLarge(benchmark::State& bench) { runReads(bench, true); }
BENCHMARK(BM_TaskReadDemo)->Name("TaskReadDemo")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TaskReadLarge)->Name("TaskRead20000")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kuvo::appstate

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("a report's chunk read, 20,000 entries / the demo's task", "TaskRead20000",
                    "TaskReadDemo");
  return bench::RunBenchmarks(argc, argv, reporter);
}
