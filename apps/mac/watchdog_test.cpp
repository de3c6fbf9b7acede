/*
 * Runs the frame watchdog on its own thread against a fake clock and checks the log lines and hang
 * reports it leaves; smaller tests cover the window state, duration rounding and two signals.
 * start builds the app, puts in the fake log store and launches the loop, and tick then moves time
 * on by 5 s. TearDown cancels and joins the loop before the base fixture goes.
 */
#include "apps/mac/watchdog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "apps/mac/app_test_support.h"

namespace kuvo::mac {
namespace {

using namespace std::chrono_literals;
using testing::appFixture;
using testing::fakeLogStore;

class Watchdog : public appFixture {
 protected:
  void start() {
    make();
    store = std::make_shared<fakeLogStore>(logged.logger());
    // Set before the thread starts, so the loop cannot race with the change.
    app->logs = store;
    std::tie(ctx, cancel) = base::WithCancel(base::Background());
    loop = std::thread([this] { app->watchFrames(ctx); });
  }
  void TearDown() override {
    // Empty in a test that did not call start, such as the signal test.
    if (cancel) cancel();
    if (loop.joinable()) loop.join();
    appFixture::TearDown();
  }
  // One watchdog tick.
  void tick() {
    // Time may move only once the loop is waiting on the clock. The second wait lets it finish its
    // round before the test reads the log.
    clock.BlockUntilPending(1);
    clock.Advance(5s);
    clock.BlockUntilPending(1);
  }

  std::shared_ptr<fakeLogStore> store;
  base::Context ctx;
  base::CancelFunc cancel;
  std::thread loop;
};

TEST_F(Watchdog, AStallIsReportedOnceAndItsEndOnce) {
  start();
  clock.BlockUntilPending(1);
  app->stateChanged();
  tick();
  tick();  // held 10 s
  EXPECT_EQ(logged.count("frames held"), 0);
  tick();  // 15 s
  tick();  // still held: already reported
  EXPECT_EQ(logged.count("msg=\"frames held\""), 1);
  EXPECT_EQ(logged.count("for=15s focused=\"no window\""), 1);
  EXPECT_EQ(logged.count("stacks=/logs/hangs/1.txt"), 1);
  EXPECT_EQ(store->hangs, std::vector<std::string>{"no frame for 15s after a change"});
  app->frames.draw(clock.Now());
  tick();
  // Five ticks of 5 s have passed since the change.
  EXPECT_EQ(logged.count("msg=\"frames resumed\" after=25s"), 1);

  // A second stall within 10 minutes: logged, without a report.
  app->stateChanged();
  for (int i = 0; i < 4; i++) tick();
  EXPECT_EQ(logged.count("msg=\"frames held\""), 2);
  EXPECT_EQ(logged.count("stacks=\"\""), 1);
  EXPECT_EQ(store->hangs.size(), 1u);
}

TEST(WindowStateAnswer, NoWindow) {
  base::FakeClock clock;
  EXPECT_EQ(windowState(nullptr, clock),
            (std::array<std::string, 3>{"no window", "no window", "no window"}));
}

TEST(Durations, RoundToTheSecond) {
  std::pair<base::Duration, const char*> cases[] = {
      {19400ms, "19s"}, {19500ms, "20s"}, {65s, "1m5s"}, {0s, "0s"}};
  // A half second rounds up: 19.5 s gives "20s".
  for (const auto& [d, text] : cases) EXPECT_EQ(roundedSeconds(d), text);
}

TEST_F(Watchdog, HangUpIsLoggedAndIgnoredAndUser1WritesAHeapProfile) {
  make();
  store = std::make_shared<fakeLogStore>(logged.logger());
  app->logs = store;
  // Must come before kill, since either signal would end the process by default.
  app->onSignals();
  ASSERT_EQ(kill(getpid(), SIGHUP), 0);
  while (logged.count("SIGHUP ignored") == 0) std::this_thread::yield();
  ASSERT_EQ(kill(getpid(), SIGUSR1), 0);
  while (logged.count("heap profile") == 0) std::this_thread::yield();
  EXPECT_EQ(logged.count("msg=\"heap profile\" path=/logs/hangs/1-heap.pprof"), 1);
  EXPECT_EQ(logged.count("level=WARN msg=\"SIGHUP ignored\""), 1);
}

}  // namespace
}  // namespace kuvo::mac
