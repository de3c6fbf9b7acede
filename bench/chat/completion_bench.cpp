// One suggestion over a full history (32 sources of 2,000 messages) against a
// plain scan of the same messages for the prefix: what choosing the winner
// costs beyond finding the candidates. The ratio is printed at the end.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "apps/mac/chat/completion.h"
#include "bench/support/ratio_reporter.h"

namespace {

constexpr int64_t kNow = int64_t{1800000000000};

// Messages that share the first words, as a user's own messages do, so that
// many of them are candidates.
const kuvo::mac::completionHistory& fullHistory() {
  static const kuvo::mac::completionHistory* h = [] {
    auto* out = new kuvo::mac::completionHistory();
    for (int s = 0; s < 32; ++s) {
      std::vector<kuvo::mac::completionMessage> messages;
      for (int i = 0; i < 2000; ++i) {
        messages.push_back({"please run the tests of package " + std::to_string(i % 300) +
                                " and report " + std::to_string(s),
                            kNow - int64_t{i} * 60000});
      }
      out->replace("task:" + std::to_string(s), std::move(messages));
    }
    return out;
  }();
  return *h;
}

const std::string kPrefix = "please run the tests of package 1";

void BM_Suggest(benchmark::State& state) {
  const kuvo::mac::completionHistory& h = fullHistory();
  for (auto _ : state) {
    std::string s = h.suggest(kPrefix, kNow);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_Suggest)->Unit(benchmark::kMicrosecond);

void BM_PlainPrefixScan(benchmark::State& state) {
  const kuvo::mac::completionHistory& h = fullHistory();
  for (auto _ : state) {
    size_t found = 0;
    for (const auto& [name, messages] : h.sources()) {
      for (const kuvo::mac::completionMessage& m : messages) {
        if (m.text.starts_with(kPrefix)) ++found;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PlainPrefixScan)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("suggest / plain prefix scan", "BM_Suggest", "BM_PlainPrefixScan");
  return bench::RunBenchmarks(argc, argv, reporter);
}
