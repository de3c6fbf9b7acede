#pragma once

// A console reporter that also prints, once every benchmark has run, times as
// multiples of other times measured in the same run. A ratio to a baseline
// stays comparable on a noisy or shared machine where absolute times do not.
//
//   bench::RatioReporter reporter;
//   reporter.AddRatio("parse / memchr scan", "BM_ParseStream", "BM_MemchrScan");
//   return bench::RunBenchmarks(argc, argv, reporter);
//
// Times are real (wall-clock) seconds per iteration whatever unit a benchmark
// prints in, so benchmarks with different units still divide correctly; with
// --benchmark_repetitions, the median of the repetitions. A fixed count of
// iterations is not part of a benchmark's name here. A
// ratio whose benchmarks did not both run (a --benchmark_filter left one out)
// is skipped. Single-threaded, like the benchmark library's reporters.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Seconds per iteration by benchmark name, of every run with iterations.
  using Times = std::map<std::string, double>;
  using Summary = std::function<void(const Times&, std::ostream&)>;

  // Prints "label: t(numerator) / t(denominator)".
  void AddRatio(std::string label, std::string numerator, std::string denominator);
  // Prints the heading, then every benchmark's time as a multiple of the
  // baseline's, one per line.
  void AddAllRelativeTo(std::string heading, std::string baseline);
  // Prints what the function writes from the collected times; for figures
  // that are not ratios (throughputs).
  void AddSummary(Summary summary);

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  Times times_;
  std::set<std::string> medians_;  // names whose time is their repetitions' median
  std::vector<Summary> summaries_;
};

// Initialises the benchmark library with the command line, runs the selected
// benchmarks through the reporter and shuts the library down; main's result.
int RunBenchmarks(int argc, char** argv, RatioReporter& reporter);

}  // namespace bench
