// 10,000 files created in a watched folder in bursts of 1,000; each burst's
// notices are awaited before the next, so the driver's queue of 4,096 notices
// never overflows. Measured: the time until the notices reach the callback of
// the backend's file watch (inotify, the FSEvents stand-in, the driver, the
// watch-driver loop), next to reading the raw inotify events of the same
// creations (both times include creating the files). A run that still
// reports an overflow is discarded, counted ("overflows") and made again.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "base/files.h"
#include "bench/support/ratio_reporter.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/platform/file_watch.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 10000;
constexpr int kBurst = 1000;

std::string newFolder() {
  std::string pattern = (fs::temp_directory_path() / "watchbench.XXXXXX").string();
  return mkdtemp(pattern.data());
}

void createBurst(const std::string& folder, int first) {
  for (int i = first; i < first + kBurst; ++i) {
    std::string path = folder + "/f" + std::to_string(i);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
}

orvo::platform::Backend& backend() {
  static auto* b = orvo::darwin::backend::newBackend().release();
  return *b;
}

// Counts the notices of created entries until a burst is complete.
struct Counter {
  std::mutex mu;
  std::condition_variable cv;
  int named = 0;
  bool overflow = false;

  void note(const orvo::platform::FileWatchNotice& n) {
    std::lock_guard<std::mutex> lock(mu);
    if (n.Err) overflow = true;
    if (!n.Name.empty()) ++named;
    cv.notify_all();
  }
  // False when an overflow was reported instead.
  bool waitFor(int count) {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return named >= count || overflow; });
    return !overflow;
  }
};

// One run of all bursts through a fresh watch; nullopt when it overflowed.
std::optional<double> watchedRun() {
  std::string folder = newFolder();
  auto counter = std::make_shared<Counter>();
  auto watch = backend().NewFileWatch(
      [counter](const orvo::platform::FileWatchNotice& n) { counter->note(n); });
  if (!watch) std::abort();
  base::Result<base::FileInfo> info = base::Stat(folder);
  if (!info || !(*watch)->Add({.ID = 1, .Path = folder, .Directory = true, .Info = *info})) {
    std::abort();
  }
  auto start = std::chrono::steady_clock::now();
  bool clean = true;
  for (int first = 0; first < kFiles && clean; first += kBurst) {
    createBurst(folder, first);
    clean = counter->waitFor(first + kBurst);
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  (*watch)->Close();
  fs::remove_all(folder);
  if (!clean) return std::nullopt;
  return took.count();
}

void BM_WatchDriver(benchmark::State& state) {
  int overflows = 0;
  for (auto _ : state) {
    std::optional<double> seconds;
    while (!(seconds = watchedRun())) ++overflows;
    state.SetIterationTime(*seconds);
  }
  state.counters["overflows"] = overflows;
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_RawInotify(benchmark::State& state) {
  for (auto _ : state) {
    std::string folder = newFolder();
    int fd = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(fd, folder.c_str(),
                      IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO);
    auto start = std::chrono::steady_clock::now();
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    for (int first = 0; first < kFiles; first += kBurst) {
      createBurst(folder, first);
      int seen = 0;
      while (seen < kBurst) {
        ssize_t n = read(fd, buffer.data(), buffer.size());
        for (ssize_t at = 0; at < n;) {
          const auto* ev = reinterpret_cast<const inotify_event*>(buffer.data() + at);
          at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
          if (ev->mask & IN_CREATE) ++seen;
        }
      }
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    close(fd);
    fs::remove_all(folder);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

BENCHMARK(BM_WatchDriver)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_RawInotify)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("watch driver / raw inotify", "BM_WatchDriver", "BM_RawInotify");
  return bench::RunBenchmarks(argc, argv, reporter);
}
