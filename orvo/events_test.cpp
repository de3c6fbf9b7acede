/*
 * Exercises the listener list through adding, removing and firing, with plain counters and vectors
 * recording who was called. Most cases turn on one rule: a firing works on a snapshot taken at its
 * start, so changes made by a listener show only in the next firing. The remaining cases cover
 * ids, one-shot listeners, threads and the shared event record.
 */
#include "orvo/events.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace orvo {
namespace {

TEST(Listeners, FireInRegistrationOrderWithTheSameArgument) {
  Listeners<const std::string&> list;
  std::vector<std::string> heard;
  list.add([&](const std::string& s) { heard.push_back("a " + s); });
  list.add([&](const std::string& s) { heard.push_back("b " + s); });
  list.fire("x");
  EXPECT_EQ(heard, (std::vector<std::string>{"a x", "b x"}));
}

TEST(Listeners, ASelfRemovingListenerIsCalledOnceInThatFiringAndNeverAgain) {
  Listeners<> list;
  int selfCalls = 0;
  int otherCalls = 0;
  Unsubscribe stop;
  // The listener captures `stop` by reference because the variable is assigned only after add
  // returns; it is set by the time the list fires. The call to stop() can take the list's lock
  // because firing has released it.
  stop = list.add([&] {
    ++selfCalls;
    stop();
  });
  list.add([&] { ++otherCalls; });
  list.fire();
  list.fire();
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(otherCalls, 2);
  EXPECT_EQ(list.len(), 1u);
}

TEST(Listeners, AListenerAddedDuringAFiringWaitsForTheNextOne) {
  Listeners<> list;
  int added = 0;
  bool once = false;
  list.add([&] {
    // Without this guard the second firing would add another listener, and the list would grow
    // with each one.
    if (once) return;
    once = true;
    list.add([&] { ++added; });
  });
  list.fire();
  EXPECT_EQ(added, 0);
  list.fire();
  EXPECT_EQ(added, 1);
}

TEST(Listeners, ARemovedListenerInTheSnapshotStillRunsInThatFiring) {
  Listeners<> list;
  int second = 0;
  Unsubscribe stopSecond;
  // stopSecond is still empty when this listener is added; it must be assigned before the first
  // firing, since calling an empty std::function throws.
  list.add([&] { stopSecond(); });
  stopSecond = list.add([&] { ++second; });
  list.fire();
  EXPECT_EQ(second, 1);
  list.fire();
  EXPECT_EQ(second, 1);
}

TEST(Listeners, IdsAreNeverReused) {
  Listeners<> list;
  std::vector<int> called;
  for (int i = 1; i <= 3; ++i) list.add([&, i] { called.push_back(i); });
  list.remove(2);
  list.add([&] { called.push_back(4); });
  // The new listener got id 4, not the freed 2.
  list.remove(2);
  list.remove(4);
  list.fire();
  EXPECT_EQ(called, (std::vector<int>{1, 3}));
}

TEST(Listeners, UnsubscribingTwiceOrAfterTheListDiedIsHarmless) {
  Unsubscribe stop;
  {
    Listeners<> list;
    stop = list.add([] {});
    Unsubscribe keep = list.add([] {});
    stop();
    stop();
    EXPECT_EQ(list.len(), 1u);
  }
  // The list is gone, so the weak pointer inside the function no longer locks and the call does
  // nothing.
  stop();
}

TEST(Listeners, AOneShotListenerIsDroppedByTheFirstSnapshot) {
  Listeners<int> list;
  int once = 0;
  int always = 0;
  list.add([&](int v) { once += v; }, ListenerLife::kOneShot);
  list.add([&](int v) { always += v; });
  EXPECT_EQ(list.len(), 2u);
  std::vector<Listeners<int>::Callback> callbacks = list.snapshot();
  EXPECT_EQ(callbacks.size(), 2u);
  EXPECT_EQ(list.len(), 1u);  // dropped as the snapshot was taken
  // Only the persistent listener is left in the list. The one-shot callback was copied into
  // `callbacks`, which this test does not call, so `once` stays 0.
  list.fire(5);
  EXPECT_EQ(once, 0);
  EXPECT_EQ(always, 5);
}

TEST(Listeners, FiringAnEmptyListCallsNothing) {
  Listeners<> list;
  EXPECT_TRUE(list.snapshot().empty());
  EXPECT_EQ(list.snapshot().capacity(), 0u);
  list.fire();
}

TEST(Listeners, ThreadsMayAddRemoveAndFireAtOnce) {
  Listeners<> list;
  std::atomic<int> calls = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        Unsubscribe stop = list.add([&] { calls.fetch_add(1); });
        // Another thread's firing may call this listener too, so the total can exceed 4 * 500 =
        // 2000 and only a lower bound is checked.
        list.fire();
        stop();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(list.len(), 0u);
  EXPECT_GE(calls.load(), 2000);  // each firing saw at least its own listener
}

TEST(Preventable, TheSameRecordReachesEveryListener) {
  Listeners<QuitEvent&> list;
  bool secondSawIt = false;
  list.add([](QuitEvent& e) { e.PreventDefault(); });
  list.add([&](QuitEvent& e) { secondSawIt = e.DefaultPrevented(); });
  QuitEvent event;
  list.fire(event);
  EXPECT_TRUE(secondSawIt);
  EXPECT_TRUE(event.DefaultPrevented());
  EXPECT_FALSE(QuitEvent().DefaultPrevented());
}

}  // namespace
}  // namespace orvo
