// One frame of the To-do page, the heaviest of the Review section's lists
// (grouped by origin, each row with its relative time), with the demo's one
// to-do, with a screenful of 30 and with 2,000, in the same run; then the
// Research page, whose filter runs over every report, at 1, 30 and 2,000.
// The snapshot hands out the same list every frame, as between polls.
// Text runs on the deterministic test engine.
//
//   build/bench/review/review_lists_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/shell/app.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/screen_frames.h"
#include "orvo/ui/api_gen.h"

namespace {

namespace ui = orvo::ui;

constexpr int64_t kNowMs = 1'800'000'000'000;
constexpr int64_t kHourMs = 3'600'000;

// To-dos from a dozen origins, a fifth of them closed, some with a detail.
std::vector<kuvo::zibapi::Todo> manyTodos(int count) {
  const char* origins[] = {
      "deploy check",  "review of the week", "ops rota",      "Billing audit", "",
      "3rd party",     "release notes",      "support inbox", "security scan", "data export",
      "design review", "Ops night"};
  std::vector<kuvo::zibapi::Todo> todos;
  for (int i = 0; i < count; i++) {
    kuvo::zibapi::Todo t;
    t.ID = i + 1;
    t.Title = "Follow up on item " + std::to_string(i);
    if (i % 3 == 0) t.Detail = "What was asked\nand the rest of it";
    t.Origin = origins[i % 12];
    t.CreatedAt = kNowMs - static_cast<int64_t>(i) * kHourMs;
    if (i % 5 == 4) t.ClosedAt = t.CreatedAt + kHourMs;
    todos.push_back(std::move(t));
  }
  return todos;
}

std::vector<kuvo::zibapi::ResearchReport> manyReports(int count) {
  std::vector<kuvo::zibapi::ResearchReport> reports;
  for (int i = 0; i < count; i++) {
    reports.push_back({.Slug = "report-" + std::to_string(i),
                       .Title = "What we learnt about topic " + std::to_string(i),
                       .Question = "How does topic " + std::to_string(i) + " compare?",
                       .Status = i % 2 == 0 ? "published" : "draft",
                       .Created = "2026-01-02",
                       .Published = "2026-01-03"});
  }
  return reports;
}

struct pageFrames {
  pageFrames(const char* page, int count)
      : s(kNowMs, [this](const ui::Context& ctx) {
          ui::Column(ctx).Fill().Children([&] { s.app->reviewPane(ctx, snap); });
        }) {
    snap.Review.Ready = true;
    snap.Review.Todos = std::make_shared<const std::vector<kuvo::zibapi::Todo>>(manyTodos(count));
    snap.Review.ResearchReady = true;
    snap.Review.Research =
        std::make_shared<const std::vector<kuvo::zibapi::ResearchReport>>(manyReports(count));
    s.app->sel = page;
  }
  kuvo::appstate::Snapshot snap;
  bench::screenFrames s;
};

void runFrames(benchmark::State& state, const char* page, int count) {
  pageFrames f(page, count);
  f.s.frame();
  f.s.frame();
  for (auto _ : state) f.s.frame();
  state.counters["entries"] = count;
}

void BM_TodosDemo(benchmark::State& state) { runFrames(state, "review:todos", 1); }
void BM_TodosScreen(benchmark::State& state) { runFrames(state, "review:todos", 30); }
void BM_Todos2000(benchmark::State& state) { runFrames(state, "review:todos", 2000); }
void BM_ResearchDemo(benchmark::State& state) { runFrames(state, "review:research", 1); }
void BM_ResearchScreen(benchmark::State& state) { runFrames(state, "review:research", 30); }
void BM_Research2000(benchmark::State& state) { runFrames(state, "review:research", 2000); }

BENCHMARK(BM_TodosDemo)->Name("TodosDemo1")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TodosScreen)->Name("TodosScreen30")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Todos2000)->Name("Todos2000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResearchDemo)->Name("ResearchDemo1")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResearchScreen)->Name("ResearchScreen30")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Research2000)->Name("Research2000")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("2,000 to-dos / the demo's 1", "Todos2000", "TodosDemo1");
  reporter.AddRatio("2,000 to-dos / a screenful of 30", "Todos2000", "TodosScreen30");
  reporter.AddRatio("2,000 reports / the demo's 1", "Research2000", "ResearchDemo1");
  reporter.AddRatio("2,000 reports / a screenful of 30", "Research2000", "ResearchScreen30");
  return bench::RunBenchmarks(argc, argv, reporter);
}
