// Records per second from 8 threads through the application log: formatting,
// the one mutex, the size test, the append and the rotations at 2 MiB, next
// to 8 threads appending the same number of lines of the same length to a
// file with plain write calls. The ratio is the log's cost per record over
// the system call's own.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "apps/mac/internal/applog/logs.h"
#include "base/files.h"
#include "bench/support/ratio_reporter.h"

namespace {

using namespace std::chrono_literals;

const std::string& folder() {
  static const std::string dir = [] {
    base::Result<std::string> made = base::MkdirTemp("", "kuvo-log-bench-*");
    if (!made) std::abort();
    return *made;
  }();
  return dir;
}

std::shared_ptr<kuvo::applog::Logs>& logs() {
  static std::shared_ptr<kuvo::applog::Logs> opened = [] {
    base::Result<std::shared_ptr<kuvo::applog::Logs>> made =
        kuvo::applog::Open(folder(), "Kuvo 1.2.0 (dev) darwin/arm64 gcc12.2.0", "", nullptr);
    if (!made) std::abort();
    return *made;
  }();
  return opened;
}

// A record as the frame watchdog writes one.
void BM_LogRecords(benchmark::State& state) {
  base::Logger log = logs()->Log();
  for (auto _ : state) {
    log.Info("frame", "took", 16ms, "visible", true, "state", "drawing");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PlainWrites(benchmark::State& state) {
  static const int fd =
      ::open((folder() + "/plain.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  const std::string line =
      "time=2026-12-15T15:00:00.000+01:00 level=INFO msg=frame took=16ms visible=true "
      "state=drawing\n";
  int64_t written = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
    // Keep the file as small as the log keeps its own.
    if (state.thread_index() == 0 && (written += static_cast<int64_t>(line.size())) > (2 << 20)) {
      benchmark::DoNotOptimize(::ftruncate(fd, 0));
      written = 0;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LogRecords)->Threads(8)->UseRealTime();
BENCHMARK(BM_PlainWrites)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("log record / plain write, 8 threads", "BM_LogRecords/real_time/threads:8",
                    "BM_PlainWrites/real_time/threads:8");
  const int status = bench::RunBenchmarks(argc, argv, reporter);
  (void)base::RemoveAll(folder());
  return status;
}
