// Timers and observers of a stand-in run loop, on a fake clock.

#include "standin/darwin/run_loop_timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/testing/patience.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

using namespace std::chrono_literals;

class RunLoopTimersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop_ = &Make<RunLoopObject>(*GetRuntime().FindClass("CFRunLoop"));
    loop_->SetClock(clock_);
  }
  void TearDown() override { Send<void>(loop_->AsId(), "release"); }

  Id addTimer(double in, double interval, int* fired) {
    CFRunLoopTimerContext context;
    context.info = fired;
    Id timer = abi::CFRunLoopTimerCreate(
        0, AbsoluteTime(clock_) + in, interval, 0, 0,
        [](Id, void* info) { ++*static_cast<int*>(info); }, &context);
    loop_->AddTimer(timer, kDefaultMode);
    Send<void>(timer, "release");
    return timer;
  }

  RunResult runNow() { return loop_->RunInMode(kDefaultMode, 0s, ReturnAfter::Timeout); }

  base::FakeClock clock_;
  RunLoopObject* loop_ = nullptr;
};

TEST_F(RunLoopTimersTest, AOneShotTimerFiresOnceWhenItsDateComes) {
  int fired = 0;
  addTimer(1, 0, &fired);
  EXPECT_EQ(runNow(), RunResult::TimedOut);
  EXPECT_EQ(fired, 0);
  clock_.Advance(1s);
  runNow();
  EXPECT_EQ(fired, 1);
  // Spent, it has left the loop, which now has nothing to run.
  EXPECT_EQ(runNow(), RunResult::Finished);
  EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTimersTest, ARepeatingTimerSkipsTheDatesItMissed) {
  int fired = 0;
  Id timer = addTimer(1, 1, &fired);
  double start = AbsoluteTime(clock_);
  clock_.Advance(3500ms);
  runNow();
  EXPECT_EQ(fired, 1);
  EXPECT_DOUBLE_EQ(abi::CFRunLoopTimerGetNextFireDate(timer) - start, 4);
  clock_.Advance(500ms);
  runNow();
  EXPECT_EQ(fired, 2);
  abi::CFRunLoopTimerInvalidate(timer);
  clock_.Advance(5s);
  EXPECT_EQ(runNow(), RunResult::Finished);
  EXPECT_EQ(fired, 2);
}

TEST_F(RunLoopTimersTest, AWaitingRunWakesForTheTimerAndObserversHearEachStep) {
  std::vector<Word> heard;
  CFRunLoopObserverContext context;
  context.info = &heard;
  Id observer = abi::CFRunLoopObserverCreate(
      0, ~Word{0}, 1, 0,
      [](Id, Word activity, void* info) {
        static_cast<std::vector<Word>*>(info)->push_back(activity);
      },
      &context);
  loop_->AddObserver(observer, kCommonModes);
  Send<void>(observer, "release");
  int fired = 0;
  addTimer(1, 0, &fired);
  std::thread advancer([&] {
    clock_.BlockUntilPending(1);
    clock_.Advance(1s);  // the timer's date: the loop wakes and fires it
  });
  // Spent, the timer leaves a loop with nothing else to run.
  EXPECT_EQ(loop_->RunInMode(kDefaultMode, 10s, ReturnAfter::Timeout), RunResult::Finished);
  advancer.join();
  EXPECT_EQ(fired, 1);
  ASSERT_GE(heard.size(), 8u);
  EXPECT_EQ((std::vector<Word>(heard.begin(), heard.begin() + 8)),
            (std::vector<Word>{kRunLoopEntry, kRunLoopBeforeTimers, kRunLoopBeforeSources,
                               kRunLoopBeforeWaiting, kRunLoopAfterWaiting, kRunLoopBeforeTimers,
                               kRunLoopBeforeSources, kRunLoopExit}));
}

TEST_F(RunLoopTimersTest, ATimerFarAheadLetsTheRunWaitForItsLimit) {
  // A paused display link parks its timer at 1e12 seconds, beyond what
  // nanoseconds since the epoch can hold.
  int fired = 0;
  addTimer(1e12, 0, &fired);
  std::atomic<bool> waited = false;
  std::thread advancer([&] {
    // A loop that spins never arms its wait: give up after a while rather
    // than hang, and stop it so the test can tell.
    waited = base::testing::Eventually([&] { return clock_.Pending() > 0; });
    if (!waited) loop_->Stop();
    clock_.Advance(10s);
  });
  EXPECT_EQ(loop_->RunInMode(kDefaultMode, 10s, ReturnAfter::Timeout), RunResult::TimedOut);
  advancer.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(fired, 0);
}

// A timer moving its own date from its callout, on the main run loop: the
// pass reads the new date before it waits, so no wake-up costs a pass.
TEST(MainRunLoopTimers, ADateMovedInsideAPassCostsNoExtraPass) {
  constexpr std::string_view kMode = "TimerMovedTestMode";
  base::FakeClock clock;
  RunLoopObject& loop = MainRunLoop();
  loop.SetClock(clock);
  int passes = 0;
  CFRunLoopObserverContext counting;
  counting.info = &passes;
  Id observer = abi::CFRunLoopObserverCreate(
      0, kRunLoopBeforeTimers, 1, 0, [](Id, Word, void* info) { ++*static_cast<int*>(info); },
      &counting);
  loop.AddObserver(observer, kMode);
  Send<void>(observer, "release");
  int fired = 0;
  CFRunLoopTimerContext context;
  context.info = &fired;
  Id timer = abi::CFRunLoopTimerCreate(
      0, AbsoluteTime(clock) + 1, 1e9, 0, 0,
      [](Id self, void* info) {
        int& n = *static_cast<int*>(info);
        if (++n == 2) {
          abi::CFRunLoopTimerInvalidate(self);
          return;
        }
        abi::CFRunLoopTimerSetNextFireDate(self, abi::CFAbsoluteTimeGetCurrent() + 1);
      },
      &context);
  loop.AddTimer(timer, kMode);
  Send<void>(timer, "release");
  std::thread advancer([&] {
    for (int i = 0; i < 2; ++i) {
      clock.BlockUntilPending(1);
      clock.Advance(1s);
    }
  });
  EXPECT_EQ(loop.RunInMode(kMode, 10s, ReturnAfter::Timeout), RunResult::Finished);
  advancer.join();
  loop.SetClock(base::RealClock());
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(passes, 3);  // the first, and one for each date
  abi::CFRunLoopObserverInvalidate(observer);
}

TEST_F(RunLoopTimersTest, AnObserverThatDoesNotRepeatHearsOnce) {
  int calls = 0;
  CFRunLoopObserverContext context;
  context.info = &calls;
  Id observer = abi::CFRunLoopObserverCreate(
      0, kRunLoopEntry, 0, 0, [](Id, Word, void* info) { ++*static_cast<int*>(info); }, &context);
  loop_->AddObserver(observer, kDefaultMode);
  Send<void>(observer, "release");
  int fired = 0;
  addTimer(100, 0, &fired);
  runNow();
  runNow();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace standin::darwin
