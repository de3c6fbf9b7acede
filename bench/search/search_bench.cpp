// The search modal's work per keystroke (results, folder chips and note for
// a three-term query) over a large history (10,000 tasks, 1,000 sessions,
// 100,000 main-chat events and an open task of 2,000 entries) next to the
// same at the demo's size (13 tasks, 4 sessions, 2 events, 10 entries), with
// the state model's index and, for comparison, by scanning every text as a
// snapshot without an index is searched; then the index's own work per
// arriving record: a chat event pushed, a chunk of a streamed answer, a page
// of older history put in front, and a refreshed task list in which one task
// changed. Beside them, a plain ICU lower-and-find scan of the large world's
// texts. A narrow query and broad ones (a word or a letter nearly every text
// holds) beside each other: the work follows the results shown, not the
// matches. Not a test.

#include <benchmark/benchmark.h>
#include <unicode/ucasemap.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "apps/mac/internal/appstate/chat_events.h"
#include "apps/mac/internal/appstate/search_index.h"
#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/search/find.h"
#include "apps/mac/shell/app.h"
#include "base/clock.h"
#include "bench/support/growth_exponent.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/screen_frames.h"

namespace {

struct worldSize {
  int tasks, sessions, events, entries;
};
constexpr worldSize kDemo{13, 4, 2, 10};
constexpr worldSize kLarge{10000, 1000, 100000, 2000};
const worldSize& sizeOf(int64_t arg) { return arg == 0 ? kDemo : kLarge; }

constexpr int64_t kNowMs = 1772867040000;
constexpr const char* kQuery = "deploy Login fix";
constexpr size_t kShownMost = 60;  // the modal's results at most

// Words that read like a conversation; one text in 50 (the first among
// them) holds all three terms.
std::string prose(int i, std::string_view what) {
  std::string text = std::string(what) + " " + std::to_string(i) +
                     ": Checked the build on the staging machine, the tests ran green and the "
                     "notes are in the usual place. Ünïcode façade naïve café.";
  if (i % 50 == 1) text += " Fix the login flow, then deploy.";
  return text;
}

kuvo::appstate::Snapshot snapshotOf(const worldSize& size) {
  kuvo::appstate::Snapshot snap;
  std::vector<kuvo::zibapi::Task> tasks;
  for (int i = 1; i <= size.tasks; ++i) {
    kuvo::zibapi::Task t;
    t.ID = i;
    t.Title = i % 50 == 1 ? "Fix login and deploy " + std::to_string(i)
                          : "Task number " + std::to_string(i) + " about the settings page";
    t.Dir = "/Users/demo/src/project" + std::to_string(i % 17);
    t.Status = i % 3 == 0 ? "closed" : "idle";
    t.CreatedAt = kNowMs - int64_t{i} * 60000;
    tasks.push_back(std::move(t));
  }
  snap.Tasks = std::make_shared<const std::vector<kuvo::zibapi::Task>>(std::move(tasks));
  std::vector<kuvo::zibapi::OwnerSession> sessions;
  for (int i = 0; i < size.sessions; ++i) {
    kuvo::zibapi::OwnerSession s;
    s.ID = "00000000" + std::to_string(10000000 + i);
    s.Agent = i % 2 ? "codex" : "claude";
    s.Repo = "/Users/demo/src/repo" + std::to_string(i % 13);
    s.Summary = prose(i, "Session");
    s.Since = kNowMs - int64_t{i} * 1000;
    sessions.push_back(std::move(s));
  }
  snap.OwnerSessions =
      std::make_shared<const std::vector<kuvo::zibapi::OwnerSession>>(std::move(sessions));
  std::vector<kuvo::zibapi::Event> events;
  for (int i = 1; i <= size.events; ++i) {
    kuvo::zibapi::Event e;
    e.ID = i;
    e.Kind = i % 2 ? "out" : "in";
    e.Text = prose(i, "Message");
    e.CreatedAt = kNowMs - int64_t{size.events - i} * 5000;
    events.push_back(std::move(e));
  }
  snap.Events = std::make_shared<const kuvo::appstate::EventList>(std::move(events));
  auto detail = std::make_shared<kuvo::zibapi::TaskDetail>();
  detail->Task = (*snap.Tasks)[0];
  detail->Timeline.emplace();
  for (int i = 0; i < size.entries; ++i) {
    detail->Timeline->push_back({.Kind = i % 2 ? "zib" : "owner",
                                 .At = kNowMs - int64_t{size.entries - i} * 3000,
                                 .Text = prose(i, "Entry")});
  }
  snap.Task = detail;
  snap.TaskID = 1;
  return snap;
}

// The index the state model would hold for the snapshot's lists.
std::shared_ptr<const kuvo::appstate::SearchIndex> indexOf(const kuvo::appstate::Snapshot& snap) {
  auto index = std::make_shared<kuvo::appstate::SearchIndex>();
  index->SetEvents(snap.Events);
  index->SetTasks(snap.Tasks);
  index->SetSessions(snap.OwnerSessions);
  index->SetTask(snap.Task);
  return index;
}

// The worlds, made once per size and kind; with oldestFirst the engine
// lists the tasks oldest first, which the results' newest-first title hits
// then sort.
const kuvo::appstate::Snapshot& worldOf(int64_t arg, bool indexed, bool oldestFirst = false) {
  static std::map<std::tuple<int64_t, bool, bool>, kuvo::appstate::Snapshot> worlds;
  auto [it, fresh] = worlds.try_emplace({arg, indexed, oldestFirst});
  if (fresh) {
    it->second = snapshotOf(sizeOf(arg));
    if (oldestFirst) {
      std::vector<kuvo::zibapi::Task> tasks(it->second.Tasks->rbegin(), it->second.Tasks->rend());
      it->second.Tasks = std::make_shared<const std::vector<kuvo::zibapi::Task>>(std::move(tasks));
    }
    if (indexed) it->second.Search = indexOf(it->second);
  }
  return it->second;
}

struct searchFrame {
  searchFrame() {
    clock.Advance(base::TimePoint(std::chrono::milliseconds(kNowMs)) - clock.Now());
    kuvo::appstate::Deps deps;
    // Never read: the state model is not started.
    deps.Store = std::make_shared<kuvo::credfile::Store>("/nonexistent/credentials.json");
    deps.Clock = &clock;
    kuvo::mac::appOptions options;
    options.clock = &clock;
    app = kuvo::mac::newAppWith(std::move(deps), std::move(options));
    app->sel = "task:1";
    app->findText = kQuery;
    app->findAsked = kQuery;
    app->findScope = "all";
    app->findMain = true;
  }
  base::FakeClock clock;
  std::unique_ptr<kuvo::mac::App> app;
};

// One keystroke's results: what the modal computes before it builds rows.
void keystroke(benchmark::State& state, bool indexed, const char* query = kQuery, bool main = true,
               bool oldestFirst = false) {
  const kuvo::appstate::Snapshot& snap = worldOf(state.range(0), indexed, oldestFirst);
  searchFrame f;
  f.app->findText = query;
  f.app->findAsked = query;
  f.app->findMain = main;
  size_t shown = 0;
  for (auto _ : state) {
    std::vector<kuvo::mac::findHit> hits = f.app->findResults(snap);
    benchmark::DoNotOptimize(f.app->findFolders(snap));
    benchmark::DoNotOptimize(f.app->findNote(hits.size(), snap));
    shown = hits.size();
  }
  state.counters["results"] = static_cast<double>(shown);
  // What find-in-page reads (every chat match), and what the keystroke
  // reads: the chat's newest as far as the modal shows (60), the rest
  // counted.
  const std::vector<std::string> terms = kuvo::mac::findTerms(query);
  state.counters["visited"] = static_cast<double>(f.app->findLocally(terms, snap).visited);
  state.counters["keyVisited"] =
      static_cast<double>(f.app->findLocally(terms, snap, kShownMost, !main).visited);
}
void BM_Keystroke(benchmark::State& state) { keystroke(state, true); }
void BM_KeystrokeScanning(benchmark::State& state) { keystroke(state, false); }
BENCHMARK(BM_Keystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeScanning)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The first key of a query, a word nearly every text holds: the work
// follows the matches, so this is the dearest keystroke there is; with the
// main chat's hits shown, and left out and counted as the modal opens.
void BM_KeystrokeEverywhere(benchmark::State& state) { keystroke(state, true, "the"); }
void BM_KeystrokeEverywhereNoChat(benchmark::State& state) {
  keystroke(state, true, "the", /*main=*/false);
}
// The very first key: one letter, in a word of nearly every text.
void BM_KeystrokeFirstKey(benchmark::State& state) { keystroke(state, true, "e"); }
// The same with the main chat left out, as the modal opens: its matches are
// only counted.
void BM_KeystrokeFirstKeyNoChat(benchmark::State& state) {
  keystroke(state, true, "e", /*main=*/false);
}
// The same over a task list the engine gives oldest first.
void BM_KeystrokeFirstKeyOldestFirst(benchmark::State& state) {
  keystroke(state, true, "e", /*main=*/true, /*oldestFirst=*/true);
}
BENCHMARK(BM_KeystrokeEverywhere)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeEverywhereNoChat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeFirstKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeFirstKeyNoChat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeFirstKeyOldestFirst)->Arg(1)->Unit(benchmark::kMillisecond);

// A chat event pushed by the engine: stored and indexed, as HandleEvent
// does.
void BM_IndexChatEvent(benchmark::State& state) {
  const kuvo::appstate::Snapshot& world = worldOf(state.range(0), false);
  kuvo::appstate::ChatEvents chat;
  chat.Replace(world.Events);
  kuvo::appstate::SearchIndex index;
  index.SetEvents(chat.List());
  int id = static_cast<int>(chat.List()->size());
  for (auto _ : state) {
    ++id;
    kuvo::zibapi::Event e{.ID = id, .Kind = "out", .Text = prose(id, "Pushed")};
    index.EventStored(chat.List(), chat.Merge(id, e));
  }
}
BENCHMARK(BM_IndexChatEvent)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One chunk of an answer streaming into the newest event.
void BM_IndexStreamChunk(benchmark::State& state) {
  const kuvo::appstate::Snapshot& world = worldOf(state.range(0), false);
  kuvo::appstate::ChatEvents chat;
  chat.Replace(world.Events);
  kuvo::appstate::SearchIndex index;
  index.SetEvents(chat.List());
  const int64_t id = static_cast<int64_t>(chat.List()->size()) + 1;
  kuvo::zibapi::Event answer{.ID = id, .Kind = "out"};
  int chunk = 0;
  for (auto _ : state) {
    // An answer of a few hundred words, then the next one.
    if (++chunk % 200 == 0) answer.Text.clear();
    answer.Text = answer.Text.str() + "step " + std::to_string(chunk) + " of the plan ";
    index.EventStored(chat.List(), chat.Merge(id, answer));
  }
}
BENCHMARK(BM_IndexStreamChunk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A page of 50 older events put in front of the history, as loading older
// history does: the list itself is made, and the one it replaces let go,
// outside the timing; 50 pages, so the history stays near its size.
void BM_IndexOlderPage(benchmark::State& state) {
  const kuvo::appstate::Snapshot& world = worldOf(state.range(0), false);
  kuvo::appstate::SearchIndex index;
  index.SetEvents(world.Events);
  auto list = world.Events;
  std::shared_ptr<const kuvo::appstate::EventList> before;
  int64_t oldest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    before = list;
    std::vector<kuvo::zibapi::Event> page;
    for (int i = 50; i > 0; --i) {
      const int64_t id = oldest - i;
      page.push_back({.ID = id,
                      .Kind = id % 2 ? "out" : "in",
                      .Text = prose(static_cast<int>(-id), "Older"),
                      .CreatedAt = kNowMs - int64_t{1000000000} + id * 5000});
    }
    oldest -= 50;
    list = std::make_shared<const kuvo::appstate::EventList>(list->Prepend(std::move(page)));
    state.ResumeTiming();
    index.EventsPrepended(list, 50);
  }
}
BENCHMARK(BM_IndexOlderPage)->Arg(0)->Arg(1)->Iterations(50)->Unit(benchmark::kMicrosecond);

// The task list refreshed with one task renamed: every task is compared,
// one is indexed again.
void BM_IndexTaskList(benchmark::State& state) {
  const kuvo::appstate::Snapshot& world = worldOf(state.range(0), false);
  kuvo::appstate::SearchIndex index;
  index.SetTasks(world.Tasks);
  std::vector<kuvo::zibapi::Task> tasks = *world.Tasks;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    tasks[static_cast<size_t>(round) % tasks.size()].Title = prose(round, "Renamed");
    auto list = std::make_shared<const std::vector<kuvo::zibapi::Task>>(tasks);
    state.ResumeTiming();
    index.SetTasks(std::move(list));
  }
  state.counters["tasks"] = static_cast<double>(tasks.size());
}
BENCHMARK(BM_IndexTaskList)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The open task closed (another page chosen) in the large world, its
// timeline of 2,000 or 20,000 entries let go: the index then holds the
// tasks, sessions and chat, and a task list stored after the timeline
// stands above its entries. The timeline is indexed outside the timing.
void BM_IndexTaskClosed(benchmark::State& state) {
  const kuvo::appstate::Snapshot& world = worldOf(1, false);
  auto detail = std::make_shared<kuvo::zibapi::TaskDetail>();
  detail->Task = (*world.Tasks)[0];
  detail->Timeline.emplace();
  for (int64_t i = 0; i < state.range(0); ++i) {
    detail->Timeline->push_back({.Kind = i % 2 ? "zib" : "owner",
                                 .At = kNowMs - i * 3000,
                                 .Text = prose(static_cast<int>(i), "Entry")});
  }
  kuvo::appstate::SearchIndex index;
  index.SetEvents(world.Events);
  index.SetSessions(world.OwnerSessions);
  std::vector<kuvo::zibapi::Task> tasks = *world.Tasks;
  for (auto _ : state) {
    state.PauseTiming();
    index.SetTask(detail);
    tasks[0].Title = prose(static_cast<int>(index.Documents()), "Renamed");
    index.SetTasks(std::make_shared<const std::vector<kuvo::zibapi::Task>>(tasks));
    state.ResumeTiming();
    index.SetTask(nullptr);
  }
  state.counters["entries"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_IndexTaskClosed)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The floor of a scan: the large world's texts, each lowered once with ICU
// and searched.
void BM_PlainScan(benchmark::State& state) {
  const kuvo::appstate::Snapshot& snap = worldOf(1, false);
  UErrorCode status = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", 0, &status);
  const std::vector<std::string> terms = {"deploy", "login", "fix"};
  std::vector<const std::string*> texts;
  for (const kuvo::zibapi::Task& t : *snap.Tasks) {
    texts.push_back(&t.Title.str());
    texts.push_back(&t.Dir.str());
  }
  for (const kuvo::zibapi::OwnerSession& s : *snap.OwnerSessions) {
    texts.push_back(&s.Repo);
    texts.push_back(&s.Summary);
  }
  for (const kuvo::zibapi::Event& e : *snap.Events) texts.push_back(&e.Text.str());
  for (const kuvo::zibapi::TaskTimelineEntry& e : *snap.Task->Timeline)
    texts.push_back(&e.Text.str());
  std::string lower;
  for (auto _ : state) {
    int found = 0;
    for (const std::string* text : texts) {
      lower.resize(text->size() * 2 + 8);
      UErrorCode err = U_ZERO_ERROR;
      const int32_t n =
          ucasemap_utf8ToLower(map, lower.data(), static_cast<int32_t>(lower.size()), text->data(),
                               static_cast<int32_t>(text->size()), &err);
      lower.resize(static_cast<size_t>(n));
      bool all = true;
      for (const std::string& term : terms) all = all && lower.find(term) != std::string::npos;
      found += all;
    }
    benchmark::DoNotOptimize(found);
  }
  ucasemap_close(map);
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);
// Frames of the open modal for the first key, "e", the preview showing the
// result with the most entries: at the large size the open task's 2,000,
// at the demo's its 10. Built in toolkit frames as the window builds it.
struct modalFrames {
  explicit modalFrames(int64_t arg)
      : snap(worldOf(arg, true)),
        s(kNowMs, [this](const orvo::ui::Context& ctx) { s.app->findModal(ctx, snap); }) {
    kuvo::mac::App& app = *s.app;
    app.sel = "task:1";
    app.findText = "e";
    app.findAsked = "e";
    app.findScope = "all";
    app.findOpen = true;
    const std::vector<kuvo::mac::findHit> hits = app.findResults(snap);
    for (size_t i = 0; i < hits.size(); ++i) {
      const size_t count = kuvo::mac::findEntryCount(hits[i]);
      if (count > entries) {
        entries = count;
        app.findPick = static_cast<int>(i);
      }
    }
  }
  const kuvo::appstate::Snapshot& snap;
  bench::screenFrames s;
  size_t entries = 0;
};

void BM_ModalPreview(benchmark::State& state) {
  modalFrames f(state.range(0));
  f.s.frame();
  f.s.frame();
  for (auto _ : state) f.s.frame();
  state.counters["entries"] = static_cast<double>(f.entries);
}
BENCHMARK(BM_ModalPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("keystroke, large / demo", "BM_Keystroke/1", "BM_Keystroke/0");
  reporter.AddRatio("keystroke of a word in every text, large / demo", "BM_KeystrokeEverywhere/1",
                    "BM_KeystrokeEverywhere/0");
  reporter.AddRatio("first key, large / demo", "BM_KeystrokeFirstKey/1", "BM_KeystrokeFirstKey/0");
  reporter.AddRatio("first key, large: tasks listed oldest first / newest first",
                    "BM_KeystrokeFirstKeyOldestFirst/1", "BM_KeystrokeFirstKey/1");
  reporter.AddRatio("modal frame with the preview open, large / demo", "BM_ModalPreview/1",
                    "BM_ModalPreview/0");
  reporter.AddRatio("keystroke, large: scanning / indexed", "BM_KeystrokeScanning/1",
                    "BM_Keystroke/1");
  reporter.AddRatio("keystroke, large indexed / plain ICU scan", "BM_Keystroke/1", "BM_PlainScan");
  reporter.AddRatio("chat event indexed, large / demo", "BM_IndexChatEvent/1",
                    "BM_IndexChatEvent/0");
  reporter.AddRatio("stream chunk indexed, large / demo", "BM_IndexStreamChunk/1",
                    "BM_IndexStreamChunk/0");
  reporter.AddRatio("open task closed, 20,000 entries / 2,000 (10 when linear)",
                    "BM_IndexTaskClosed/20000", "BM_IndexTaskClosed/2000");
  reporter.AddSummary([](const bench::RatioReporter::Times& times, std::ostream& out) {
    auto demo = times.find("BM_Keystroke/0");
    auto large = times.find("BM_Keystroke/1");
    if (demo == times.end() || large == times.end()) return;
    const double records = kLarge.tasks + kLarge.sessions + kLarge.events + kLarge.entries;
    const double few = kDemo.tasks + kDemo.sessions + kDemo.events + kDemo.entries;
    out << "keystroke growth exponent over the records: "
        << bench::GrowthExponent(demo->second, large->second, few, records) << "\n";
    auto list = times.find("BM_IndexTaskList/1");
    if (list != times.end()) {
      out << "task list refresh, per task: " << list->second / kLarge.tasks * 1e9 << " ns\n";
    }
  });
  return bench::RunBenchmarks(argc, argv, reporter);
}
