// Parsing a 100 MB event stream the way the stream client reads it (pieces
// of 32 KiB), against a plain memchr scan for line feeds over the same pieces,
// which is the floor of any line-based reader. The stream mixes what the
// engine sends: chat events with ids, named frames with large payloads, short
// frames, keep-alive comments, and both line endings. At the end the run
// prints each throughput in MB/s and the parser's time as a multiple of the
// scan's.

#include <benchmark/benchmark.h>

#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "apps/mac/internal/zibapi/events/sse_parser.h"
#include "bench/support/ratio_reporter.h"

namespace {

constexpr size_t kStreamBytes = 100'000'000;
constexpr size_t kPiece = 32768;

const std::string& streamText() {
  static const std::string* text = [] {
    auto* out = new std::string();
    out->reserve(kStreamBytes + 8192);
    const std::string taskList = [] {
      std::string list = R"({"tasks":[)";
      for (int i = 0; i < 40; ++i) {
        if (i > 0) list += ',';
        list +=
            R"({"id":)" + std::to_string(i) +
            R"(,"title":"Fix the flaky build","status":"running","latestReport":"Step 3 done: tests pass; next the benchmark 文档"})";
      }
      return list + "]}";
    }();
    for (int64_t id = 1; out->size() < kStreamBytes; ++id) {
      const char* end = id % 2 == 0 ? "\r\n" : "\n";
      auto line = [&](std::string_view text) {
        out->append(text);
        out->append(end);
      };
      line("id: " + std::to_string(id));
      line("event: event");
      line(
          R"(data: {"id":)" + std::to_string(id) +
          R"(,"kind":"out","outlet":"app","type":"reply","text":"The change is in; I ran the suite and it passes.\nNext I will look at the flaky test.","createdAt":1718000000000})");
      line("");
      if (id % 5 == 0) {
        line("event: tasks");
        line("data: " + taskList);
        line("");
      }
      if (id % 3 == 0) {
        line(R"(event: pending)");
        line(R"(data: {"count":2})");
        line("");
      }
      if (id % 17 == 0) line(": ping");
    }
    return out;
  }();
  return *text;
}

void BM_MemchrScan(benchmark::State& state) {
  const std::string& text = streamText();
  for (auto _ : state) {
    size_t lines = 0;
    for (size_t at = 0; at < text.size(); at += kPiece) {
      const size_t size = std::min(kPiece, text.size() - at);
      const char* piece = text.data() + at;
      const char* end = piece + size;
      for (const char* p = piece; p < end; ++lines) {
        const void* feed = std::memchr(p, '\n', static_cast<size_t>(end - p));
        if (feed == nullptr) break;
        p = static_cast<const char*>(feed) + 1;
      }
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemchrScan)->Unit(benchmark::kMillisecond);

void BM_ParseStream(benchmark::State& state) {
  const std::string& text = streamText();
  size_t frames = 0;
  for (auto _ : state) {
    kuvo::zibapi::Parser parser = kuvo::zibapi::NewParser();
    frames = 0;
    for (size_t at = 0; at < text.size(); at += kPiece) {
      const std::string_view piece(text.data() + at, std::min(kPiece, text.size() - at));
      for (const kuvo::zibapi::SSEItem& item : parser.Feed(piece)) {
        if (item.kind == kuvo::zibapi::SSEItem::Kind::kFrame) ++frames;
      }
    }
    benchmark::DoNotOptimize(frames);
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseStream)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddSummary([](const bench::RatioReporter::Times& times, std::ostream& out) {
    const double megabytes = static_cast<double>(streamText().size()) / 1e6;
    for (const auto& [name, seconds] : times)
      out << name << ": " << megabytes / seconds << " MB/s\n";
  });
  reporter.AddRatio("parse / memchr scan", "BM_ParseStream", "BM_MemchrScan");
  return bench::RunBenchmarks(argc, argv, reporter);
}
