// One frame of the main chat (its bar, the virtualised list and the footer)
// over a history of 100,000 events, as a multiple of the same page with the
// demo's 2 events (fewer rows than the page holds) and with 200, a
// screenful. The state model hands out the same event list until
// something arrives, so a frame between arrivals should cost what the list
// shows, not what the history holds. The frames that follow the list's end
// or a streamed answer, or scroll the list as a wheel does, all of which move
// the rows in view, count the glyphs their texts' fills asked for rather than
// copied from the frame before. A report arriving after the user has
// scrolled back through the newest 20,000 rows moves every row measured by
// one, which should cost what the list shows too. With the demo's 13
// tasks, a new report takes its task's earlier report row away, so that
// few report rows stay in view and few move; a screenful whose reports name
// 10,000 tasks, as the long history's do, keeps a row for each and moves
// them all, which is the screen the long history shows. Text runs on the
// deterministic test engine.
//
//   build/bench/chat/chat_pane_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/shell/app.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/screen_frames.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/host/host.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/scroll/scrolling.h"

namespace {

namespace ui = orvo::ui;

constexpr int64_t kNowMs = 1'800'000'000'000;
constexpr int64_t kMinuteMs = 60'000;

// The user's messages and the assistant's answers in turn, a few a day over
// the months the history covers.
std::shared_ptr<const kuvo::appstate::EventList> history(int count) {
  std::vector<kuvo::zibapi::Event> events;
  events.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; i++) {
    kuvo::zibapi::Event e;
    e.ID = i + 1;
    e.CreatedAt = kNowMs - int64_t{count - i} * 7 * kMinuteMs;
    if (i % 2 == 0) {
      e.Kind = "in";
      e.Text = "Please look at item " + std::to_string(i);
    } else {
      e.Kind = "out";
      e.Type = "reply";
      e.Text = "Item " + std::to_string(i) + " is done; the **tests** pass.";
    }
    events.push_back(std::move(e));
  }
  return std::make_shared<const kuvo::appstate::EventList>(std::move(events));
}

struct chatFrames {
  explicit chatFrames(int count)
      : s(kNowMs, [this](const ui::Context& ctx) { s.app->chatPane(ctx, snap); }) {
    s.app->sel = "chat";
    snap.Events = history(count);
    snap.HistoryLoaded = true;
  }
  void frame() { s.frame(); }
  kuvo::appstate::Snapshot snap;
  bench::screenFrames s;
};

void runFrames(benchmark::State& state, int count) {
  chatFrames f(count);
  // The first frames measure the rows in view and settle at the end.
  for (int i = 0; i < 3; i++) f.frame();
  bench::countPerFrame(state, [&] { f.frame(); },
                       {{"rows made/frame", &f.s.app->chatMade.made},
                        {"states made/frame", &f.s.statesMade},
                        {"committed/frame", &f.s.committed}});
  state.counters["events"] = count;
}

// Frames while the last answer streams: each one follows a chunk that the
// state model put in place of the answer, so the event list is new each
// frame while every earlier event stays as it was.
void streamFrames(benchmark::State& state, int count) {
  chatFrames f(count);
  for (int i = 0; i < 3; i++) f.frame();
  const kuvo::appstate::EventList& first = *f.snap.Events;
  kuvo::zibapi::Event answer = first.back();
  const std::string start = answer.Text.str();
  int chunks = 0;
  bench::countPerFrame(state,
                       [&] {
                         // A long stream starts again now and then, so that the answer's own
                         // length stays that of a reply.
                         answer.Text =
                             ++chunks % 200 == 0 ? start : answer.Text.str() + " more words";
                         f.snap.Events = std::make_shared<const kuvo::appstate::EventList>(
                             f.snap.Events->Set(f.snap.Events->size() - 1, answer));
                         f.frame();
                       },
                       {{"glyphs filled/frame", &f.s.glyphsFilled}});
  state.counters["events"] = count;
}

// Frames that each follow a new message at the end of the history.
void arrivalFrames(benchmark::State& state, int count) {
  chatFrames f(count);
  for (int i = 0; i < 3; i++) f.frame();
  kuvo::zibapi::Event next = f.snap.Events->back();
  bench::countPerFrame(state,
                       [&] {
                         next.ID++;
                         next.CreatedAt += kMinuteMs;
                         f.snap.Events = std::make_shared<const kuvo::appstate::EventList>(
                             f.snap.Events->PushBack(next));
                         f.frame();
                       },
                       {{"glyphs filled/frame", &f.s.glyphsFilled}});
  state.counters["events"] = count;
}

// Every hundredth answer of the history made a report worded from its task's
// title; the demo's 13 tasks become 10,000 with the long history.
std::vector<kuvo::zibapi::Task> reportWorld(chatFrames& f, int taskCount) {
  std::vector<kuvo::zibapi::Event> events(f.snap.Events->begin(), f.snap.Events->end());
  for (size_t i = 1; i < events.size(); i += 100) {
    events[i].Tasks = {static_cast<int64_t>(i / 100 % static_cast<size_t>(taskCount)) + 1};
  }
  f.snap.Events = std::make_shared<const kuvo::appstate::EventList>(std::move(events));
  std::vector<kuvo::zibapi::Task> tasks;
  for (int i = 1; i <= taskCount; i++) {
    tasks.push_back({.ID = i, .Title = "Refactor the parser, part " + std::to_string(i)});
  }
  f.snap.Tasks = std::make_shared<const std::vector<kuvo::zibapi::Task>>(tasks);
  f.snap.TaskTitles = kuvo::appstate::TitlesOf(tasks, nullptr);
  return tasks;
}

void countMade(benchmark::State& state, const chatFrames& f, int64_t madeBefore, int64_t frames,
               int count, int taskCount) {
  state.counters["events"] = count;
  state.counters["tasks"] = taskCount;
  state.counters["rows made/frame"] =
      static_cast<double>(f.s.app->chatMade.made - madeBefore) / static_cast<double>(frames);
}

// Frames while a task's report streams in: the state model makes a new task
// list whenever a task changes. Versions of the list, with the map of
// titles the state model keeps while no title changes, are made before the
// loop, as the state model makes them off this thread.
void reportFrames(benchmark::State& state, int count, int taskCount) {
  chatFrames f(count);
  std::vector<kuvo::zibapi::Task> tasks = reportWorld(f, taskCount);
  constexpr int kVersions = 32;
  std::vector<kuvo::appstate::Snapshot> versions;
  for (int v = 0; v < kVersions; v++) {
    tasks[0].LatestReport = tasks[0].LatestReport.str() + " more words";
    kuvo::appstate::Snapshot next = f.snap;
    next.Tasks = std::make_shared<const std::vector<kuvo::zibapi::Task>>(tasks);
    next.TaskTitles = kuvo::appstate::TitlesOf(tasks, f.snap.TaskTitles);
    versions.push_back(std::move(next));
  }
  for (int i = 0; i < 3; i++) f.frame();
  const int64_t madeBefore = f.s.app->chatMade.made;
  int64_t frames = 0;
  for (auto _ : state) {
    const kuvo::appstate::Snapshot& next = versions[static_cast<size_t>(frames++ % kVersions)];
    f.snap.Tasks = next.Tasks;
    f.snap.TaskTitles = next.TaskTitles;
    f.frame();
  }
  countMade(state, f, madeBefore, frames, count, taskCount);
}

// Frames that each follow a task's new report at the end of the history: it
// takes the task from the report before it, so every row is made again.
// With readBack, the newest rows of that many were measured before, as
// they are once the user has scrolled back through them: each report moves
// every measured row by one.
void reportArrivalFrames(benchmark::State& state, int count, int taskCount, int readBack = 0) {
  chatFrames f(count);
  reportWorld(f, taskCount);
  for (int i = 0; i < 3; i++) f.frame();
  ui::listHeights& heights = f.s.app->chatList.heights;
  for (int r = std::max(0, heights.n - readBack); r < heights.n; r++) {
    heights.set(r, static_cast<float>(heights.height(r)));
  }
  kuvo::zibapi::Event next = f.snap.Events->back();
  next.Kind = "out";
  int64_t frames = 0;
  bench::countPerFrame(state,
                       [&] {
                         next.ID++;
                         next.CreatedAt += kMinuteMs;
                         next.Tasks = {frames++ % taskCount + 1};
                         f.snap.Events = std::make_shared<const kuvo::appstate::EventList>(
                             f.snap.Events->PushBack(next));
                         f.frame();
                       },
                       {{"rows made/frame", &f.s.app->chatMade.made},
                        {"glyphs filled/frame", &f.s.glyphsFilled},
                        {"built/frame", &f.s.built},
                        {"committed/frame", &f.s.committed},
                        {"laid out/frame", &f.s.laidOut}});
  state.counters["events"] = count;
  state.counters["tasks"] = taskCount;
}

// Frames that each scroll the list by 40 points, as a wheel does, up from
// the end for 50 frames and down again for 50: every row in view moves, and
// one comes in at an edge now and then.
void scrollFrames(benchmark::State& state, int count) {
  chatFrames f(count);
  for (int i = 0; i < 3; i++) f.frame();
  ui::state* scroller = nullptr;
  for (int i = 0; i < f.s.rt->c.used; i++) {
    const ui::node* n = f.s.rt->c.at(i);
    if (n->extra().list != nullptr && n->extra().list->s == &f.s.app->chatList) scroller = n->st;
  }
  if (scroller == nullptr) {
    state.SkipWithError("the chat's list was not built");
    return;
  }
  int64_t frames = 0;
  bench::countPerFrame(state,
                       [&] {
                         ui::scrollBy(*f.s.rt, *scroller, 0, frames++ / 50 % 2 == 0 ? -40 : 40);
                         f.frame();
                       },
                       {{"glyphs filled/frame", &f.s.glyphsFilled}});
  state.counters["events"] = count;
}

// Frames that each follow a new message at the end of the history and the
// withdrawal of the message before it.
void withdrawalFrames(benchmark::State& state, int count) {
  chatFrames f(count);
  for (int i = 0; i < 3; i++) f.frame();
  kuvo::zibapi::Event next = f.snap.Events->back();
  int64_t shown = next.ID;  // the last message shown
  int64_t id = next.ID;
  const int64_t madeBefore = f.s.app->chatMade.made;
  int64_t frames = 0;
  for (auto _ : state) {
    next.ID = ++id;
    next.CreatedAt += kMinuteMs;
    const kuvo::zibapi::Event withdrawal{.ID = ++id, .Kind = "withdrawn", .EventID = shown};
    shown = next.ID;
    f.snap.Events = std::make_shared<const kuvo::appstate::EventList>(
        f.snap.Events->PushBack(next).PushBack(withdrawal));
    f.frame();
    frames++;
  }
  countMade(state, f, madeBefore, frames, count, 0);
}

void BM_ChatDemo(benchmark::State& state) { runFrames(state, 2); }
void BM_ChatArrivalDemo(benchmark::State& state) { arrivalFrames(state, 2); }
void BM_ChatArrival100000(benchmark::State& state) { arrivalFrames(state, 100'000); }
void BM_ChatArrivalScreen(benchmark::State& state) { arrivalFrames(state, 200); }
void BM_ChatStreamDemo(benchmark::State& state) { streamFrames(state, 2); }
void BM_ChatStream100000(benchmark::State& state) { streamFrames(state, 100'000); }
void BM_ChatStreamScreen(benchmark::State& state) { streamFrames(state, 200); }
void BM_ChatReportDemo(benchmark::State& state) { reportFrames(state, 2, 13); }
void BM_ChatReport100000(benchmark::State& state) { reportFrames(state, 100'000, 10'000); }
void BM_ChatReportScreen(benchmark::State& state) { reportFrames(state, 200, 13); }
void BM_ChatReportArrivalDemo(benchmark::State& state) { reportArrivalFrames(state, 2, 13); }
void BM_ChatReportArrival100000(benchmark::State& state) {
  reportArrivalFrames(state, 100'000, 10'000);
}
void BM_ChatReportArrivalScreen(benchmark::State& state) { reportArrivalFrames(state, 200, 13); }
// A screenful whose new reports name as many tasks as the long history's:
// every report in view keeps its own row and chip, as there.
void BM_ChatReportArrivalScreenTasks(benchmark::State& state) {
  reportArrivalFrames(state, 200, 10'000);
}
void BM_ChatReportArrivalReadBack(benchmark::State& state) {
  reportArrivalFrames(state, 100'000, 10'000, 20'000);
}
void BM_ChatScroll100000(benchmark::State& state) { scrollFrames(state, 100'000); }
void BM_ChatScrollScreen(benchmark::State& state) { scrollFrames(state, 200); }
void BM_ChatWithdrawalDemo(benchmark::State& state) { withdrawalFrames(state, 2); }
void BM_ChatWithdrawal100000(benchmark::State& state) { withdrawalFrames(state, 100'000); }
void BM_ChatWithdrawalScreen(benchmark::State& state) { withdrawalFrames(state, 200); }
void BM_ChatScreen(benchmark::State& state) { runFrames(state, 200); }
void BM_Chat100000(benchmark::State& state) { runFrames(state, 100'000); }

BENCHMARK(BM_ChatDemo)->Name("ChatPaneDemo2")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatScreen)->Name("ChatPaneScreen200")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chat100000)->Name("ChatPane100000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatArrivalDemo)->Name("ChatPaneArrivalDemo2")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatArrival100000)->Name("ChatPaneArrival100000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatArrivalScreen)->Name("ChatPaneArrivalScreen200")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatStreamDemo)->Name("ChatPaneStreamDemo2")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatStream100000)->Name("ChatPaneStream100000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatStreamScreen)->Name("ChatPaneStreamScreen200")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatReportDemo)->Name("ChatPaneReportDemo2")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatReport100000)->Name("ChatPaneReport100000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatReportScreen)->Name("ChatPaneReportScreen200")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatReportArrivalDemo)
    ->Name("ChatPaneReportArrivalDemo2")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatReportArrival100000)
    ->Name("ChatPaneReportArrival100000")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatReportArrivalScreen)
    ->Name("ChatPaneReportArrivalScreen200")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatReportArrivalScreenTasks)
    ->Name("ChatPaneReportArrivalScreen200Tasks10000")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatReportArrivalReadBack)
    ->Name("ChatPaneReportArrivalReadBack20000")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatWithdrawalDemo)->Name("ChatPaneWithdrawalDemo2")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatWithdrawal100000)->Name("ChatPaneWithdrawal100000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatWithdrawalScreen)
    ->Name("ChatPaneWithdrawalScreen200")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatScroll100000)->Name("ChatPaneScroll100000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatScrollScreen)->Name("ChatPaneScrollScreen200")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("100,000 events / the demo's 2", "ChatPane100000", "ChatPaneDemo2");
  reporter.AddRatio("100,000 events / a screenful of 200", "ChatPane100000", "ChatPaneScreen200");
  reporter.AddRatio("100,000 events / the demo's 2, a new message each frame",
                    "ChatPaneArrival100000", "ChatPaneArrivalDemo2");
  reporter.AddRatio("100,000 events / a screenful of 200, a new message each frame",
                    "ChatPaneArrival100000", "ChatPaneArrivalScreen200");
  reporter.AddRatio("100,000 events / the demo's 2, while the last answer streams",
                    "ChatPaneStream100000", "ChatPaneStreamDemo2");
  reporter.AddRatio("100,000 events / a screenful of 200, while the last answer streams",
                    "ChatPaneStream100000", "ChatPaneStreamScreen200");
  reporter.AddRatio("100,000 events and 10,000 tasks / the demo's 2 and 13, while a report streams",
                    "ChatPaneReport100000", "ChatPaneReportDemo2");
  reporter.AddRatio(
      "100,000 events and 10,000 tasks / a screenful of 200 and 13, while a report streams",
      "ChatPaneReport100000", "ChatPaneReportScreen200");
  reporter.AddRatio(
      "100,000 events and 10,000 tasks / the demo's 2 and 13, a new report each frame",
      "ChatPaneReportArrival100000", "ChatPaneReportArrivalDemo2");
  reporter.AddRatio(
      "100,000 events and 10,000 tasks / a screenful of 200 and 13, a new report each frame",
      "ChatPaneReportArrival100000", "ChatPaneReportArrivalScreen200");
  reporter.AddRatio(
      "100,000 events / a screenful of 200, both with 10,000 tasks, a new report each frame",
      "ChatPaneReportArrival100000", "ChatPaneReportArrivalScreen200Tasks10000");
  reporter.AddRatio(
      "100,000 events, the newest 20,000 read back, and 10,000 tasks / a screenful of 200 and 13, "
      "a new report each frame",
      "ChatPaneReportArrivalReadBack20000", "ChatPaneReportArrivalScreen200");
  reporter.AddRatio(
      "100,000 events / the demo's 2, a new message and the last one withdrawn each frame",
      "ChatPaneWithdrawal100000", "ChatPaneWithdrawalDemo2");
  reporter.AddRatio(
      "100,000 events / a screenful of 200, a new message and the last one withdrawn each frame",
      "ChatPaneWithdrawal100000", "ChatPaneWithdrawalScreen200");
  reporter.AddRatio("100,000 events / a screenful of 200, scrolled 40 points each frame",
                    "ChatPaneScroll100000", "ChatPaneScrollScreen200");
  reporter.AddRatio("100,000 events, scrolled 40 points each frame / still", "ChatPaneScroll100000",
                    "ChatPane100000");
  return bench::RunBenchmarks(argc, argv, reporter);
}
