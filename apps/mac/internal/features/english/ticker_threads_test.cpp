#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "apps/mac/internal/features/english/panels.h"

namespace kuvo::features::english {
namespace {

using namespace std::chrono_literals;

// The polls' ticker: ticks fire on the thread that advances the clock while
// another thread stops it; once stop has returned no tick follows.
TEST(TickerThreadsTest, StopsFromAnotherThreadWhileTicking) {
  base::FakeClock clock;
  std::mutex mu;
  std::condition_variable cv;
  int ticks = 0;
  std::function<void()> stop = startTicker(clock, 1ms, [&] {
    std::lock_guard lock(mu);
    ++ticks;
    cv.notify_all();
  });
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return ticks >= 3; });
    lock.unlock();
    stop();
    stopped = true;
  });
  while (!stopped) clock.Advance(1ms);
  stopper.join();
  int before = 0;
  {
    std::lock_guard lock(mu);
    before = ticks;
  }
  clock.Advance(10ms);
  std::lock_guard lock(mu);
  EXPECT_EQ(ticks, before);
  EXPECT_GE(ticks, 3);
}

}  // namespace
}  // namespace kuvo::features::english
