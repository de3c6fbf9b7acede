/*
 * Pins down timer behaviour on FakeClock, where the tests move time by hand, and repeats the
 * basics on RealClock with short real waits. The fake tests schedule callbacks, advance the clock
 * on the test's own thread and then read what was recorded, so plain variables are enough there. A
 * Sleep that has to wait blocks on a second thread, and BlockUntilPending is the handshake that
 * must come before the clock moves. Pending shows whether a timer is still waiting or has been let
 * go.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"

namespace base {
namespace {

using namespace std::chrono_literals;

TEST(FakeClock, StartsAtFixedTimeAndAdvances) {
  FakeClock clock;
  EXPECT_EQ(clock.Now().time_since_epoch(), 1767225600s);
  clock.Advance(90s);
  EXPECT_EQ(clock.Since(TimePoint(1767225600s)), 90s);
  FakeClock other(TimePoint(10s));
  EXPECT_EQ(other.Now(), TimePoint(10s));
}

TEST(FakeClock, FiresInDueOrderSeeingTheirDueTime) {
  FakeClock clock(TimePoint(0s));
  std::vector<std::string> fired;
  // The returned callback reads the clock when it fires, not when it is scheduled. It copies name,
  // because the parameter is gone by then.
  auto record = [&](std::string name) {
    return [&, name] {
      fired.push_back(name + "@" + std::to_string(clock.Now().time_since_epoch() / 1s));
    };
  };
  clock.AfterFunc(3s, record("c"));
  clock.AfterFunc(1s, record("a"));
  clock.AfterFunc(2s, record("b1"));
  clock.AfterFunc(2s, record("b2"));  // same instant: scheduling order
  clock.AfterFunc(0s, record("now"));
  // Scheduled while firing: 1s + 1s falls inside the advance, 1s + 5s does not.
  clock.AfterFunc(1s, [&] {
    clock.AfterFunc(1s, record("chained"));
    clock.AfterFunc(5s, record("late"));
  });
  clock.AfterFunc(4s, record("outside"));
  // A delay of 0s still counts here: it waits for the next advance instead of running inside
  // AfterFunc.
  EXPECT_EQ(clock.Pending(), 7);

  clock.Advance(3s);
  // "chained" is due at 2s like b1 and b2 but was scheduled last, while the clock stood at 1s, so
  // it follows them. A timer due exactly at the end of the advance, c at 3s, fires too.
  EXPECT_EQ(fired, (std::vector<std::string>{"now@0", "a@1", "b1@2", "b2@2", "chained@2", "c@3"}));
  EXPECT_EQ(clock.Now(), TimePoint(3s));
  EXPECT_EQ(clock.Pending(), 2);

  fired.clear();
  // The result is the distance moved: from 3s to 4s here, then from 4s to 6s for "late".
  EXPECT_EQ(clock.AdvanceToNext(), 1s);
  EXPECT_EQ(fired, std::vector<std::string>{"outside@4"});
  EXPECT_EQ(clock.AdvanceToNext(), 2s);
  EXPECT_EQ(fired.back(), "late@6");
  EXPECT_EQ(clock.AdvanceToNext(), 0s);  // nothing pending: stays put
  EXPECT_EQ(clock.Now(), TimePoint(6s));
}

TEST(FakeClock, StopAndReset) {
  FakeClock clock(TimePoint(0s));
  int fires = 0;
  TimePoint firedAt;
  auto timer = clock.AfterFunc(5s, [&] {
    ++fires;
    firedAt = clock.Now();
  });
  auto stopped = clock.AfterFunc(1s, [&] { ADD_FAILURE() << "stopped timer fired"; });
  EXPECT_TRUE(stopped->Stop());
  EXPECT_FALSE(stopped->Stop());
  EXPECT_FALSE(stopped->Reset(3s));  // a stopped timer can be re-armed...
  EXPECT_TRUE(stopped->Stop());      // ...and stopped again

  clock.Advance(2s);
  EXPECT_TRUE(timer->Reset(5s));  // pending: moved to 7s
  // This passes the original due time of 5s and stops at 6s, so a timer left at its old place
  // would show up in fires.
  clock.Advance(4s);
  EXPECT_EQ(fires, 0);
  clock.Advance(1s);
  EXPECT_EQ(fires, 1);
  EXPECT_EQ(firedAt, TimePoint(7s));
  EXPECT_FALSE(timer->Stop());

  EXPECT_FALSE(timer->Reset(1s));  // fired: re-armed anyway
  clock.Advance(1s);
  EXPECT_EQ(fires, 2);
  EXPECT_EQ(clock.Pending(), 0);
}

TEST(FakeClock, TimerOutlivesClock) {
  std::shared_ptr<Timer> timer;
  {
    FakeClock clock;
    timer = clock.AfterFunc(1s, [] {});
  }
  // The handle is shared and may outlast its clock; both calls then answer false, as nothing can
  // be armed any more.
  EXPECT_FALSE(timer->Stop());
  EXPECT_FALSE(timer->Reset(1s));
}

TEST(FakeClockDeathTest, MisuseStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // other tests leave threads behind
  FakeClock clock;
  EXPECT_DEATH(clock.Advance(-1s), "base: FakeClock.Advance given a negative duration");
  clock.AfterFunc(1s, [&] { clock.Advance(1s); });
  EXPECT_DEATH(clock.Advance(1s), "base: FakeClock.Advance called from a timer callback");
}

TEST(Clock, SleepEndsWhenTimeComes) {
  FakeClock clock;
  auto slept = std::async(std::launch::async, [&] { return clock.Sleep(Background(), 10min); });
  // Without this wait the advances could run before Sleep has set its timer. The ten minutes would
  // then count from a later start and get() would block for good.
  clock.BlockUntilPending(1);
  clock.Advance(9min);
  // A zero wait only polls the future, with nine of the ten minutes gone.
  EXPECT_EQ(slept.wait_for(0s), std::future_status::timeout);
  clock.Advance(1min);
  EXPECT_FALSE(slept.get());
}

TEST(Clock, SleepWokenByCancel) {
  FakeClock clock;
  auto [ctx, cancel] = WithCancel(Background());
  auto slept = std::async(std::launch::async, [&, ctx = ctx] { return clock.Sleep(ctx, 1h); });
  clock.BlockUntilPending(1);
  cancel();
  EXPECT_TRUE(Is(slept.get(), ErrCanceled()));
  EXPECT_EQ(clock.Pending(), 0);  // the sleep's timer is gone
}

TEST(Clock, SleepReturnsAtOnce) {
  FakeClock clock;
  auto [ctx, cancel] = WithCancel(Background());
  // Nobody advances the clock in this test, so a Sleep that waited at all would hang it.
  EXPECT_FALSE(clock.Sleep(ctx, 0s));
  EXPECT_FALSE(clock.Sleep(ctx, -1s));
  cancel();
  EXPECT_TRUE(Is(clock.Sleep(ctx, 1h), ErrCanceled()));
  EXPECT_EQ(clock.Pending(), 0);
}

TEST(RealClock, TimersFireAndStop) {
  Clock& clock = RealClock();
  auto wall = std::chrono::system_clock::now();
  EXPECT_LT(std::chrono::abs(clock.Now() - wall), 1min);

  auto never = clock.AfterFunc(1h, [] { ADD_FAILURE() << "stopped timer fired"; });
  std::promise<std::thread::id> fired;
  // The returned handle is dropped at once and the timer still fires. Waiting on the future below
  // keeps the promise alive until the callback has used it.
  clock.AfterFunc(1ms, [&] { fired.set_value(std::this_thread::get_id()); });
  std::promise<void> immediate;
  clock.AfterFunc(-1s, [&] { immediate.set_value(); });
  EXPECT_NE(fired.get_future().get(), std::this_thread::get_id());
  immediate.get_future().get();
  EXPECT_TRUE(never->Stop());
}

// Delays come from outside input; one past the latest time there is waits
// that long instead of wrapping round to fire at once.
TEST(Clock, ADelayPastTheLatestTimeNeverFallsDue) {
  FakeClock fake;
  // The fake clock starts well after the epoch, so adding either of the first two to its time
  // would overflow. The third is three times the advance below, so it must still be waiting
  // afterwards.
  const std::vector<Duration> delays = {Duration::max(), Duration::max() - 1s,
                                        std::chrono::duration_cast<Duration>(300000h)};
  for (Duration d : delays) fake.AfterFunc(d, [] { ADD_FAILURE() << "a far timer fired"; });
  std::shared_ptr<Timer> reset = fake.AfterFunc(1s, [] { ADD_FAILURE() << "a reset timer fired"; });
  EXPECT_TRUE(reset->Reset(Duration::max()));
  fake.Advance(100000h);
  // Three far timers and the one that Reset moved.
  EXPECT_EQ(fake.Pending(), 4);

  std::shared_ptr<Timer> far =
      RealClock().AfterFunc(Duration::max(), [] { ADD_FAILURE() << "a far real timer fired"; });
  std::promise<void> near;
  RealClock().AfterFunc(1ms, [&] { near.set_value(); });
  // Once the short timer has fired, a far one that had wrapped into the past would have been due
  // before it. Stop answering true then shows that it is still waiting.
  near.get_future().get();
  EXPECT_TRUE(far->Stop());
}

TEST(RealClock, SleepWaitsAtLeastTheDuration) {
  auto start = std::chrono::steady_clock::now();
  RealClock().Sleep(2ms);
  // Only the lower bound is checked, since a busy machine may wake the thread late. The steady
  // clock keeps a wall clock adjustment out of the measurement.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2ms);
}

}  // namespace
}  // namespace base
