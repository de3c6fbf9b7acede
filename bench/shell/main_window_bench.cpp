// One frame of the whole main window, as a user sees it: the navigation
// column with its tasks and sessions, the page in the middle and the panes
// beside it, built by the window's own view from the state model's snapshot.
// The state model reads its world from the stand-in engine over loopback, as
// the application does: once the demo's world, once the same world with
// months of history in place of its tasks, chat and sessions (10,000 tasks,
// 100,000 chat events, 2,000 sessions, a task of 20,000 entries). Each
// screen of the large world is printed as a multiple of the same screen of
// the demo's, measured in the same run: the main chat (also with all its
// 100,000 events loaded, as after scrolling back to its start), the long
// task's page, the newest task's page, a session's page, and the chat with
// the needs-you group unfolded. Between arrivals the state hands out the
// same snapshot, so these are the frames a window runs when something else
// moves (a hover, a blink, a stream on another screen). Then the frames
// while an answer streams into the chat or a report into the long task: once
// with each chunk sent as soon as the state has read the one before, and
// once at the engine's own rate, where the window rests between chunks as it
// does in the application, in both worlds alike. Sent back to back, the
// large world's report chunks (the engine writes, sends and the state reads
// megabytes for each) leave the frame's caches cold where the demo's leave
// them warm; the report streams once more with the caches emptied before
// every frame in both worlds, which tells what the frame itself does more. Each case counts the
// background work its frames started, which a still frame should not, and
// the text layouts they made. Text runs on the deterministic test engine. As
// in the application, the window's thread does nothing but its frames: the
// engine's edits and the stream's frames and events come from a thread of
// their own, as the event stream's are. The large world takes about a minute
// to load, once per run: the cases share the worlds, and on a shared machine
// they are best run in turns, each a median of several:
//
//   taskset -c 6,7 build/bench/shell/main_window_bench --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/onboarding/agreement.h"
#include "apps/mac/shell/app.h"
#include "base/files.h"
#include "base/queue.h"
#include "bench/support/cold_caches.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/screen_frames.h"
#include "standin/zib/engine.h"
#include "standin/zib/scaled_world.h"
#include "standin/zib/state_edit.h"

namespace {

namespace ui = orvo::ui;
using kuvo::appstate::Connection;
using kuvo::appstate::StateTestAccess;
namespace zibapi = kuvo::zibapi;

// Ten minutes after the demo world's last records, where the large world's
// history ends too.
constexpr int64_t kNowMs = 1'765'700'600'000;

// The task whose timeline is longest: the demo's first, the large world's
// oldest, which has run all along.
constexpr int64_t kLongTask = 1;

// The large world's chat with all of its history loaded, as after the user
// scrolled back to its start.
enum class world { kDemo, kLarge, kLargeAllLoaded };

// The window over one world: the engine started and loaded, the state model
// paired with it and holding what the application reads on going online.
struct windowFrames {
  explicit windowFrames(world w)
      : s(kNowMs, [this](const ui::Context& ctx) { s.app->mainView(ctx); }) {
    base::Result<std::string> demo = base::ReadFileCapped(KUVO_DEMO_WORLD, 1 << 20);
    if (!demo || !standin.engine->Data().Load(*demo)) {
      failed = "cannot load the demo world";
      return;
    }
    if (w != world::kDemo) {
      const standin::zib::ScaleOptions scale{.tasks = 10'000,
                                             .chatEvents = 100'000,
                                             .sessions = 2'000,
                                             .longTimeline = 20'000,
                                             .now = kNowMs};
      if (!standin::zib::LoadScaledWorld(standin.engine->Data(), scale)) {
        failed = "cannot make the large world";
        return;
      }
    }
    // Agreed in memory, as by a user who has used the application before.
    s.app->agreement = std::make_shared<kuvo::mac::agreementGate>("");
    (void)s.app->agreement->agree(s.clock.Now());
    // The application's background work waits for the benchmark, which runs
    // it between frames; a still frame should start none.
    s.app->dispatch = [this](std::function<void()> fn) { held.push_back(std::move(fn)); };
    kuvo::appstate::State& state = *s.app->state;
    StateTestAccess::SetAPI(state, kuvo::appstate::StandinClient(standin.credentials));
    state.setConnection(Connection::Online, "");
    state.RefreshTasks(base::Background());
    state.LoadLatest(base::Background());
    state.RefreshSessions(base::Background());
    if (w == world::kLargeAllLoaded) {
      for (size_t held = 0; held != state.Snapshot().Events->size();) {
        held = state.Snapshot().Events->size();
        state.LoadOlder(base::Background());
      }
    }
  }
  // Shows a page of the window as the user's choice of it does, which
  // leaves the page before (the task open in the state, the terminal
  // followed), with the reads it makes, and lets its first frames settle.
  // The column opens at its top with the current row brought into view, as
  // on a start. Each case so builds the same screen whichever ran before it:
  // setting the selection alone left the last case's task open and the
  // column where that case had scrolled it, and a screen's rows differed by
  // a fifth from one repetition to the next.
  void show(const std::string& sel) {
    s.app->navList = ui::ListState();
    s.app->needsList = ui::ListState();
    s.app->navShown.clear();
    s.app->needsShown.clear();
    if (sel == "chat") {
      s.app->selectChat();
    } else {
      s.app->navChoose(sel, s.app->state->Snapshot());
    }
    if (s.app->sel != sel) {
      failed = "the window did not show " + sel;
      return;
    }
    for (int i = 0; i < 4; i++) {
      s.frame();
      runHeld();
      // The state's own reads run on its tasks, among them readers that
      // follow a terminal for as long as it shows: a moment for the reads.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    started = 0;
  }
  void runHeld() {
    while (!held.empty()) {
      std::vector<std::function<void()>> now = std::move(held);
      held.clear();
      for (std::function<void()>& fn : now) fn();
    }
  }
  void frame() {
    const uint64_t layouts = s.sys->LayoutsMade();
    s.frame();
    laidText += static_cast<int64_t>(s.sys->LayoutsMade() - layouts);
    started += static_cast<int64_t>(held.size());
    runHeld();
  }
  std::string newestTask() const {
    const kuvo::appstate::Snapshot snap = s.app->state->Snapshot();
    if (!snap.Tasks || snap.Tasks->empty()) return "new";
    return "task:" + std::to_string(snap.Tasks->back().ID);
  }
  // The session halfway down the engine's list: a page that finds its
  // record at the head of the list would hide what looking for it costs.
  std::string middleSession() const {
    const kuvo::appstate::Snapshot snap = s.app->state->Snapshot();
    if (!snap.OwnerSessions || snap.OwnerSessions->empty()) return "new";
    return "session:" + (*snap.OwnerSessions)[snap.OwnerSessions->size() / 2].ID;
  }

  kuvo::locales::ScopedLocale english{"en"};
  kuvo::appstate::PairedStandin standin = kuvo::appstate::StartPairedStandin();
  bench::screenFrames s;
  std::vector<std::function<void()>> held;
  // The chat answer and the task report the streams grow: the same ones in
  // every repetition, so that a world's screens stay as they were.
  int64_t answer = 0;
  int64_t entry = 0;
  int64_t started = 0;
  int64_t laidText = 0;  // text layouts the frames made
  std::string failed;
};

// kNewestTask: the page of the task the engine lists last, the newest, as
// a user mostly has open; kTask is the long task, which it lists first.
enum class screen { kChat, kTask, kNewestTask, kSession, kNeeds };

// What moves between the frames of a stream: each frame follows one chunk.
// The link's work for it (the engine's edit, the read it makes the state do,
// the state taking it in) is left out of the time.
enum class stream { kNone, kChatAnswer, kTaskReport };

// Each world is loaded once and kept for every repetition, so that the cases
// can take turns (--benchmark_enable_random_interleaving): the machine's pace
// drifting over a run then falls on both worlds alike, where a case run
// whole drifted away from its pair by a third. A stream leaves its answer or
// report in its world, so each kind of case has worlds of its own. Never
// freed: the engine's and the state's threads end with the process.
windowFrames& worldOf(world w, stream moving) {
  static auto* worlds = new std::map<std::pair<world, stream>, std::unique_ptr<windowFrames>>();
  std::unique_ptr<windowFrames>& f = (*worlds)[{w, moving}];
  if (f == nullptr) f = std::make_unique<windowFrames>(w);
  return *f;
}

// The link to the engine, as the application's event stream is: a thread
// of its own that runs one piece of work at a time while the window's
// thread waits.
class linkThread {
 public:
  linkThread()
      : thread_([this] {
          while (std::optional<std::function<void()>> work = work_.Pop()) {
            (*work)();
            done_.Put();
          }
        }) {}
  ~linkThread() {
    work_.Close();
    thread_.join();
  }
  linkThread(const linkThread&) = delete;
  linkThread& operator=(const linkThread&) = delete;

  // Runs fn on the link and waits for it.
  void run(std::function<void()> fn) {
    work_.Push(std::move(fn));
    done_.Take();
  }

 private:
  base::Queue<std::function<void()>> work_;
  base::Slot<> done_;
  std::thread thread_;  // last: it starts on the queues above
};

// A timed frame, apart for a profiler to count it alone:
//   valgrind --tool=callgrind --toggle-collect='*timedFrame*' ...
[[gnu::noinline]] void timedFrame(windowFrames& f) { f.frame(); }

void runScreen(benchmark::State& state, world w, screen on) {
  windowFrames& f = worldOf(w, stream::kNone);
  if (!f.failed.empty()) {
    state.SkipWithError(f.failed.c_str());
    return;
  }
  f.s.app->needsOpen = on == screen::kNeeds;
  switch (on) {
    case screen::kChat:
      f.show("chat");
      break;
    case screen::kTask:
      f.show("task:" + std::to_string(kLongTask));
      break;
    case screen::kNewestTask:
      f.show(f.newestTask());
      break;
    case screen::kSession:
      f.show(f.middleSession());
      break;
    case screen::kNeeds:
      f.show("chat");
      break;
  }
  if (!f.failed.empty()) {
    state.SkipWithError(f.failed.c_str());
    return;
  }
  const kuvo::appstate::Snapshot snap = f.s.app->state->Snapshot();
  bench::countPerFrame(state, [&] { timedFrame(f); },
                       {{"work started/frame", &f.started},
                        {"text layouts/frame", &f.laidText},
                        {"committed/frame", &f.s.committed},
                        {"built/frame", &f.s.built},
                        {"states made/frame", &f.s.statesMade}});
  state.counters["tasks"] = snap.Tasks ? static_cast<double>(snap.Tasks->size()) : 0;
  state.counters["sessions"] =
      snap.OwnerSessions ? static_cast<double>(snap.OwnerSessions->size()) : 0;
  state.counters["chat events"] = snap.Events ? static_cast<double>(snap.Events->size()) : 0;
  if (on == screen::kTask) {
    state.counters["entries"] =
        snap.Task && snap.Task->Timeline ? static_cast<double>(snap.Task->Timeline->size()) : 0;
  }
}

// A stream's text starts again every kStreamCycle chunks, and a case runs
// whole cycles: every world's frames then follow the same texts, however
// fast each runs.
constexpr int kStreamCycle = 200;
constexpr int kStreamFrames = 2 * kStreamCycle;

// How chunks follow each other: as fast as the state takes them in, which
// keeps the window's thread warm between frames where the world is small;
// as fast, with the caches emptied before each frame in both worlds alike,
// as the large world's chunk (megabytes written by the engine, sent and read)
// leaves them; or at the stand-in engine's own rate (20 chunks a second
// unless asked otherwise), as the application sees a stream, where the
// window waits between frames in both worlds alike.
enum class pace { kBackToBack, kColdCaches, kEngineRate };

// Frames while an answer streams: into the main chat, an event of the
// engine's stream per chunk as the engine sends a growing reply; or into the
// long task's last report, the task's detail read again per chunk, as the
// "tasks" frame of a report's chunk makes the state read it. The text
// starts again every kStreamCycle chunks, so that it stays a screenful.
void runStream(benchmark::State& state, world w, stream what, pace paced = pace::kBackToBack) {
  windowFrames& f = worldOf(w, what);
  if (!f.failed.empty()) {
    state.SkipWithError(f.failed.c_str());
    return;
  }
  kuvo::appstate::State& model = *f.s.app->state;
  const zibapi::EventHandlers handlers = StateTestAccess::StreamHandlers(model, base::Background());
  f.show(what == stream::kChatAnswer ? "chat" : "task:" + std::to_string(kLongTask));
  if (!f.failed.empty()) {
    state.SkipWithError(f.failed.c_str());
    return;
  }
  const std::string start = "The answer begins here.";
  std::string written = start;
  int chunks = 0;
  bool lost = false;  // a chunk the state never read
  int64_t& answer = f.answer;
  int64_t& entry = f.entry;
  // What the link does for a chunk: the engine's edit and the stream's
  // frame or event, taken in by the state on the stream's thread.
  auto send = [&] {
    if (what == stream::kChatAnswer) {
      const kuvo::appstate::Snapshot snap = model.Snapshot();
      if (answer == 0) answer = snap.Events->back().ID + 1;
      zibapi::StreamEvent e{.ID = answer};
      e.Event.ID = answer;
      e.Event.Kind = "out";
      e.Event.Type = "reply";
      e.Event.CreatedAt = kNowMs;
      e.Event.Text = written;
      handlers.Event(e);
      return;
    }
    // As the stand-in's own streams do: the report grows in the timeline and
    // the agent's output in the task's record, and the engine pushes the
    // whole task list, from which the state sees the open task move and
    // reads it again.
    f.standin.engine->Data().Edit([&](standin::zib::StateEdit& edit) {
      base::Json& timeline = edit.Timeline(kLongTask);
      if (entry == 0) {
        for (const base::Json& e : timeline) entry = std::max(entry, e.value("id", int64_t{0}));
        timeline.push_back({{"kind", "report"}, {"id", ++entry}, {"at", kNowMs}});
      }
      timeline.back()["text"] = written;
      if (base::Json* task = edit.Task(kLongTask)) {
        base::Json& usage = (*task)["usage"];
        if (!usage.is_object()) usage = base::Json::object();
        usage["output"] = usage.value("output", int64_t{0}) + 3;
      }
    });
    handlers.Frame(zibapi::StreamFrame{
        .Name = "tasks", .Data = "{\"tasks\":" + f.standin.engine->Data().Read("tasks") + "}"});
  };
  linkThread link;
  const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1 / standin::zib::AnswerStreamRequest{}.perSecond));
  auto due = std::chrono::steady_clock::now();
  auto chunk = [&] {
    written = ++chunks % kStreamCycle == 0 ? start : written + " more words";
    if (paced == pace::kEngineRate) {
      // A chunk the state took longer than a period to read sends the next
      // at once, not a burst to catch up.
      std::this_thread::sleep_until(due);
      due = std::max(due + period, std::chrono::steady_clock::now());
    }
    link.run(send);
    if (what == stream::kChatAnswer) return;
    // The read runs on the state's own task; the frame waits for it, awake
    // in both worlds alike. A thread that slept while the long timeline was
    // read would draw its frame on a processor that had idled, and the demo's
    // reads, over before the first look, never sleep: the two frames would
    // differ by the processor's waking, not by their work. The pace of the
    // engine's own rate, where both sleep, is the case below.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < giveUp) {
      const kuvo::appstate::Snapshot snap = model.Snapshot();
      if (snap.Task && snap.Task->Timeline && !snap.Task->Timeline->empty() &&
          snap.Task->Timeline->back().Text.str() == written) {
        return;
      }
      // Looks spaced out, not to hold the state's lock from its reader.
      const auto next = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
      while (std::chrono::steady_clock::now() < next) {
      }
    }
    lost = true;
  };
  for (int i = 0; i < 3; i++) {
    chunk();
    f.frame();
  }
  f.started = 0;
  f.laidText = 0;
  const int64_t committedFrom = f.s.committed;
  const int64_t builtFrom = f.s.built;
  for (auto _ : state) {
    state.PauseTiming();
    chunk();
    if (paced == pace::kColdCaches) ::bench::EmptyCaches();
    state.ResumeTiming();
    timedFrame(f);
  }
  if (lost) state.SkipWithError("the state did not read a chunk of the report");
  const auto frames = static_cast<double>(state.iterations());
  state.counters["work started/frame"] = static_cast<double>(f.started) / frames;
  state.counters["committed/frame"] = static_cast<double>(f.s.committed - committedFrom) / frames;
  state.counters["built/frame"] = static_cast<double>(f.s.built - builtFrom) / frames;
  state.counters["text layouts/frame"] = static_cast<double>(f.laidText) / frames;
}

void BM_ChatDemo(benchmark::State& state) { runScreen(state, world::kDemo, screen::kChat); }
void BM_ChatLarge(benchmark::State& state) { runScreen(state, world::kLarge, screen::kChat); }
void BM_ChatAllLoaded(benchmark::State& state) {
  runScreen(state, world::kLargeAllLoaded, screen::kChat);
}
void BM_TaskDemo(benchmark::State& state) { runScreen(state, world::kDemo, screen::kTask); }
void BM_TaskLarge(benchmark::State& state) { runScreen(state, world::kLarge, screen::kTask); }
void BM_NewestTaskDemo(benchmark::State& state) {
  runScreen(state, world::kDemo, screen::kNewestTask);
}
void BM_NewestTaskLarge(benchmark::State& state) {
  runScreen(state, world::kLarge, screen::kNewestTask);
}
void BM_SessionDemo(benchmark::State& state) { runScreen(state, world::kDemo, screen::kSession); }
void BM_SessionLarge(benchmark::State& state) { runScreen(state, world::kLarge, screen::kSession); }
void BM_NeedsDemo(benchmark::State& state) { runScreen(state, world::kDemo, screen::kNeeds); }
void BM_NeedsLarge(benchmark::State& state) { runScreen(state, world::kLarge, screen::kNeeds); }

void BM_ChatStreamDemo(benchmark::State& state) {
  runStream(state, world::kDemo, stream::kChatAnswer);
}
void BM_ChatStreamLarge(benchmark::State& state) {
  runStream(state, world::kLarge, stream::kChatAnswer);
}
void BM_ChatStreamAllLoaded(benchmark::State& state) {
  runStream(state, world::kLargeAllLoaded, stream::kChatAnswer);
}
void BM_ReportStreamDemo(benchmark::State& state) {
  runStream(state, world::kDemo, stream::kTaskReport);
}
void BM_ReportStreamLarge(benchmark::State& state) {
  runStream(state, world::kLarge, stream::kTaskReport);
}
void BM_ReportStreamColdDemo(benchmark::State& state) {
  runStream(state, world::kDemo, stream::kTaskReport, pace::kColdCaches);
}
void BM_ReportStreamColdLarge(benchmark::State& state) {
  runStream(state, world::kLarge, stream::kTaskReport, pace::kColdCaches);
}
void BM_ChatStreamPacedDemo(benchmark::State& state) {
  runStream(state, world::kDemo, stream::kChatAnswer, pace::kEngineRate);
}
void BM_ChatStreamPacedLarge(benchmark::State& state) {
  runStream(state, world::kLarge, stream::kChatAnswer, pace::kEngineRate);
}
void BM_ReportStreamPacedDemo(benchmark::State& state) {
  runStream(state, world::kDemo, stream::kTaskReport, pace::kEngineRate);
}
void BM_ReportStreamPacedLarge(benchmark::State& state) {
  runStream(state, world::kLarge, stream::kTaskReport, pace::kEngineRate);
}

BENCHMARK(BM_ChatDemo)->Name("WindowChatDemo")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatLarge)->Name("WindowChatLarge")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatAllLoaded)->Name("WindowChatAllLoaded")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TaskDemo)->Name("WindowTaskDemo")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TaskLarge)->Name("WindowTaskLarge")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewestTaskDemo)->Name("WindowNewestTaskDemo")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewestTaskLarge)->Name("WindowNewestTaskLarge")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionDemo)->Name("WindowSessionDemo")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionLarge)->Name("WindowSessionLarge")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NeedsDemo)->Name("WindowNeedsOpenDemo")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NeedsLarge)->Name("WindowNeedsOpenLarge")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatStreamDemo)
    ->Name("WindowChatStreamDemo")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kStreamFrames);
BENCHMARK(BM_ChatStreamLarge)
    ->Name("WindowChatStreamLarge")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kStreamFrames);
BENCHMARK(BM_ChatStreamAllLoaded)
    ->Name("WindowChatStreamAllLoaded")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kStreamFrames);
BENCHMARK(BM_ReportStreamDemo)
    ->Name("WindowReportStreamDemo")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kStreamFrames);
BENCHMARK(BM_ReportStreamLarge)
    ->Name("WindowReportStreamLarge")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kStreamFrames);
BENCHMARK(BM_ReportStreamColdDemo)
    ->Name("WindowReportStreamColdDemo")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kStreamFrames);
BENCHMARK(BM_ReportStreamColdLarge)
    ->Name("WindowReportStreamColdLarge")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kStreamFrames);
// A cycle of the text at the engine's rate takes ten seconds.
BENCHMARK(BM_ChatStreamPacedDemo)
    ->Name("WindowChatStreamPacedDemo")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kStreamCycle);
BENCHMARK(BM_ChatStreamPacedLarge)
    ->Name("WindowChatStreamPacedLarge")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kStreamCycle);
BENCHMARK(BM_ReportStreamPacedDemo)
    ->Name("WindowReportStreamPacedDemo")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kStreamCycle);
BENCHMARK(BM_ReportStreamPacedLarge)
    ->Name("WindowReportStreamPacedLarge")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kStreamCycle);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("main chat, the large world / the demo's", "WindowChatLarge", "WindowChatDemo");
  reporter.AddRatio("main chat, all 100,000 events loaded / the demo's", "WindowChatAllLoaded",
                    "WindowChatDemo");
  reporter.AddRatio("task page of 20,000 entries / the demo's task", "WindowTaskLarge",
                    "WindowTaskDemo");
  reporter.AddRatio("the newest task's page, 10,000 tasks / the demo's 13", "WindowNewestTaskLarge",
                    "WindowNewestTaskDemo");
  reporter.AddRatio("a session's page, 2,000 sessions / the demo's 4", "WindowSessionLarge",
                    "WindowSessionDemo");
  reporter.AddRatio("needs-you unfolded, the large world / the demo's", "WindowNeedsOpenLarge",
                    "WindowNeedsOpenDemo");
  reporter.AddRatio("an answer streaming into the main chat, the large world / the demo's",
                    "WindowChatStreamLarge", "WindowChatStreamDemo");
  reporter.AddRatio(
      "an answer streaming into the main chat, all 100,000 events loaded / the demo's chat",
      "WindowChatStreamAllLoaded", "WindowChatStreamDemo");
  reporter.AddRatio("a report streaming on the task page, 20,000 entries / the demo's task",
                    "WindowReportStreamLarge", "WindowReportStreamDemo");
  reporter.AddRatio(
      "a report streaming on the task page, caches emptied before each frame, 20,000 entries / "
      "the demo's task",
      "WindowReportStreamColdLarge", "WindowReportStreamColdDemo");
  reporter.AddRatio(
      "an answer streaming into the main chat at the engine's rate, the large world / the demo's",
      "WindowChatStreamPacedLarge", "WindowChatStreamPacedDemo");
  reporter.AddRatio(
      "a report streaming on the task page at the engine's rate, 20,000 entries / the demo's task",
      "WindowReportStreamPacedLarge", "WindowReportStreamPacedDemo");
  return bench::RunBenchmarks(argc, argv, reporter);
}
