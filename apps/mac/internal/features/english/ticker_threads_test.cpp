#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "apps/mac/internal/features/english/panels.h"

namespace kuvo::features::english {
namespace {

using namespace std::chrono_literals;

// The polls' ticker on the real clock: ticks arrive on the clock's thread
// while another thread stops it; after stop returns, at most the tick that
// was already running finishes.
TEST(TickerThreadsTest, StopsFromAnotherThreadWhileTicking) {
  std::mutex mu;
  std::condition_variable cv;
  int ticks = 0;
  std::function<void()> stop = startTicker(base::RealClock(), 1ms, [&] {
    std::lock_guard lock(mu);
    ++ticks;
    cv.notify_all();
  });
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return ticks >= 3; });
  }
  std::thread stopper(stop);
  stopper.join();
  int stopped = 0;
  {
    std::lock_guard lock(mu);
    stopped = ticks;
  }
  base::RealClock().Sleep(20ms);
  std::lock_guard lock(mu);
  EXPECT_LE(ticks, stopped + 1);
}

}  // namespace
}  // namespace kuvo::features::english
