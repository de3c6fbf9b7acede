// The crash-report cleaners against the floor of any reader of the same
// bytes: cleanIPS next to nlohmann's plain parse of the two JSON values,
// cleanCrash next to splitting the text into lines. Each runs at two sizes
// (the largest each reads, and an eighth of it); the run prints every
// cleaner's time as a multiple of its baseline and the growth exponent of
// time over size, which stays near 1 while cleaning is linear.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "apps/mac/internal/report/clean.h"
#include "bench/support/growth_exponent.h"
#include "bench/support/ratio_reporter.h"

namespace {

// The two IPS runs use 8388608 bytes and an eighth of that, 1048576. These numbers also end up in
// the benchmark names, so registration and lookup have to derive them from the same constant.
constexpr size_t kIPSBytes = 8 << 20;
constexpr size_t kCrashBytes = 768 << 10;

// A system report as macOS writes one for a crash: a header line, then a body
// whose bulk is threads of frames and the list of loaded images.
std::string sampleIPS(size_t size) {
  // The third raw string uses the delimiter j because its text holds a parenthesis followed
  // directly by a quote, after "24B83", which would end a plain raw string early. The first
  // newline in the text is the one that ends the header, and BM_ParseIPS splits there.
  std::string text =
      R"({"app_name":"Kuvo","timestamp":"2026-12-15 15:00:00.00 +0100","app_version":"1.2.0",)"
      R"("slice_uuid":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","build_version":"120","platform":1,)"
      R"("bundleID":"com.example.kuvo","share_with_app_devs":1,"is_first_party":0,"bug_type":"309",)"
      R"j("os_version":"macOS 15.1 (24B83)","incident_id":"1A2B","name":"Kuvo"})j"
      "\n{\n  \"uptime\" : 123456,\n  \"procPath\" : \"/Users/ann/Applications/Kuvo.app/Kuvo\",\n"
      "  \"exception\" : {\"codes\":\"0x0000000000000001, 0x0000000000000000\",\"type\":"
      "\"EXC_BAD_ACCESS\",\"signal\":\"SIGSEGV\",\"subtype\":\"KERN_INVALID_ADDRESS at 0x0\"},\n"
      "  \"threads\" : [";
  // One thread comes to roughly 3.2 KB, so holding back 4096 bytes leaves room for a last thread
  // and the closing members. The result ends below `size`, by at most 4096 bytes.
  for (int thread = 0; text.size() + 4096 < size; ++thread) {
    // Commas go in front of every element but the first, here and for frames, because nlohmann's
    // parse rejects a trailing comma.
    if (thread > 0) text += ",";
    text += "{\"id\":" + std::to_string(1000 + thread) + ",\"queue\":\"com.apple.main-thread\"," +
            "\"frames\":[";
    for (int frame = 0; frame < 24; ++frame) {
      if (frame > 0) text += ",";
      text += "{\"imageOffset\":" + std::to_string(4096 * frame + thread) +
              ",\"symbol\":\"_ZN4kuvo6report6detail10cleanCrashENSt7__cxx1112basic_stringIcEE\","
              "\"symbolLocation\":" +
              std::to_string(frame * 4) + ",\"imageIndex\":" + std::to_string(frame % 5) + "}";
    }
    text += "]}";
  }
  text += "],\n  \"usedImages\" : [],\n  \"faultingThread\" : 0\n}\n";
  return text;
}

// A crash file: its header, the error lines, then stacks with call and
// position lines and a few lines of other forms.
std::string sampleCrash(size_t size) {
  std::string text =
      "Kuvo 1.2.0 (abc1234) darwin/arm64 gcc12.2.0, started 2026-12-15T15:00:00Z\n"
      "fatal: invalid memory address or null dereference\n"
      "[signal SIGSEGV: segmentation violation code=0x1 addr=0x0 pc=0x55d1c2a0]\n";
  for (int thread = 0; text.size() + 512 < size; ++thread) {
    // The leading newline puts a blank line before each stack.
    text += "\nthread " + std::to_string(4000 + thread) + " [sleeping, kuvo-worker]:\n";
    // Each frame adds two lines, a call and its position: frame 3 gives "(0x48)" and then
    // "fatal_error.cpp:103".
    for (int frame = 0; frame < 20; ++frame) {
      text += "_ZN4kuvo6applog6detail13onFatalSignalEiP9siginfo_tPv(0x" +
              std::to_string(16 * frame) +
              ")\n\t/work/apps/mac/internal/applog/fatal_error.cpp:" + std::to_string(100 + frame) +
              " +0x1c\n";
      // Frames 0, 7 and 14 get a line with neither an address nor a position, so three such lines
      // fall in each stack.
      if (frame % 7 == 0) text += "std::condition_variable::wait(std::unique_lock<std::mutex>&)\n";
    }
  }
  return text;
}

// Both samples are built on the first call and kept for the whole run, so repeated runs and both
// benchmarks of a pair read the same bytes. Any size other than kIPSBytes gets the small sample.
const std::string& ipsOf(size_t size) {
  static const std::string large = sampleIPS(kIPSBytes);
  static const std::string small = sampleIPS(kIPSBytes / 8);
  return size == kIPSBytes ? large : small;
}

const std::string& crashOf(size_t size) {
  static const std::string large = sampleCrash(kCrashBytes);
  static const std::string small = sampleCrash(kCrashBytes / 8);
  return size == kCrashBytes ? large : small;
}

void BM_CleanIPS(benchmark::State& state) {
  const std::string& text = ipsOf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::optional<std::string> cleaned = kuvo::report::detail::cleanIPS(text);
    // An empty result means the sample was not cleaned, and the error keeps such a run from
    // passing as a timing.
    if (!cleaned) state.SkipWithError("the sample did not clean");
    benchmark::DoNotOptimize(cleaned);
  }
  // Throughput counts the bytes of the input, not those of the cleaned output.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseIPS(benchmark::State& state) {
  const std::string& text = ipsOf(static_cast<size_t>(state.range(0)));
  // The header and the body are separate JSON values, and one parse over the whole text would
  // throw at the start of the second.
  const size_t eol = text.find('\n');
  for (auto _ : state) {
    // Both trees are also destroyed inside the loop, so the baseline includes freeing them.
    nlohmann::json header = nlohmann::json::parse(text.begin(), text.begin() + eol);
    nlohmann::json body = nlohmann::json::parse(text.begin() + eol + 1, text.end());
    benchmark::DoNotOptimize(header);
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_CleanCrash(benchmark::State& state) {
  const std::string& text = crashOf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string cleaned = kuvo::report::detail::cleanCrash(text);
    benchmark::DoNotOptimize(cleaned);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_SplitCrash(benchmark::State& state) {
  const std::string& text = crashOf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // The lines are copied into a fresh string in each iteration, so the baseline also pays for
    // building an output.
    std::string kept;
    std::string_view rest = text;
    while (!rest.empty()) {
      const size_t eol = rest.find('\n');
      // Without a newline, `eol` is npos and substr takes all that is left. "a\nb" is kept as
      // "a\n" and then "b\n".
      kept.append(rest.substr(0, eol));
      kept += '\n';
      // The npos case needs its own branch: npos + 1 wraps to 0, so `rest` would stay as it was
      // and the loop would never end.
      rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    }
    benchmark::DoNotOptimize(kept);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_CleanIPS)->Arg(kIPSBytes / 8)->Arg(kIPSBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseIPS)->Arg(kIPSBytes / 8)->Arg(kIPSBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanCrash)->Arg(kCrashBytes / 8)->Arg(kCrashBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitCrash)->Arg(kCrashBytes / 8)->Arg(kCrashBytes)->Unit(benchmark::kMillisecond);

// Builds the name Google Benchmark gives a run with one argument, such as "BM_CleanIPS/1048576".
std::string named(std::string_view bench, size_t size) {
  return std::string(bench) + "/" + std::to_string(size);
}

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  for (size_t size : {kIPSBytes / 8, kIPSBytes}) {
    reporter.AddRatio("cleanIPS / plain parse at " + std::to_string(size) + " bytes",
                      named("BM_CleanIPS", size), named("BM_ParseIPS", size));
  }
  for (size_t size : {kCrashBytes / 8, kCrashBytes}) {
    reporter.AddRatio("cleanCrash / line split at " + std::to_string(size) + " bytes",
                      named("BM_CleanCrash", size), named("BM_SplitCrash", size));
  }
  reporter.AddSummary([](const bench::RatioReporter::Times& times, std::ostream& out) {
    // The sizes differ by a factor of 8, so a time 8 times as long means an exponent of 1, and one
    // 64 times as long means 2.
    const auto growth = [&](std::string_view bench, size_t small, size_t large) {
      auto a = times.find(named(bench, small));
      auto b = times.find(named(bench, large));
      // A benchmark filter can leave either size out of the run; no exponent is printed then.
      if (a == times.end() || b == times.end()) return;
      out << bench << " growth exponent: "
          << bench::GrowthExponent(a->second, b->second, static_cast<double>(small),
                                   static_cast<double>(large))
          << "\n";
    };
    growth("BM_CleanIPS", kIPSBytes / 8, kIPSBytes);
    growth("BM_ParseIPS", kIPSBytes / 8, kIPSBytes);
    growth("BM_CleanCrash", kCrashBytes / 8, kCrashBytes);
    growth("BM_SplitCrash", kCrashBytes / 8, kCrashBytes);
  });
  return bench::RunBenchmarks(argc, argv, reporter);
}
