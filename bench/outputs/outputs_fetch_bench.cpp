// An output fetched into the cache streams the engine's reply into a
// temporary file and renames it: its throughput should be of the order of
// a plain copy of the same bytes on disk. Both move 256 MiB per iteration;
// the summary prints the fetch's time as a multiple of the copy's.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/review/outputs_fetch.h"
#include "base/filepath.h"
#include "base/files.h"
#include "bench/support/ratio_reporter.h"

namespace kuvo::mac {
namespace {

constexpr int64_t kOutputBytes = int64_t{256} << 20;

std::string scratch(const char* name) {
  return base::filepath::Join({std::filesystem::temp_directory_path().string(),
                               std::string(name) + "-" + std::to_string(::getpid())});
}

void BM_FetchOutputIntoCache(benchmark::State& bench) {
  auto body = std::make_shared<const std::string>(static_cast<size_t>(kOutputBytes), 'k');
  appstate::PairedStandin standin = appstate::StartPairedStandin();
  standin.engine->Route("GET", "/api/outputs/file", [body](const standin::zib::Call&) {
    return standin::zib::Answer{.body = *body, .contentType = "application/octet-stream"};
  });
  appstate::State state(appstate::Deps{.Store = std::make_shared<appstate::MemoryStore>()});
  appstate::StateTestAccess::SetAPI(state, appstate::StandinClient(standin.credentials));
  outputFetch fetch = [&state](const base::Context& ctx, std::string_view ref,
                               const zibapi::ChunkWriter& write) {
    return state.FetchOutput(ctx, ref, write);
  };
  const std::string root = scratch("outputs-bench-cache");
  // No modification time: every iteration fetches anew.
  zibapi::Output output{.Ref = "/far/big.bin", .Name = "big.bin", .Size = kOutputBytes};
  for (auto _ : bench) {
    base::Result<std::string> path = fetchOutputCopy(base::Background(), output, root, fetch, {});
    if (!path) {
      bench.SkipWithError(path.error().Message().c_str());
      break;
    }
  }
  bench.SetBytesProcessed(bench.iterations() * kOutputBytes);
  (void)base::RemoveAll(root);
}
BENCHMARK(BM_FetchOutputIntoCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyFileOnDisk(benchmark::State& bench) {
  const std::string from = scratch("outputs-bench-source");
  const std::string to = scratch("outputs-bench-copy");
  if (!base::WriteFile(from, std::string(static_cast<size_t>(kOutputBytes), 'k'), 0600)) {
    bench.SkipWithError("cannot write the source file");
    return;
  }
  for (auto _ : bench) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  }
  bench.SetBytesProcessed(bench.iterations() * kOutputBytes);
  (void)base::Remove(from);
  (void)base::Remove(to);
}
BENCHMARK(BM_CopyFileOnDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kuvo::mac

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("fetch into cache / plain copy", "BM_FetchOutputIntoCache",
                    "BM_CopyFileOnDisk");
  return bench::RunBenchmarks(argc, argv, reporter);
}
