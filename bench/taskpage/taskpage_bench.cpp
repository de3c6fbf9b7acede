// One frame of a task's page (header, list and footer) with a timeline of
// 10,000 entries, as a multiple of the same page with 100; and with 20,000
// entries as a multiple of the demo's task of 2, still and while its last
// report streams. The list builds only the rows in view and a revision
// reads only the entries it changed, so against 100 entries the ratios
// show what still grows with the timeline; against the demo's 2 they add
// the rows a full screen draws and lays out. Text runs on the
// deterministic test engine. Each row also counts the text layouts a frame
// made, the boxes it laid out rather than replayed, the list's rows it
// built and the elements its commit walked rather than skipped; with 100
// entries the entry that grows is the user's message, whose bubble is
// measured before it is laid out: three layouts a frame where a report's
// paragraph makes one.
//
// A screenful of 101 entries ends in a report as the 20,000 do and shows the
// same screen: streaming against still it gives what the growing row adds to
// a full screen. The streaming cases make, compare and free each new version
// of the detail between frames, which leaves the frame's caches cold in
// proportion to the timeline; the "apart" case does that work on a thread of
// its own, as the state model's reading task does, and costs the same, as
// the cache it sweeps is shared between the cores. The screenful "beside"
// case has its link read a second task of 20,000 entries as well, so that
// the page draws 101 entries out of caches as cold as the 20,000's: against
// the 20,000 it gives what the page itself still does per entry of the
// timeline, against the screenful what the link's reads cost the frame:
//
//   taskset -c 6,7 build/bench/taskpage/taskpage_bench --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/task_lineage.h"
#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/shell/app.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/screen_frames.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/host/host.h"

namespace {

namespace ui = orvo::ui;

constexpr int64_t kNowMs = 1'800'000'000'000;

// A conversation of the user's messages, the agent's reports and the
// engine's notes, in the engine's proportions.
std::shared_ptr<const kuvo::zibapi::TaskDetail> detailWith(int entries) {
  auto d = std::make_shared<kuvo::zibapi::TaskDetail>();
  d->Task.ID = 7;
  d->Task.Title = "A long task";
  d->Task.Status = "idle";
  d->Task.CreatedAt = kNowMs - 86'400'000;
  std::vector<kuvo::zibapi::TaskTimelineEntry> t;
  for (int i = 0; i < entries; i++) {
    kuvo::zibapi::TaskTimelineEntry e;
    e.ID = i + 1;
    e.At = kNowMs - int64_t{entries - i} * 60'000;
    switch (i % 3) {
      case 0:
        e.Kind = "owner";
        e.Status = "answered";
        e.Text = "Please look at step " + std::to_string(i);
        break;
      case 1:
        e.Kind = "report";
        e.Ref = "r" + std::to_string(i);
        e.Text = "Step " + std::to_string(i) + " is done; the tests pass.";
        break;
      default:
        e.Kind = "zib";
        e.Note = "allow";
        e.Text = "reviewer";
        break;
    }
    t.push_back(std::move(e));
  }
  d->Timeline = std::move(t);
  return d;
}

struct pageFrames {
  explicit pageFrames(int entries)
      : s(kNowMs, [this](const ui::Context& ctx) { s.app->taskDetail(ctx, snap); }) {
    s.app->sel = "task:7";
    snap.Task = detailWith(entries);
    snap.TaskID = 7;
  }
  // A frame, and the text layouts it made, the boxes it laid out rather
  // than replayed, the rows it built and the elements it committed afresh:
  // what a frame redoes beside its time.
  void frame() {
    const uint64_t layouts = s.sys->LayoutsMade(), boxes = s.rt->computed;
    s.frame();
    laidText += s.sys->LayoutsMade() - layouts;
    computed += s.rt->computed - boxes;
    rows += s.app->taskList.frame.rows.size();
    walked += s.rt->commitWalked;
  }
  void restart() {
    laidText = computed = rows = walked = 0;
    statesFrom = s.statesMade;
  }
  void report(benchmark::State& state) const {
    const auto frames = static_cast<double>(state.iterations());
    state.counters["text_layouts_per_frame"] = static_cast<double>(laidText) / frames;
    state.counters["boxes_laid_out_per_frame"] = static_cast<double>(computed) / frames;
    state.counters["rows_built_per_frame"] = static_cast<double>(rows) / frames;
    state.counters["committed_per_frame"] = static_cast<double>(walked) / frames;
    state.counters["states_made_per_frame"] =
        static_cast<double>(s.statesMade - statesFrom) / frames;
  }
  kuvo::appstate::Snapshot snap;
  bench::screenFrames s;
  uint64_t laidText = 0;
  uint64_t computed = 0;
  uint64_t rows = 0;
  uint64_t walked = 0;
  int64_t statesFrom = 0;
};

void runFrames(benchmark::State& state, int entries) {
  pageFrames f(entries);
  // The first frames measure the rows in view and settle at the end.
  for (int i = 0; i < 3; i++) f.frame();
  f.restart();
  for (auto _ : state) f.frame();
  f.report(state);
}

// Frames while the task's last report streams: each follows a new version
// of the detail (as each fetched revision is), its last entry grown, with
// what the state tells of the entries it keeps. Making the new version,
// comparing it with the last and freeing the one before are the engine
// link's work and are left out of the time; apart, they run on a thread of
// their own while the frame's thread waits.
enum class linkWork { kOnFrameThread, kApart };

// The link's work besides the page's task: a new version of another task's
// detail, compared with the last one, which it then frees.
struct otherReads {
  explicit otherReads(int entries) {
    if (entries > 0) last = detailWith(entries);
  }
  void read() {
    if (last == nullptr) return;
    auto next = std::make_shared<const kuvo::zibapi::TaskDetail>(*last);
    kept = kuvo::appstate::TaskLineage::After(last, kept.get(), *next);
    last = std::move(next);
  }
  std::shared_ptr<const kuvo::zibapi::TaskDetail> last;
  std::shared_ptr<const kuvo::appstate::TaskLineage> kept;
};

void streamFrames(benchmark::State& state, int entries, linkWork where, int besides = 0) {
  pageFrames f(entries);
  otherReads other(besides);
  for (int i = 0; i < 3; i++) f.frame();
  kuvo::zibapi::TaskDetail next = *f.snap.Task;
  std::vector<kuvo::zibapi::TaskTimelineEntry>& timeline = next.Timeline.value();
  const std::string start = timeline.back().Text.str();
  int chunks = 0;
  // The state holds the read before the newest until the next one
  // replaces it: the page only lets go of it.
  std::shared_ptr<const kuvo::zibapi::TaskDetail> was;
  auto read = [&] {
    kuvo::zibapi::TaskTimelineEntry& last = timeline.back();
    last.Text = ++chunks % 200 == 0 ? start : last.Text.str() + " more words";
    was = f.snap.Task;
    auto read = std::make_shared<const kuvo::zibapi::TaskDetail>(next);
    f.snap.TaskKept = kuvo::appstate::TaskLineage::After(f.snap.Task, f.snap.TaskKept.get(), *read);
    f.snap.Task = std::move(read);
    other.read();
  };
  f.restart();
  for (auto _ : state) {
    state.PauseTiming();
    if (where == linkWork::kApart) {
      std::async(std::launch::async, read).get();
    } else {
      read();
    }
    state.ResumeTiming();
    f.frame();
  }
  f.report(state);
}

void BM_Page100(benchmark::State& state) { runFrames(state, 100); }
void BM_StreamDemo(benchmark::State& state) { streamFrames(state, 2, linkWork::kOnFrameThread); }
void BM_Stream100(benchmark::State& state) { streamFrames(state, 100, linkWork::kOnFrameThread); }
void BM_Stream20000(benchmark::State& state) {
  streamFrames(state, 20'000, linkWork::kOnFrameThread);
}
void BM_Stream20000Apart(benchmark::State& state) { streamFrames(state, 20'000, linkWork::kApart); }
// A screenful that ends in a report, as the 20,000 entries do.
constexpr int kScreenful = 101;
void BM_PageScreen(benchmark::State& state) { runFrames(state, kScreenful); }
void BM_StreamScreen(benchmark::State& state) {
  streamFrames(state, kScreenful, linkWork::kOnFrameThread);
}
void BM_StreamScreenBeside20000(benchmark::State& state) {
  streamFrames(state, kScreenful, linkWork::kOnFrameThread, 20'000);
}
void BM_Page10000(benchmark::State& state) { runFrames(state, 10'000); }
void BM_PageDemo(benchmark::State& state) { runFrames(state, 2); }
void BM_Page20000(benchmark::State& state) { runFrames(state, 20'000); }

BENCHMARK(BM_Page100)->Name("TaskPage100")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Page10000)->Name("TaskPage10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageDemo)->Name("TaskPageDemo2")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Page20000)->Name("TaskPage20000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamDemo)->Name("TaskPageStreamDemo2")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Stream100)->Name("TaskPageStream100")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Stream20000)->Name("TaskPageStream20000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageScreen)->Name("TaskPageScreen")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamScreen)->Name("TaskPageStreamScreen")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Stream20000Apart)->Name("TaskPageStream20000Apart")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamScreenBeside20000)
    ->Name("TaskPageStreamScreenBeside20000")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("10,000 entries / 100 entries", "TaskPage10000", "TaskPage100");
  reporter.AddRatio("20,000 entries / the demo's 2", "TaskPage20000", "TaskPageDemo2");
  reporter.AddRatio("20,000 entries / a screenful of 100", "TaskPage20000", "TaskPage100");
  reporter.AddRatio("20,000 entries / the demo's 2, while the last report streams",
                    "TaskPageStream20000", "TaskPageStreamDemo2");
  reporter.AddRatio("20,000 entries / 100 entries, while the last report streams",
                    "TaskPageStream20000", "TaskPageStream100");
  reporter.AddRatio("a screenful while the last report streams / the same screen still",
                    "TaskPageStreamScreen", "TaskPageScreen");
  reporter.AddRatio("a screenful / the demo's 2, while the last report streams",
                    "TaskPageStreamScreen", "TaskPageStreamDemo2");
  reporter.AddRatio("20,000 entries while the last report streams / the same screen still",
                    "TaskPageStream20000", "TaskPage20000");
  reporter.AddRatio("20,000 entries streaming, the new versions made on the frame's thread / apart",
                    "TaskPageStream20000", "TaskPageStream20000Apart");
  reporter.AddRatio("20,000 entries streaming / a screenful streaming beside a read of 20,000",
                    "TaskPageStream20000", "TaskPageStreamScreenBeside20000");
  reporter.AddRatio("a screenful streaming beside a read of 20,000 / alone",
                    "TaskPageStreamScreenBeside20000", "TaskPageStreamScreen");
  return bench::RunBenchmarks(argc, argv, reporter);
}
