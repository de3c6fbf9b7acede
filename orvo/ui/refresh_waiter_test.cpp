#include "orvo/ui/refresh_waiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "orvo/internal/platform/surface.h"

namespace orvo::ui {
namespace {

using namespace std::chrono_literals;

constexpr base::Duration kPeriod = 16ms;

// A display whose refresh the test lets happen.
class TestRefresh : public platform::RefreshSurface {
 public:
  void AwaitRefresh() override {
    std::unique_lock lock(mu_);
    ++calls_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_ > 0; });
    --released_;
  }
  void Refresh() {
    std::lock_guard lock(mu_);
    ++released_;
    changed_.notify_all();
  }
  // Waits (in real time, bounded) until AwaitRefresh was called n times.
  bool WaitForCalls(int n) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, 10s, [&] { return calls_ >= n; });
  }
  int Calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int calls_ = 0;
  int released_ = 0;
};

// The UI thread's queue, filled from the waiter's background tasks.
class Posted {
 public:
  refreshWaiter::postFn Post() {
    return [this](std::function<void()> fn) {
      std::lock_guard lock(mu_);
      fns_.push_back(std::move(fn));
      arrived_.notify_all();
    };
  }
  bool Empty() {
    std::lock_guard lock(mu_);
    return fns_.empty();
  }
  // Waits (bounded) for one posted call and runs it here.
  bool RunNext() {
    std::function<void()> fn;
    {
      std::unique_lock lock(mu_);
      if (!arrived_.wait_for(lock, 10s, [&] { return !fns_.empty(); })) return false;
      fn = std::move(fns_.front());
      fns_.pop_front();
    }
    fn();
    return true;
  }

 private:
  std::mutex mu_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> fns_;
};

class RefreshWaiterTest : public ::testing::Test {
 protected:
  void SetUp() override { waiter->setSurface(&display, kPeriod); }
  void TearDown() override {
    // Let a refresh wait that is still blocked end with the test.
    display.Refresh();
  }

  base::FakeClock clock;
  TestRefresh display;
  Posted ui;
  std::shared_ptr<refreshWaiter> waiter = std::make_shared<refreshWaiter>(ui.Post(), clock);
};

TEST_F(RefreshWaiterTest, AQuickRefreshStillHoldsTheNextFrameForHalfAPeriod) {
  EXPECT_TRUE(waiter->Ready([] {}));  // nothing presented yet
  waiter->presented();
  int woken = 0;
  EXPECT_FALSE(waiter->Ready([&] { ++woken; }));

  ASSERT_TRUE(display.WaitForCalls(1));
  clock.BlockUntilPending(2);  // the wait's two times are set
  display.Refresh();
  EXPECT_TRUE(ui.Empty());  // no time has passed: the wait cannot end yet
  clock.Advance(kPeriod / 2);
  ASSERT_TRUE(ui.RunNext());
  EXPECT_EQ(woken, 1);
  EXPECT_FALSE(waiter->waiting());
  EXPECT_TRUE(waiter->Ready([] {}));
}

TEST_F(RefreshWaiterTest, AMissingRefreshEndsTheWaitAfterTwoPeriodsAndServesTheNextWait) {
  waiter->presented();
  int woken = 0;
  EXPECT_FALSE(waiter->Ready([&] { ++woken; }));
  ASSERT_TRUE(display.WaitForCalls(1));
  clock.BlockUntilPending(2);
  clock.Advance(2 * kPeriod - 1ns);
  EXPECT_TRUE(ui.Empty());
  clock.Advance(1ns);
  ASSERT_TRUE(ui.RunNext());
  EXPECT_EQ(woken, 1);

  // The refresh still pending serves the next frame's wait: no second one.
  waiter->presented();
  waiter->presented();  // a wait is running: nothing more starts
  EXPECT_FALSE(waiter->Ready([&] { ++woken; }));
  clock.BlockUntilPending(2);
  display.Refresh();
  clock.Advance(kPeriod / 2);
  ASSERT_TRUE(ui.RunNext());
  EXPECT_EQ(woken, 2);
  EXPECT_EQ(display.Calls(), 1);
  EXPECT_TRUE(ui.Empty());
}

}  // namespace
}  // namespace orvo::ui
