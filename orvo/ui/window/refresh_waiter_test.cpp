#include "orvo/ui/window/refresh_waiter.h"

#include <gtest/gtest.h>

#include <chrono>

#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

using namespace std::chrono_literals;

constexpr base::Duration kPeriod = 16ms;

class RefreshWaiterTest : public ::testing::Test {
 protected:
  void SetUp() override { waiter->setSurface(&display, kPeriod); }

  // Waits for what the waiter's tasks post and runs it on this thread.
  bool runPosted() {
    if (!ui.waitPosted()) return false;
    ui.drain();
    return true;
  }

  base::FakeClock clock;
  testing::RefreshingSurface display;
  testing::TestWindow ui{display};  // its post queue stands for the UI thread
  std::shared_ptr<refreshWaiter> waiter = std::make_shared<refreshWaiter>(ui.conn.Post, clock);
};

TEST_F(RefreshWaiterTest, AQuickRefreshStillHoldsTheNextFrameForHalfAPeriod) {
  EXPECT_TRUE(waiter->Ready([] {}));  // nothing presented yet
  waiter->presented();
  int woken = 0;
  EXPECT_FALSE(waiter->Ready([&] { ++woken; }));

  ASSERT_TRUE(display.WaitForCalls(1));
  clock.BlockUntilPending(2);  // the wait's two times are set
  display.Refresh();
  EXPECT_TRUE(ui.nothingPosted());  // no time has passed: the wait cannot end yet
  clock.Advance(kPeriod / 2);
  ASSERT_TRUE(runPosted());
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
  EXPECT_TRUE(ui.nothingPosted());
  clock.Advance(1ns);
  ASSERT_TRUE(runPosted());
  EXPECT_EQ(woken, 1);

  // The refresh still pending serves the next frame's wait: no second one.
  waiter->presented();
  waiter->presented();  // a wait is running: nothing more starts
  EXPECT_FALSE(waiter->Ready([&] { ++woken; }));
  clock.BlockUntilPending(2);
  display.Refresh();
  clock.Advance(kPeriod / 2);
  ASSERT_TRUE(runPosted());
  EXPECT_EQ(woken, 2);
  EXPECT_EQ(display.Calls(), 1);
  EXPECT_TRUE(ui.nothingPosted());
}

}  // namespace
}  // namespace orvo::ui
