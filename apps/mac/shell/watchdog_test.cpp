#include "apps/mac/shell/watchdog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/mac/shell/app_test_support.h"
#include "base/testing/patience.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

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
    app->logs = store;
    std::tie(ctx, cancel) = base::WithCancel(base::Background());
    loop = std::thread([this] { app->watchFrames(ctx); });
  }
  void TearDown() override {
    if (cancel) cancel();
    if (loop.joinable()) loop.join();
    appFixture::TearDown();
  }
  // One watchdog tick.
  void tick() {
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
  EXPECT_EQ(logged.count("msg=\"frames resumed\" after=25s"), 1);

  // A second stall within 10 minutes: logged, without a report.
  app->stateChanged();
  for (int i = 0; i < 4; i++) tick();
  EXPECT_EQ(logged.count("msg=\"frames held\""), 2);
  EXPECT_EQ(logged.count("stacks=\"\""), 1);
  EXPECT_EQ(store->hangs.size(), 1u);
}

// The watchdog asking a real main window, over the framework's test backend:
// the UI thread keeps turning while a helper thread moves the clock, except
// where a test blocks it on purpose.
class WatchdogWindow : public Watchdog {
 protected:
  // Runs the application with a main window until helper has returned;
  // block keeps the UI thread busy until helper sets unblock instead. The
  // tasks that ask the window are threads the test joins, so none is left
  // waiting for a UI thread that has gone.
  void runWith(std::function<void()> helper, bool block = false) {
    app->dispatch = [this](std::function<void()> fn) {
      std::lock_guard<std::mutex> lock(asksMu);
      asks.emplace_back(std::move(fn));
    };
    framework.runWith([&] {
      app->createMainWindow();
      before(*app->mainWindow());
      helper_ = std::thread([&] {
        helper();
        unblock = true;
        // Joined outside the lock: a task still asking waits for the UI
        // thread, which may itself be handing a new task over.
        for (;;) {
          std::vector<std::thread> joining;
          {
            std::lock_guard<std::mutex> lock(asksMu);
            joining.swap(asks);
          }
          if (joining.empty()) break;
          for (std::thread& t : joining) t.join();
        }
        done = true;
      });
      if (block) {
        while (!unblock) std::this_thread::yield();
      }
      waitDone();
    });
    helper_.join();
  }
  void waitDone() {
    if (done) return;
    framework.later([this] { waitDone(); });
  }
  void waitLogged(const std::string& text) {
    ASSERT_TRUE(base::testing::Eventually([&] { return logged.count(text) > 0; })) << text;
  }

  std::function<void(orvo::Window&)> before = [](orvo::Window&) {};
  orvo::testing::WindowApp framework;
  std::atomic<bool> unblock = false;
  std::atomic<bool> done = false;
  std::mutex asksMu;  // guards asks
  std::vector<std::thread> asks;
  std::thread helper_;
};

TEST_F(WatchdogWindow, AHiddenWindowIsHeldOutOfFocusWithoutAReportOrAResumedLine) {
  start();
  before = [](orvo::Window& w) { w.Hide(); };
  // A stall long enough to ask the window; the watchdog waits for its answer
  // before the clock moves on.
  auto stall = [&](int lines) {
    app->stateChanged();
    for (int i = 0; i < 3; i++) {
      clock.BlockUntilPending(1);
      clock.Advance(5s);
    }
    EXPECT_TRUE(base::testing::Eventually(
        [&] { return logged.count("frames held out of focus") >= lines; }));
  };
  runWith([&] {
    clock.BlockUntilPending(1);
    stall(1);
    app->frames.draw(clock.Now());
    tick();    // drawn: the stall is over, without a line
    stall(2);  // a new stall is said again
  });
  EXPECT_EQ(logged.count("msg=\"frames held out of focus\" for=15s visible=false minimized=false"),
            2);
  EXPECT_EQ(logged.count("msg=\"frames held\""), 0);
  EXPECT_EQ(logged.count("frames resumed"), 0);
  EXPECT_TRUE(store->hangs.empty());
}

TEST_F(WatchdogWindow, ABlockedUiThreadAnswersQuestionMarksAndIsReported) {
  start();
  runWith(
      [&] {
        clock.BlockUntilPending(1);
        app->stateChanged();
        for (int i = 0; i < 3; i++) {
          clock.BlockUntilPending(1);
          clock.Advance(5s);
        }
        // The watchdog now waits for the window's answer, 2 seconds at most;
        // the UI thread stays busy until this helper returns.
        clock.BlockUntilPending(1);
        clock.Advance(2s);
        waitLogged("frames held");
      },
      /*block=*/true);
  EXPECT_EQ(logged.count("focused=? visible=? minimized=?"), 1);
  EXPECT_EQ(store->hangs.size(), 1u);
}

TEST(WindowStateAnswer, NoWindow) {
  base::FakeClock clock;
  EXPECT_EQ(windowState(nullptr, clock, [](std::function<void()>) { FAIL() << "nothing to ask"; }),
            (std::array<std::string, 3>{"no window", "no window", "no window"}));
}

TEST(Durations, RoundToTheSecond) {
  std::pair<base::Duration, const char*> cases[] = {
      {19400ms, "19s"}, {19500ms, "20s"}, {65s, "1m5s"}, {0s, "0s"}};
  for (const auto& [d, text] : cases) EXPECT_EQ(roundedSeconds(d), text);
}

TEST_F(Watchdog, HangUpIsLoggedAndIgnoredAndUser1WritesAHeapProfile) {
  make();
  store = std::make_shared<fakeLogStore>(logged.logger());
  app->logs = store;
  app->onSignals();
  ASSERT_EQ(kill(getpid(), SIGHUP), 0);
  ASSERT_TRUE(base::testing::Eventually([&] { return logged.count("SIGHUP ignored") > 0; }));
  ASSERT_EQ(kill(getpid(), SIGUSR1), 0);
  ASSERT_TRUE(base::testing::Eventually([&] { return logged.count("heap profile") > 0; }));
  EXPECT_EQ(logged.count("msg=\"heap profile\" path=/logs/hangs/1-heap.pprof"), 1);
  EXPECT_EQ(logged.count("level=WARN msg=\"SIGHUP ignored\""), 1);
}

}  // namespace
}  // namespace kuvo::mac
