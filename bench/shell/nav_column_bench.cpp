// One frame of the navigation column over 5,000 tasks (as in the app, the
// keyboard order is made only when an arrow key asks for it; a frame reads
// the rows the column made when its groups changed): once with the state
// model handing out the very same task list every frame (the column's split
// is cached, so nothing is sorted), once with a new list every frame (a copy
// made in the frame, compared with the one before). The ratio is what the
// cache saves per frame. Then a frame of the column over a long history of
// 10,000 tasks next to the demo's 13, both with the same list every frame:
// the column should cost what it shows, not what the history holds. Then the
// column with its needs-you group unfolded over 2,000 tasks asking for the
// user, next to the demo's 3 and to 20, more than the group's share of the
// column shows: from 17 on its rows are a list that builds only those in
// view, and 2,000 build as many elements as 20. Last, new lists as the state
// model makes them while a report streams, a whole copy of the records with
// one task's report moved on and the numbers of the records' revisions, made
// before the frames run: 10,000 tasks next to the demo's 13.
// Text runs on the deterministic test engine.
//
//   build/bench/shell/nav_column_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/screen_frames.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/host/host.h"

namespace {

namespace ui = orvo::ui;
using kuvo::appstate::Snapshot;

constexpr int kDemoTasks = 13;
constexpr int64_t kNowMs = 1'800'000'000'000;
constexpr int64_t kHourMs = 3'600'000;

// A working day's mix: a few running, a day's done tasks, and many older
// done and closed ones, which fold away.
std::vector<kuvo::zibapi::Task> manyTasks(int count) {
  std::vector<kuvo::zibapi::Task> tasks;
  for (int i = 1; i <= count; i++) {
    kuvo::zibapi::Task t;
    t.ID = i;
    t.Title = "Task number " + std::to_string(i);
    t.Dir = "/Users/demo/src/project" + std::to_string(i % 7);
    t.CreatedAt = kNowMs - static_cast<int64_t>(i) * kHourMs / 10;
    if (i % 100 == 0) {
      t.Status = "running";
    } else if (i % 3 == 0) {
      t.Status = "closed";
    } else {
      t.Status = "idle";
      t.DisplayState = "done";
    }
    tasks.push_back(std::move(t));
  }
  return tasks;
}

struct columnFrames {
  columnFrames(int count, bool newListEachFrame)
      : fresh(newListEachFrame), s(kNowMs, [this](const ui::Context& ctx) {
          if (fresh) {
            snap->Tasks = std::make_shared<const std::vector<kuvo::zibapi::Task>>(*snap->Tasks);
          }
          // As the main window's view does, the frame's snapshot is shared
          // with the rows the column's lists build late.
          s.app->frameSnap = snap;
          s.app->navColumn(ctx, *snap);
          // The keyboard order is made when an arrow key asks for it; a
          // frame reads the rows the column made when its groups last
          // changed.
          benchmark::DoNotOptimize(s.app->itemsMade.items.get());
        }) {
    snap->Tasks = std::make_shared<const std::vector<kuvo::zibapi::Task>>(manyTasks(count));
  }
  void frame() { s.frame(); }
  bool fresh;
  std::shared_ptr<Snapshot> snap = std::make_shared<Snapshot>();
  bench::screenFrames s;
};

void runFrames(benchmark::State& state, int count, bool fresh) {
  columnFrames f(count, fresh);
  bench::countPerFrame(
      state, [&] { f.frame(); },
      {{"sorts/frame", &f.s.app->lastSplit.sorts}, {"states made/frame", &f.s.statesMade}});
}

// The column with its needs-you group unfolded over count tasks that all
// wait for the user, as errors and questions left unread pile up.
void runNeeds(benchmark::State& state, int count) {
  columnFrames f(count, false);
  std::vector<kuvo::zibapi::Task> tasks = manyTasks(count);
  for (kuvo::zibapi::Task& t : tasks) {
    t.Status = "idle";
    t.DisplayState = "waiting";
  }
  f.snap->Tasks = std::make_shared<const std::vector<kuvo::zibapi::Task>>(std::move(tasks));
  f.s.app->needsOpen = true;
  // The elements built tell the rows in view: the demo's 3 asking rows, or
  // as many as fill the unfolded group's share of the column.
  bench::countPerFrame(
      state, [&] { f.frame(); },
      {{"snapshot copies/frame", &f.s.app->snapshotCopies}, {"built/frame", &f.s.built}});
  state.counters["asking"] = count;
}

// Two versions of the list, a copy each, one task's latest report apart
// (which brings it to the top of its group), numbered by the state model as
// it numbers a list it decoded; the frames hand them out in turn.
void runChanges(benchmark::State& state, int count) {
  using list = std::vector<kuvo::zibapi::Task>;
  columnFrames f(count, false);
  list changed = *f.snap->Tasks;
  kuvo::zibapi::Task& reported = changed[static_cast<size_t>(count / 2)];
  reported.ReportedAt = kNowMs;
  reported.LatestReport = "Step two is done";
  std::shared_ptr<const kuvo::appstate::TaskRevisionList> first =
      kuvo::appstate::RevisionsOf(std::make_shared<const list>(*f.snap->Tasks), nullptr);
  std::shared_ptr<const kuvo::appstate::TaskRevisionList> versions[] = {
      first, kuvo::appstate::RevisionsOf(std::make_shared<const list>(changed), first.get())};
  size_t next = 0;
  auto frame = [&] {
    const auto& version = versions[next++ % 2];
    f.snap->Tasks = version->of;
    f.snap->TaskRevisions = version;
    f.frame();
  };
  const kuvo::mac::taskSplit& split = f.s.app->lastSplit;
  bench::countPerFrame(state, frame,
                       {{"whole sorts/frame", &split.whole},
                        {"placed/frame", &split.placed},
                        {"records read/frame", &split.read}});
}

void BM_SameList(benchmark::State& state) { runFrames(state, 5000, false); }
void BM_NewList(benchmark::State& state) { runFrames(state, 5000, true); }
void BM_Demo(benchmark::State& state) { runFrames(state, kDemoTasks, false); }
void BM_Long(benchmark::State& state) { runFrames(state, 10'000, false); }
void BM_ChangedDemo(benchmark::State& state) { runChanges(state, kDemoTasks); }
void BM_Changed10000(benchmark::State& state) { runChanges(state, 10'000); }
void BM_NeedsDemo(benchmark::State& state) { runNeeds(state, 3); }
void BM_NeedsLong(benchmark::State& state) { runNeeds(state, 2000); }
void BM_NeedsScreen(benchmark::State& state) { runNeeds(state, 20); }

BENCHMARK(BM_SameList)->Name("NavColumnSameList5000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewList)->Name("NavColumnNewList5000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Demo)->Name("NavColumnDemo13")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Long)->Name("NavColumn10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NeedsDemo)->Name("NavColumnNeedsOpen3")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NeedsScreen)->Name("NavColumnNeedsOpenScreen20")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NeedsLong)->Name("NavColumnNeedsOpen2000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangedDemo)->Name("NavColumnChanged13")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Changed10000)->Name("NavColumnChanged10000")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("new list / same list", "NavColumnNewList5000", "NavColumnSameList5000");
  reporter.AddRatio("10,000 tasks / the demo's 13", "NavColumn10000", "NavColumnDemo13");
  reporter.AddRatio("needs-you unfolded: 2,000 asking / the demo's 3", "NavColumnNeedsOpen2000",
                    "NavColumnNeedsOpen3");
  reporter.AddRatio("needs-you unfolded: 2,000 asking / a screenful of 20",
                    "NavColumnNeedsOpen2000", "NavColumnNeedsOpenScreen20");
  reporter.AddRatio("one task changed in each new list: 10,000 tasks / the demo's 13",
                    "NavColumnChanged10000", "NavColumnChanged13");
  return bench::RunBenchmarks(argc, argv, reporter);
}
