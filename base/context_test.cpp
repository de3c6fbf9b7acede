/*
 * Follows cancellation, deadlines, callbacks and values along chains of derived contexts. Fake
 * clocks let a test reach a deadline without waiting, and their Pending count shows whether a
 * timer exists, while detail::PendingAfterDone shows what still hangs on a parent. Cancel and
 * Advance run the callbacks before they return, so results can be read right after the call. Each
 * fake clock is declared before the contexts that use it, because locals are destroyed in reverse
 * order and the clock must outlive them.
 */
#include "base/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace base {
namespace {

using namespace std::chrono_literals;

// An error distinct from both built-in ones, so a test can tell a cause that was passed on from a
// default.
BASE_DEFINE_ERROR(ErrTestShutdown, "test: shutting down");

TEST(Context, BackgroundIsNeverDone) {
  Context ctx = Background();
  EXPECT_FALSE(ctx.Done());
  EXPECT_FALSE(ctx.Err());
  EXPECT_FALSE(ctx.Deadline());
  EXPECT_EQ(&ctx.clock(), &RealClock());
  // A context that is never done sleeps for the whole duration given, so zero keeps this quick.
  EXPECT_FALSE(ctx.WaitFor(0s));
  auto unregister = ctx.AfterDone([] { ADD_FAILURE() << "background ended"; });
  // The root has no callback list; a flag that is swapped once gives true the first time and false
  // afterwards.
  EXPECT_TRUE(unregister());
  EXPECT_FALSE(unregister());
}

TEST(Context, CancelReachesGrandchildNotParent) {
  auto [parent, cancelParent] = WithCancel(Background());
  auto [child, cancelChild] = WithCancel(parent);
  // A value context has no cancellation state of its own and borrows child's, so grandchild is
  // registered with child.
  Context valued = WithValue(child, "k", 1);
  auto [grandchild, cancelGrandchild] = WithCancel(valued);
  auto [sibling, cancelSibling] = WithCancel(parent);

  cancelSibling();
  EXPECT_TRUE(sibling.Done());
  EXPECT_FALSE(parent.Done());
  EXPECT_FALSE(grandchild.Done());

  // The copied handle keeps the context alive on the other thread. Wait may begin before or after
  // the cancel below and ends either way, since it tests the done flag under the lock.
  auto waiter = std::async(std::launch::async, [g = grandchild] {
    g.Wait();
    return g.Err();
  });
  cancelParent();
  for (const Context& ctx : {parent, child, valued, grandchild}) {
    EXPECT_TRUE(ctx.Done());
    EXPECT_TRUE(Is(ctx.Err(), ErrCanceled()));
  }
  EXPECT_TRUE(Is(waiter.get(), ErrCanceled()));
  EXPECT_TRUE(grandchild.WaitFor(0s));
  // The child already ended with its parent, so this call finds the done flag set and leaves the
  // error alone.
  cancelChild();  // idempotent, error unchanged
  cancelParent();
  EXPECT_TRUE(Is(child.Err(), ErrCanceled()));
}

TEST(Context, CancelCauseIsWhatErrReports) {
  auto [parent, cancel] = WithCancelCause(Background());
  auto [child, cancelChild] = WithCancel(parent);
  cancel(ErrTestShutdown());
  EXPECT_TRUE(Is(parent.Err(), ErrTestShutdown()));
  EXPECT_TRUE(Is(child.Err(), ErrTestShutdown()));

  auto [plain, cancelPlain] = WithCancelCause(Background());
  // A null cause is replaced, or the context would be done while Err still reported nothing.
  cancelPlain(Error());
  EXPECT_TRUE(Is(plain.Err(), ErrCanceled()));
  EXPECT_EQ(plain.Err().Message(), "context canceled");
}

TEST(Context, DerivedFromDoneParentIsDoneAtOnce) {
  auto [parent, cancel] = WithCancelCause(Background());
  cancel(ErrTestShutdown());
  // Registering with a finished parent runs the callback at once, so the child takes over the
  // parent's error before WithCancel returns.
  auto [child, cancelChild] = WithCancel(parent);
  EXPECT_TRUE(Is(child.Err(), ErrTestShutdown()));
  FakeClock clock;
  auto [timed, cancelTimed] = WithTimeout(parent, 1h, &clock);
  EXPECT_TRUE(Is(timed.Err(), ErrTestShutdown()));
  // WithTimeout does set a timer here, then finds the context already done and stops it.
  EXPECT_EQ(clock.Pending(), 0);
}

TEST(Context, DeadlineFiresOnFakeClock) {
  FakeClock clock;
  const TimePoint start = clock.Now();
  auto [ctx, cancel] = WithTimeout(Background(), 5s, &clock);
  auto [child, cancelChild] = WithCancel(ctx);
  EXPECT_EQ(ctx.Deadline(), start + 5s);
  // The child inherits both deadline and clock but sets no timer; it ends through ctx's callback
  // list.
  EXPECT_EQ(child.Deadline(), start + 5s);
  EXPECT_EQ(&child.clock(), &clock);

  clock.Advance(4s);
  EXPECT_FALSE(ctx.Done());
  clock.Advance(1s);
  EXPECT_TRUE(Is(ctx.Err(), ErrDeadlineExceeded()));
  EXPECT_EQ(ctx.Err().Message(), "context deadline exceeded");
  EXPECT_TRUE(Is(child.Err(), ErrDeadlineExceeded()));
  cancel();  // after the deadline: no change
  EXPECT_TRUE(Is(ctx.Err(), ErrDeadlineExceeded()));
}

TEST(Context, EarlierDeadlineWins) {
  FakeClock clock;
  const TimePoint start = clock.Now();
  auto [parent, cancelParent] = WithTimeout(Background(), 5s, &clock);
  auto [later, cancelLater] = WithTimeout(parent, 10s);  // the parent's clock
  EXPECT_EQ(later.Deadline(), start + 5s);
  // The parent ends at 5s and the child asked for 10s, so the child keeps the parent's deadline
  // and relies on the parent's timer.
  EXPECT_EQ(clock.Pending(), 1);  // no timer for a deadline that cannot win
  auto [sooner, cancelSooner] = WithDeadline(parent, start + 2s);
  EXPECT_EQ(sooner.Deadline(), start + 2s);
  // One timer for the parent at 5s and one for sooner at 2s.
  EXPECT_EQ(clock.Pending(), 2);

  clock.Advance(2s);
  EXPECT_TRUE(sooner.Done());
  EXPECT_FALSE(parent.Done());
  clock.Advance(3s);
  EXPECT_TRUE(Is(later.Err(), ErrDeadlineExceeded()));
}

TEST(Context, PastDeadlineIsDoneAtOnce) {
  FakeClock clock;
  auto [ctx, cancel] = WithDeadline(Background(), clock.Now() - 1s, &clock);
  EXPECT_TRUE(Is(ctx.Err(), ErrDeadlineExceeded()));
  auto [zero, cancelZero] = WithTimeout(Background(), 0s, &clock);
  EXPECT_TRUE(zero.Done());
  // With no time left the context is cancelled during creation, before any timer is requested.
  EXPECT_EQ(clock.Pending(), 0);
}

// A limit past the latest time there is waits that long, as the clock's own
// timers do, instead of wrapping round to a deadline already gone.
TEST(Context, TimeoutPastTheLatestTimeIsNotDoneAtOnce) {
  FakeClock clock;
  // The list is built once, before the clock moves. The middle value is one second more than the
  // time left at the start; by its turn the clock has gone another 100000h, so the sum lies
  // further past the end.
  for (Duration timeout : {Duration::max(), Duration::max() - clock.Now().time_since_epoch() + 1s,
                           std::chrono::duration_cast<Duration>(300000h)}) {
    auto [ctx, cancel] = WithTimeout(Background(), timeout, &clock);
    EXPECT_FALSE(ctx.Done()) << timeout.count();
    ASSERT_TRUE(ctx.Deadline());
    EXPECT_GT(*ctx.Deadline(), clock.Now()) << timeout.count();
    clock.Advance(100000h);
    EXPECT_FALSE(ctx.Done()) << timeout.count();
    cancel();
  }
}

TEST(Context, CancelStopsDeadlineTimer) {
  FakeClock clock;
  auto [ctx, cancel] = WithTimeout(Background(), 1h, &clock);
  EXPECT_EQ(clock.Pending(), 1);
  cancel();
  EXPECT_EQ(clock.Pending(), 0);
  EXPECT_TRUE(Is(ctx.Err(), ErrCanceled()));

  // The real timer would need an hour, so the test can only finish quickly if cancel does not wait
  // for it.
  auto [real, cancelReal] = WithTimeout(Background(), 1h);  // RealClock timer
  EXPECT_TRUE(real.Deadline());
  cancelReal();
  EXPECT_TRUE(Is(real.Err(), ErrCanceled()));
}

TEST(Context, AfterDoneRunsInOrderAndUnregisters) {
  auto [ctx, cancel] = WithCancel(Background());
  std::vector<std::string> ran;
  auto unregisterA = ctx.AfterDone([&] { ran.push_back("a"); });
  auto unregisterB = ctx.AfterDone([&] { ran.push_back("b"); });
  // Dropping the returned function does not unregister the callback, so "c" still runs.
  ctx.AfterDone([&] { ran.push_back("c"); });
  EXPECT_TRUE(unregisterB());
  EXPECT_FALSE(unregisterB());
  cancel();
  cancel();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "c"}));
  EXPECT_FALSE(unregisterA());  // it ran

  // On a finished context the callback runs on this thread before AfterDone returns, so ran can be
  // read on the next line.
  auto late = ctx.AfterDone([&] { ran.push_back("late"); });  // already done: at once
  EXPECT_EQ(ran.back(), "late");
  EXPECT_FALSE(late());
}

TEST(Context, AfterDoneSeesDeadlineOnAdvancingThread) {
  FakeClock clock;
  auto [ctx, cancel] = WithTimeout(Background(), 1s, &clock);
  std::thread::id ranOn;
  // The callback holds the context whose list holds the callback. That cycle ends when the
  // deadline moves the list out to run it.
  ctx.AfterDone([&, c = ctx] {
    // The done flag is set before the callbacks start, so they can rely on it.
    EXPECT_TRUE(c.Done());
    ranOn = std::this_thread::get_id();
  });
  clock.Advance(1s);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(Context, EndedChildrenLetGoOfParent) {
  auto [parent, cancelParent] = WithCancel(Background());
  for (int i = 0; i < 100; ++i) {
    auto [child, cancelChild] = WithCancel(parent);
    cancelChild();
  }
  EXPECT_EQ(detail::PendingAfterDone(parent), 0u);
  for (int i = 0; i < 100; ++i) {
    // This loop ends the children by deadline instead of by cancel, and both routes must take the
    // entry off the parent's list.
    FakeClock clock;
    auto [timed, cancelTimed] = WithTimeout(parent, 1s, &clock);
    clock.Advance(1s);
  }
  EXPECT_EQ(detail::PendingAfterDone(parent), 0u);
  {
    // Dropped without cancelling (a leak in the caller) still detaches.
    auto [dropped, cancelDropped] = WithCancel(WithValue(parent, "k", 1));
    // The value context in between is kept alive by its child, and the entry lands on parent's
    // list because that is the state it borrows.
    EXPECT_EQ(detail::PendingAfterDone(parent), 1u);
  }
  // Both the context and its cancel function hold the node, so it goes away once both have left
  // the block, and its destructor detaches it.
  EXPECT_EQ(detail::PendingAfterDone(parent), 0u);
}

TEST(Context, ValuesResolveNearestFirst) {
  // The value is found again only under its exact type. A bare literal would be stored as a const
  // char*, and Value<std::string> would return null.
  Context ctx = WithValue(Background(), "user", std::string("ada"));
  ctx = WithValue(ctx, "attempt", 1);
  auto [child, cancel] = WithCancel(ctx);
  Context shadow = WithValue(child, "attempt", 2);

  ASSERT_NE(shadow.Value<std::string>("user"), nullptr);
  EXPECT_EQ(*shadow.Value<std::string>("user"), "ada");
  EXPECT_EQ(*shadow.Value<int>("attempt"), 2);
  EXPECT_EQ(*child.Value<int>("attempt"), 1);
  // The nearest entry with the key decides, and a type mismatch there gives null without a search
  // further up.
  EXPECT_EQ(shadow.Value<int>("user"), nullptr);  // another type
  EXPECT_EQ(shadow.Value<int>("missing"), nullptr);
  cancel();
  EXPECT_TRUE(shadow.Done());
}

TEST(Context, ConcurrentCancelAndDerive) {
  // Contexts derived and watched on several threads while the root ends.
  for (int round = 0; round < 20; ++round) {
    auto [root, cancel] = WithCancel(Background());
    std::vector<std::future<bool>> workers;
    for (int t = 0; t < 4; ++t) {
      workers.push_back(std::async(std::launch::async, [r = root] {
        bool allDone = true;
        for (int i = 0; i < 50; ++i) {
          auto [child, cancelChild] = WithCancel(r);
          auto [grandchild, cancelGrandchild] = WithCancel(child);
          // The callback writes to this local, so the round may end only when the callback is
          // unregistered or has finished.
          std::atomic<bool> ran = false;
          auto unregister = grandchild.AfterDone([&ran] { ran = true; });
          // Even rounds cancel their own chain while the root's cancel may be doing the same; odd
          // rounds are ended by the root alone, if at all.
          if (i % 2 == 0) cancelChild();
          if (unregister()) continue;
          // Too late to unregister: the context has ended and fn has run or is running.
          allDone = allDone && grandchild.Done();
          while (!ran) std::this_thread::yield();
        }
        // Holds every worker until the root has ended, even when its fifty rounds finished first.
        r.Wait();
        return allDone;
      }));
    }
    // This must come before the get calls, since the workers wait for it. Repeating the test 20
    // times lets the cancel land at different points of their loops.
    cancel();
    for (auto& worker : workers) EXPECT_TRUE(worker.get());
  }
}

}  // namespace
}  // namespace base
