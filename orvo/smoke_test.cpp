// Whole-process runs of the application core: the process-wide App over the
// test backend, with the real clock, the real exit and real signal handling.
// Each program runs in a child process (a death test), since it installs
// signal handlers and ends with an exit status of its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "orvo/app.h"
#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/process.h"

namespace orvo {
namespace {

using platform::testbackend::TestBackend;

// The status of a program whose Run returned normally.
constexpr int kRunReturned = 7;

// Starts the process as a program's entry would, over a test backend.
Application& startProgram(TestBackend::Options backendOptions = {}) {
  const char* argv[] = {"/opt/kuvo/Kuvo", "--orvo-opened-at-login"};
  InitProcess(2, argv);
  // Whatever the test runner left, the program starts with default handling.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  SetBackendMaker([backendOptions] { return std::make_unique<TestBackend>(backendOptions); });
  Application& app = App();
  app.isMainThread();  // makes the backend here: this is the main thread
  // The framework's own files stay out of the user's folders: this folder
  // does not exist, so the saved language reads as none and nothing is made.
  app.SetPath("userData", "/nonexistent/orvo-smoke");
  return app;
}

// A one-way gate. Waits block in the thread library rather than on a bare
// futex, so that a signal arriving at a waiting thread is handled even where a
// sanitizer defers signals to the next library call.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

[[noreturn]] void exitWith(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "smoke: %s\n", what);
  exitWith(1);
}

// Becomes ready, has 4 threads post 10,000 closures each, quits and exits 0
// when every closure ran on the main thread in its thread's order.
[[noreturn]] void postingProgram() {
  constexpr int kThreads = 4;
  constexpr int kPosts = 10000;
  Application& app = startProgram();
  if (!Process().openedAtLogin || Process().args.size() != 1) fail("launch marker kept");

  std::vector<int> next(kThreads, 0);
  int outOfOrder = 0;
  int offMain = 0;
  std::atomic<int> remaining = kThreads * kPosts;
  std::vector<std::thread> posters;
  app.WhenReady([&] {
    for (int p = 0; p < kThreads; ++p) {
      posters.emplace_back([&, p] {
        for (int i = 0; i < kPosts; ++i) {
          postMain([&, p, i] {
            if (next[p] != i) ++outOfOrder;
            next[p] = i + 1;
            if (!isMainThread()) ++offMain;
            if (remaining.fetch_sub(1) == 1) App().Quit();
          });
        }
      });
    }
  });
  base::Result<void> ran = app.Run();
  for (std::thread& poster : posters) poster.join();
  if (!ran) fail("Run failed");
  if (remaining.load() != 0) fail("closures lost");
  if (outOfOrder != 0) fail("closures out of order");
  if (offMain != 0) fail("closures off the main thread");
  exitWith(0);
}

TEST(Smoke, PostsFromFourThreadsAllRunAndTheProgramExitsZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(postingProgram(), ::testing::ExitedWithCode(0), "");
}

// The first interrupt starts the quit; a will-quit listener blocks for good;
// a second interrupt then ends the process with 128 + 2.
[[noreturn]] void secondInterruptProgram() {
  Application& app = startProgram();
  Gate inWillQuit;
  Gate never;
  app.OnWillQuit([&](QuitEvent&) {
    inWillQuit.Open();
    never.Wait();
  });
  std::thread sender;
  app.WhenReady([&] {
    sender = std::thread([&] {
      kill(getpid(), SIGINT);
      inWillQuit.Wait();
      kill(getpid(), SIGINT);
      // Stays, so that a signal handed to this thread is not lost with it.
      never.Wait();
    });
  });
  (void)app.Run();
  fail("Run returned");
}

TEST(Smoke, ASecondInterruptDuringABlockingWillQuitExits130) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(secondInterruptProgram(), ::testing::ExitedWithCode(130), "");
}

// One terminate signal runs the orderly quit: Run returns after the finish step.
[[noreturn]] void terminateProgram() {
  Application& app = startProgram();
  app.OnQuit([] { std::fprintf(stderr, "quit listeners ran\n"); });
  app.WhenReady([] { kill(getpid(), SIGTERM); });
  base::Result<void> ran = app.Run();
  exitWith(ran ? kRunReturned : 1);
}

TEST(Smoke, ATerminateSignalQuitsInOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(terminateProgram(), ::testing::ExitedWithCode(kRunReturned), "quit listeners ran");
}

// A before-quit listener cancels the quit of the first terminate signal; the
// second still ends the process, with 128 + 15.
[[noreturn]] void vetoedTerminateProgram() {
  Application& app = startProgram();
  app.OnBeforeQuit([](QuitEvent& e) {
    e.PreventDefault();
    kill(getpid(), SIGTERM);
  });
  app.WhenReady([] { kill(getpid(), SIGTERM); });
  (void)app.Run();
  fail("Run returned");
}

TEST(Smoke, ASecondTerminateAfterAVetoedQuitExits143) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(vetoedTerminateProgram(), ::testing::ExitedWithCode(143), "");
}

// A signal that was ignored when the handling was installed stays ignored.
[[noreturn]] void ignoredInterruptProgram() {
  Application& app = startProgram();
  signal(SIGINT, SIG_IGN);
  int status = kRunReturned;
  app.WhenReady([&] {
    struct sigaction interrupt = {};
    struct sigaction terminate = {};
    sigaction(SIGINT, nullptr, &interrupt);
    sigaction(SIGTERM, nullptr, &terminate);
    if (interrupt.sa_handler != SIG_IGN) status = 2;
    if (terminate.sa_handler == SIG_DFL || terminate.sa_handler == SIG_IGN) status = 3;
    App().Quit();
  });
  (void)app.Run();
  exitWith(status);
}

TEST(Smoke, AnIgnoredInterruptStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ignoredInterruptProgram(), ::testing::ExitedWithCode(kRunReturned), "");
}

// The loop never comes back after the stop request: 3 seconds later the
// process finishes and exits 0.
[[noreturn]] void hungLoopProgram() {
  Application& app = startProgram(TestBackend::Options{.honourQuit = false});
  app.OnQuit([] { std::fprintf(stderr, "finished\n"); });
  app.WhenReady([] { App().Quit(); });
  (void)app.Run();
  fail("Run returned");
}

TEST(Smoke, AHungLoopIsForcedOutAfterThreeSeconds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(hungLoopProgram(), ::testing::ExitedWithCode(0), "finished");
}

TEST(Smoke, AProgramWithoutANativeBackendStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(App().isMainThread(), "orvo: no native backend is linked into this program");
}

}  // namespace
}  // namespace orvo
