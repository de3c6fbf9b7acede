// Decoding a 16 MiB task list (the largest reply the engine client reads)
// into records, against nlohmann's plain parse of the same bytes into a tree,
// which is the floor of any reader built on a JSON tree. The binder walks the
// text instead, after checking it as a whole. At the end the run prints the
// decode time as a multiple of the plain parse.

#include <benchmark/benchmark.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "apps/mac/internal/zibapi/record_codec.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "bench/support/ratio_reporter.h"

namespace {

using kuvo::zibapi::Task;
using kuvo::zibapi::TaskList;

constexpr size_t kListBytes = 16 << 20;

// A task as the engine writes a busy one: most members present, a plan, usage
// with parts, a pick, some non-ASCII and escaped text.
Task sampleTask(int64_t id) {
  Task task;
  task.ID = id;
  task.Title = "Fix the flaky build of module " + std::to_string(id) + " and add tests";
  task.Status = id % 3 == 0 ? "idle" : "running";
  task.DisplayState = id % 5 == 0 ? "waiting" : "working";
  task.CreatedAt = 1718000000000 + id * 1000;
  task.Dir = "/Users/me/src/project-" + std::to_string(id % 17);
  task.Kind = "code";
  task.LatestReport =
      "Step 3 done: the parser now keeps \"raw\" members; tests pass.\nNext: 文档 and the "
      "benchmark <b>&</b>.";
  task.ReportedAt = task.CreatedAt + 5000;
  task.Unseen = id % 2 == 0;
  task.Seat = "claude-" + std::to_string(id % 4);
  task.Model = "opus";
  task.Effort = "high";
  task.Step = kuvo::zibapi::TaskStep{"running the test suite", task.CreatedAt + 4000};
  task.TurnAt = task.CreatedAt + 3000;
  task.Actual = kuvo::zibapi::TaskActual{"sonnet", std::nullopt, std::nullopt};
  kuvo::zibapi::TeamPick pick;
  pick.Kind = "auto";
  pick.By = "rule";
  pick.Rule = 7;
  pick.Lanes = std::map<std::string, kuvo::zibapi::PickLane>{
      {"review", {std::nullopt, "none free", true}}, {"write", {"claude-1", "rule 7", false}}};
  task.Pick = pick;
  kuvo::zibapi::TaskUsage usage;
  usage.Input = 12345;
  usage.Output = 6789;
  usage.CacheRead = 890000;
  usage.CacheWrite = 12000;
  usage.Tokens = 921134;
  usage.ActiveMs = 45000;
  kuvo::zibapi::UsagePart part;
  part.Input = 100;
  part.Kind = "task";
  part.Seat = "claude-1";
  part.Model = "opus";
  part.Runs = 2;
  part.Tokens = 1000;
  part.ActiveMs = 100;
  part.CostUSD = 0.25;
  part.CostFrom = "list";
  usage.Parts = std::vector<kuvo::zibapi::UsagePart>{part, part};
  usage.CostUSD = 1.75;
  task.Usage = usage;
  task.Plan = kuvo::zibapi::TaskPlan{
      1, 3, {{"read the code", true}, {"write the fix", false}, {"run the tests", false}}};
  task.Then = {{id + 1, "Release notes"}};
  return task;
}

const std::string& taskListText() {
  static const std::string* text = [] {
    auto* out = new std::string(R"({"tasks":[)");
    for (int64_t id = 1; out->size() < kListBytes; ++id) {
      if (id > 1) out->push_back(',');
      out->append(*kuvo::zibapi::EncodeRecord(sampleTask(id)));
    }
    out->append("]}");
    return out;
  }();
  return *text;
}

void BM_PlainParse(benchmark::State& state) {
  const std::string& text = taskListText();
  for (auto _ : state) {
    nlohmann::json tree = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond);

void BM_PlainParseOrdered(benchmark::State& state) {
  const std::string& text = taskListText();
  for (auto _ : state) {
    nlohmann::ordered_json tree = nlohmann::ordered_json::parse(text);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainParseOrdered)->Unit(benchmark::kMillisecond);

void BM_DecodeTaskList(benchmark::State& state) {
  const std::string& text = taskListText();
  size_t tasks = 0;
  for (auto _ : state) {
    base::Result<TaskList> list = kuvo::zibapi::DecodeRecord<TaskList>(text);
    if (!list) {
      state.SkipWithError(list.error().Message().c_str());
      return;
    }
    tasks = list->Tasks->size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["tasks"] = static_cast<double>(tasks);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeTaskList)->Unit(benchmark::kMillisecond);

// The same decode with each result freed while the clock is stopped, so that
// against BM_DecodeTaskList it shows what freeing the records (many small
// texts, lists and map nodes) costs apart from reading them.
void BM_DecodeTaskListUnfreed(benchmark::State& state) {
  const std::string& text = taskListText();
  for (auto _ : state) {
    base::Result<TaskList> list = kuvo::zibapi::DecodeRecord<TaskList>(text);
    if (!list) {
      state.SkipWithError(list.error().Message().c_str());
      return;
    }
    benchmark::DoNotOptimize(list);
    state.PauseTiming();
    list = TaskList{};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeTaskListUnfreed)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("decode / BM_PlainParse", "BM_DecodeTaskList", "BM_PlainParse");
  reporter.AddRatio("decode / BM_PlainParseOrdered", "BM_DecodeTaskList", "BM_PlainParseOrdered");
  reporter.AddRatio("decode unfreed / decode", "BM_DecodeTaskListUnfreed", "BM_DecodeTaskList");
  return bench::RunBenchmarks(argc, argv, reporter);
}
