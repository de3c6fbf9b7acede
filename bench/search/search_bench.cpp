// Nothing in the search is indexed: every frame of the open modal lowers and
// scans every task title and folder, every session, the loaded main chat and
// the open task. That frame's cost (findResults, findFolders and findNote)
// is measured here next to the least any such search can do: lowering each
// of the same texts once with ICU and looking for the terms. The summary
// prints the frame's time as a multiple of the plain scan's.

#include <benchmark/benchmark.h>
#include <unicode/ucasemap.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/search/find.h"
#include "apps/mac/shell/app.h"
#include "base/clock.h"
#include "bench/support/ratio_reporter.h"

namespace {

constexpr int kTasks = 5000;
constexpr int kSessions = 1000;
constexpr int kEvents = 3000;
constexpr int kEntries = 2000;
constexpr int64_t kNowMs = 1772867040000;
constexpr const char* kQuery = "deploy Login fix";

// Words that read like a conversation; one text in 50 holds all three terms.
std::string prose(int i, std::string_view what) {
  std::string text = std::string(what) + " " + std::to_string(i) +
                     ": Checked the build on the staging machine, the tests ran green and the "
                     "notes are in the usual place. Ünïcode façade naïve café.";
  if (i % 50 == 0) text += " Fix the login flow, then deploy.";
  return text;
}

kuvo::appstate::Snapshot bigSnapshot() {
  kuvo::appstate::Snapshot snap;
  std::vector<kuvo::zibapi::Task> tasks;
  for (int i = 1; i <= kTasks; ++i) {
    kuvo::zibapi::Task t;
    t.ID = i;
    t.Title = i % 50 == 0 ? "Fix login and deploy " + std::to_string(i)
                          : "Task number " + std::to_string(i) + " about the settings page";
    t.Dir = "/Users/demo/src/project" + std::to_string(i % 17);
    t.Status = i % 3 == 0 ? "closed" : "idle";
    t.CreatedAt = kNowMs - int64_t{i} * 60000;
    tasks.push_back(std::move(t));
  }
  snap.Tasks = std::make_shared<const std::vector<kuvo::zibapi::Task>>(std::move(tasks));
  std::vector<kuvo::zibapi::OwnerSession> sessions;
  for (int i = 0; i < kSessions; ++i) {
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
  for (int i = 1; i <= kEvents; ++i) {
    kuvo::zibapi::Event e;
    e.ID = i;
    e.Kind = i % 2 ? "out" : "in";
    e.Text = prose(i, "Message");
    e.CreatedAt = kNowMs - int64_t{kEvents - i} * 5000;
    events.push_back(std::move(e));
  }
  snap.Events = std::make_shared<const kuvo::appstate::EventList>(std::move(events));
  auto detail = std::make_shared<kuvo::zibapi::TaskDetail>();
  detail->Task = (*snap.Tasks)[0];
  detail->Timeline.emplace();
  for (int i = 0; i < kEntries; ++i) {
    detail->Timeline->push_back({.Kind = i % 2 ? "zib" : "owner",
                                 .At = kNowMs - int64_t{kEntries - i} * 3000,
                                 .Text = prose(i, "Entry")});
  }
  snap.Task = detail;
  snap.TaskID = 1;
  return snap;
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
  kuvo::appstate::Snapshot snap = bigSnapshot();
};

void BM_SearchFrame(benchmark::State& state) {
  searchFrame f;
  size_t shown = 0;
  for (auto _ : state) {
    std::vector<kuvo::mac::findHit> hits = f.app->findResults(f.snap);
    benchmark::DoNotOptimize(f.app->findFolders(f.snap));
    benchmark::DoNotOptimize(f.app->findNote(hits.size(), f.snap));
    shown = hits.size();
  }
  state.counters["results"] = static_cast<double>(shown);
}
BENCHMARK(BM_SearchFrame)->Unit(benchmark::kMillisecond);

// The floor: the same texts, each lowered once with ICU and searched.
void BM_PlainScan(benchmark::State& state) {
  searchFrame f;
  UErrorCode status = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", 0, &status);
  const std::vector<std::string> terms = {"deploy", "login", "fix"};
  std::vector<const std::string*> texts;
  for (const kuvo::zibapi::Task& t : *f.snap.Tasks) {
    texts.push_back(&t.Title);
    texts.push_back(&t.Dir);
  }
  for (const kuvo::zibapi::OwnerSession& s : *f.snap.OwnerSessions) {
    texts.push_back(&s.Repo);
    texts.push_back(&s.Summary);
  }
  for (const kuvo::zibapi::Event& e : *f.snap.Events) texts.push_back(&e.Text);
  for (const kuvo::zibapi::TaskTimelineEntry& e : *f.snap.Task->Timeline) texts.push_back(&e.Text);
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

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("search frame / plain ICU scan", "BM_SearchFrame", "BM_PlainScan");
  return bench::RunBenchmarks(argc, argv, reporter);
}
