/*
 * Collects one time per benchmark name while the library reports its runs, and prints the figures
 * derived from them at the end. AddRatio, AddAllRelativeTo and AddSummary all store a function in
 * one list, which Finalize calls in the order added. They must therefore be called before
 * RunBenchmarks.
 */
#include "bench/support/ratio_reporter.h"

#include <cstdio>
#include <utility>

namespace bench {
namespace {

// A run's name without a fixed count of iterations (->Iterations), so that
// the names given to the ratios stay the benchmarks' own.
std::string nameOf(const benchmark::BenchmarkReporter::Run& run) {
  benchmark::BenchmarkName name = run.run_name;
  name.iterations.clear();
  return name.str();
}

}  // namespace

void RatioReporter::AddRatio(std::string label, std::string numerator, std::string denominator) {
  summaries_.push_back(
      [label = std::move(label), numerator = std::move(numerator),
       denominator = std::move(denominator)](const Times& times, std::ostream& out) {
        auto over = times.find(numerator);
        auto under = times.find(denominator);
        // A baseline of zero is skipped like a missing one, which keeps the division defined.
        if (over == times.end() || under == times.end() || under->second <= 0) return;
        out << label << ": " << over->second / under->second << "\n";
      });
}

void RatioReporter::AddAllRelativeTo(std::string heading, std::string baseline) {
  summaries_.push_back([heading = std::move(heading), baseline = std::move(baseline)](
                           const Times& times, std::ostream& out) {
    auto base = times.find(baseline);
    if (base == times.end() || base->second <= 0) return;
    out << "\n" << heading << "\n";
    // Goes by name order, not run order, and includes the baseline itself at 1.000x.
    for (const auto& [name, seconds] : times) {
      char line[160];
      std::snprintf(line, sizeof line, "  %-32s %8.3fx\n", name.c_str(), seconds / base->second);
      out << line;
    }
  });
}

void RatioReporter::AddSummary(Summary summary) { summaries_.push_back(std::move(summary)); }

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Left out of the times only; the console reporter below still gets every run.
    if (run.iterations <= 0) continue;
    if (run.run_type == Run::RT_Aggregate) {
      // With repetitions a ratio is of medians: the last repetition alone is
      // whatever the machine's noise of that moment left.
      if (run.aggregate_name != "median") continue;
      std::string name = nameOf(run);
      // The adjusted time is in the benchmark's own unit, so it is turned back into seconds: 1,500
      // in microseconds becomes 0.0015.
      times_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      medians_.insert(std::move(name));
      continue;
    }
    std::string name = nameOf(run);
    // A single repetition must not overwrite a median already held for its name.
    if (medians_.contains(name)) continue;
    // The accumulated time is in seconds over all iterations, whatever the unit printed.
    times_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
  }
  ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  for (const Summary& summary : summaries_) summary(times_, GetOutputStream());
  GetOutputStream().flush();
}

int RunBenchmarks(int argc, char** argv, RatioReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the flags it knows, so a leftover argument ends the program with 1
  // before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
