// App::stateChanged from 1, 4 and 8 threads while the main window draws (the
// real backend over the stand-in), each next to a bare atomic exchange from as
// many threads, measured in the same run. The window draws only where it is
// seen, so the bench needs an X display; without one, run it under Xvfb:
//
//   xvfb-run -a build/bench/shell/shell_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "apps/mac/config/preferences.h"
#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/shell/app.h"
#include "bench/support/ratio_reporter.h"
#include "orvo/app.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/process.h"
#include "orvo/window/layer.h"
#include "orvo/window/window.h"

namespace {

kuvo::mac::App* shell = nullptr;
std::atomic<int64_t> shared{0};

void BM_StateChanged(benchmark::State& state) {
  int64_t drawnBefore = shell->frames.drawnNanos();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) shell->stateChanged();
  // A run long enough for several frames must have seen the window draw, or
  // the figure says nothing about calls made while it draws. (The library's
  // first, short runs that size the loop may fall between two frames.)
  bool longRun = std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200);
  if (state.thread_index() == 0 && longRun && shell->frames.drawnNanos() == drawnBefore) {
    state.SkipWithError("the main window did not draw during the run");
  }
}

void BM_AtomicExchange(benchmark::State& state) {
  int64_t v = state.thread_index();
  for (auto _ : state) benchmark::DoNotOptimize(shared.exchange(++v));
}

BENCHMARK(BM_StateChanged)->Name("StateChanged")->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_AtomicExchange)
    ->Name("AtomicExchange")
    ->Threads(1)
    ->Threads(4)
    ->Threads(8)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  orvo::InitProcess(argc, argv);
  if (getenv("DISPLAY") == nullptr) {
    fprintf(stderr, "shell_bench: needs an X display (xvfb-run -a shell_bench)\n");
    return 2;
  }
  orvo::SetBackendMaker(orvo::darwin::backend::newBackend);
  static orvo::FrameworkWindows windows;
  orvo::Application& framework = orvo::App();
  framework.useWindowLayer(windows);

  char folder[] = "/tmp/shell-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  std::string home = folder;
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  kuvo::appstate::Deps deps;
  deps.Store =
      std::make_shared<kuvo::credfile::Store>(kuvo::mac::prefFile(home, "credentials.json"));
  kuvo::mac::appOptions options;
  options.home = home;
  // The parts a later stage builds stay out (each says so once on standard
  // error): the main view draws its own work only.
  std::unique_ptr<kuvo::mac::App> app = kuvo::mac::newAppWith(std::move(deps), std::move(options));
  shell = app.get();

  bench::RatioReporter reporter;
  for (const char* threads : {"1", "4", "8"}) {
    reporter.AddRatio(std::string("stateChanged / atomic exchange, threads: ") + threads,
                      std::string("StateChanged/real_time/threads:") + threads,
                      std::string("AtomicExchange/real_time/threads:") + threads);
  }
  int status = 0;
  std::thread runner;
  // As the program does: the before-quit listener lets the main window close.
  app->registerListeners();
  framework.WhenReady([&] {
    app->createMainWindow();
    app->mainWindow()->Show();
    runner = std::thread([&] {
      while (shell->frames.drawnNanos() == 0) std::this_thread::yield();
      status = bench::RunBenchmarks(argc, argv, reporter);
      orvo::App().Quit();
    });
  });
  if (base::Result<void> ran = framework.Run(); !ran) return 1;
  runner.join();
  std::filesystem::remove_all(home);
  return status;
}
