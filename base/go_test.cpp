#include "base/go.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>

#include "base/context.h"

namespace base {
namespace {

// Waits (yielding) until every pool thread is idle, so the next Go has one to reuse.
GoPoolStats waitUntilPoolIdle() {
  for (;;) {
    GoPoolStats stats = GoStats();
    if (stats.idle == stats.threads) return stats;
    std::this_thread::yield();
  }
}

TEST(Go, RunsManyClosures) {
  constexpr int kClosures = 2000;
  std::atomic<int> sum = 0;
  std::latch finished(kClosures);
  for (int i = 1; i <= kClosures; ++i) {
    Go([&, i] {
      sum += i;
      finished.count_down();
    });
  }
  finished.wait();
  EXPECT_EQ(sum, kClosures * (kClosures + 1) / 2);
}

TEST(Go, BlockedClosuresDoNotHoldUpOthers) {
  // Each closure waits for all of them to have started: only a pool that grows
  // past the blocked ones gets there.
  constexpr int kClosures = 16;
  std::latch allStarted(kClosures);
  std::latch finished(kClosures);
  for (int i = 0; i < kClosures; ++i) {
    Go([&] {
      allStarted.arrive_and_wait();
      finished.count_down();
    });
  }
  finished.wait();
  EXPECT_GE(GoStats().threads, kClosures);
}

TEST(Go, IdleThreadsAreReused) {
  std::promise<void> warm;
  Go([&] { warm.set_value(); });
  warm.get_future().get();
  GoPoolStats before = waitUntilPoolIdle();
  ASSERT_GT(before.idle, 0);
  for (int i = 0; i < 20; ++i) {
    std::promise<void> done;
    Go([&] { done.set_value(); });
    done.get_future().get();
    waitUntilPoolIdle();
  }
  // Idle threads may have ended meanwhile; none were added.
  EXPECT_LE(GoStats().threads, before.threads);
}

TEST(Go, ClosureIsReleasedAfterRunning) {
  auto owned = std::make_shared<int>(7);
  std::weak_ptr<int> watch = owned;
  std::promise<int> seen;
  Go([owned = std::move(owned), &seen] { seen.set_value(*owned); });
  EXPECT_EQ(seen.get_future().get(), 7);
  waitUntilPoolIdle();
  EXPECT_TRUE(watch.expired());
}

TEST(GoThread, RunsOnItsOwnNamedThread) {
  std::promise<std::string> name;
  GoThread("kuvo-watcher-with-a-long-name", [&] {
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name.set_value(buffer);
  });
  EXPECT_EQ(name.get_future().get(), "kuvo-watcher-wi");
}

TEST(GoDeathTest, UsableWhileTheProcessExits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::latch started(4);
        for (int i = 0; i < 4; ++i) {
          Go([&] {
            started.count_down();
            Background().Wait();  // still blocked when exit runs
          });
        }
        started.wait();
        std::atexit([] {
          Go([] {});
          GoThread("kuvo-exit", [] {});
        });
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace base
