// A 64 MiB response of an application scheme answered through the backend's
// responder (schemeTask) into the stand-in's WKURLSchemeTask: the head, the
// body in the 256 KiB chunks the framework's scheme writer posts, the end.
// Beside it, a plain copy of the same bytes in the same chunks, so that the
// ratio stays comparable on a busy machine.
//
//   build/bench/webscheme/webscheme_bench

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "standin/darwin/networking.h"
#include "standin/darwin/test_support.h"
#include "standin/webkit/webkit.h"

namespace {

constexpr std::size_t kBody = 64u << 20;
constexpr std::size_t kChunk = 256u << 10;

std::vector<orvo::platform::Bytes> chunks() {
  std::vector<orvo::platform::Bytes> out;
  for (std::size_t at = 0; at < kBody; at += kChunk) {
    orvo::platform::Bytes c(kChunk);
    for (std::size_t i = 0; i < kChunk; i++) c[i] = std::uint8_t((at + i) * 31);
    out.push_back(std::move(c));
  }
  return out;
}

void BM_SchemeResponse64MiB(benchmark::State& state) {
  using namespace orvo::darwin::backend;
  testing::theBackend();
  testing::RecordingWindowHandler handler;
  orvo::platform::WindowOptions o;
  o.Width = 400;
  o.Height = 300;
  o.Schemes = {"orvo"};
  auto w = testing::newWindow(o, handler);
  std::vector<orvo::platform::Bytes> body = chunks();
  for (auto _ : state) {
    standin::darwin::testing::ScopedPool pool;
    handler.schemeRequests.clear();
    standin::darwin::Id request =
        standin::darwin::NewUrlRequest("orvo://localhost/big.bin", "", {}, 0, 0);
    standin::darwin::Id task = standin::webkit::StartSchemeTask(w->web.get(), request);
    orvo::platform::SchemeRequest& r = handler.schemeRequests.at(0);
    r.Responder->Respond(200, {{"Content-Type", {"application/octet-stream"}}});
    for (const orvo::platform::Bytes& c : body) r.Responder->Write(c);
    r.Responder->Finish();
    if (standin::webkit::SchemeTask(task).body.size() != kBody) state.SkipWithError("short body");
    orvo::darwin::release(request);
  }
  w->Close();
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBody));
}
BENCHMARK(BM_SchemeResponse64MiB)->Unit(benchmark::kMillisecond);

void BM_PlainCopy64MiB(benchmark::State& state) {
  std::vector<orvo::platform::Bytes> body = chunks();
  for (auto _ : state) {
    std::vector<std::uint8_t> out;
    for (const orvo::platform::Bytes& c : body) {
      std::size_t at = out.size();
      out.resize(at + c.size());
      std::memcpy(out.data() + at, c.data(), c.size());
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBody));
}
BENCHMARK(BM_PlainCopy64MiB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("scheme response / plain copy", "BM_SchemeResponse64MiB", "BM_PlainCopy64MiB");
  return bench::RunBenchmarks(argc, argv, reporter);
}
