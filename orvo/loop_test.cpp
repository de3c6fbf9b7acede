/*
 * Checks the main-thread queue at two levels. The first tests drive a bare MainLoop whose signal
 * only counts or blocks, so posting, draining, shutdown and close can be observed without a native
 * loop. The later ones go through TestApp, where onMain, await, deliver and offMain rest on the
 * same queue and the thread running the test acts as the main thread. Helper threads are joined
 * before their plain, unsynchronised results are read, because the join is what makes those writes
 * visible.
 */
#include "orvo/loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

#include "base/testing/patience.h"
#include "orvo/app_test_support.h"

namespace orvo {
namespace {

using testing::TestApp;

// ---- The queue itself ----

struct CountingLoop {
  // Declared before loop because the signal closure uses it: members are built in this order and
  // destroyed in reverse, so the counter outlives the loop.
  std::atomic<int> signals = 0;
  MainLoop loop{[this] { signals.fetch_add(1); }};
};

TEST(MainLoop, ABurstOfPostsSignalsOnceAndRunsInOrder) {
  CountingLoop q;
  std::vector<int> ran;
  // Joining before the drain keeps the two phases apart: every post happens on the helper, every
  // closure on the test thread, so ran needs no lock.
  std::thread([&] {
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(q.loop.post([&, i] { ran.push_back(i); }));
  }).join();
  EXPECT_EQ(q.signals.load(), 1);
  q.loop.drain();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(MainLoop, DrainSignalsAgainBeforeEachClosureWhileMoreWait) {
  CountingLoop q;
  std::vector<int> signalsSeen;
  // The three posts leave the count at 1. The drain raises it to 2 before the first closure (two
  // wait) and to 3 before the second (one waits); the third runs alone and still sees 3.
  for (int i = 0; i < 3; ++i) q.loop.post([&] { signalsSeen.push_back(q.signals.load()); });
  q.loop.drain();
  // One for the first post, then one before each closure that had company.
  EXPECT_EQ(signalsSeen, (std::vector<int>{2, 3, 3}));
}

TEST(MainLoop, AClosurePostedWhileDrainingRunsInTheSameDrainAfterTheQueuedOnes) {
  CountingLoop q;
  std::vector<std::string> ran;
  q.loop.post([&] {
    ran.push_back("first");
    // "second" is already queued when this post happens, so the new closure lands behind it.
    q.loop.post([&] { ran.push_back("posted by first"); });
  });
  q.loop.post([&] { ran.push_back("second"); });
  q.loop.drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "posted by first"}));
}

TEST(MainLoop, ShutdownRunsWhatIsQueuedThenRefusesPosts) {
  CountingLoop q;
  std::vector<std::string> ran;
  // The inner post comes while shutdown is draining and must still be accepted, since the queue
  // stops only once it is found empty.
  q.loop.post([&] { q.loop.post([&] { ran.push_back("posted while shutting down"); }); });
  q.loop.shutdown();
  EXPECT_EQ(ran, (std::vector<std::string>{"posted while shutting down"}));
  EXPECT_TRUE(q.loop.stopped());
  EXPECT_FALSE(q.loop.post([&] { ran.push_back("too late"); }));
  // Draining a stopped queue is allowed and finds nothing, so the size stays 1.
  q.loop.drain();
  EXPECT_EQ(ran.size(), 1u);
}

TEST(MainLoop, CloseWaitsForAWakeUpInFlightAndDropsWhatIsQueued) {
  std::latch entered(1);
  std::atomic<bool> release = false, signalReturned = false;
  // Holds the posting thread inside the signal until release is set, which keeps a wake-up in
  // flight while close runs.
  MainLoop loop([&] {
    entered.count_down();
    while (!release.load()) std::this_thread::yield();
    signalReturned = true;
  });
  bool ran = false;
  std::thread poster([&] { loop.post([&] { ran = true; }); });
  // Without this wait close could run before the post, which would then be refused and never
  // signal, leaving nothing to test.
  entered.wait();
  std::thread closer([&] {
    loop.close();
    // The owner may now destroy what the signal touches.
    EXPECT_TRUE(signalReturned.load());
  });
  // Gives close time to start waiting. The assertions hold however the threads are scheduled; the
  // pause only makes the interesting order likely.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release = true;
  closer.join();
  poster.join();
  EXPECT_TRUE(loop.stopped());
  EXPECT_FALSE(loop.post([] {}));
  loop.drain();
  EXPECT_FALSE(ran);
}

// ---- Reaching the main thread ----

TEST(OnMain, RunsInlineOnTheMainThreadEvenInsideADrain) {
  TestApp t;
  std::vector<std::string> ran;
  t.app().post([&] {
    // Queuing this closure and waiting for it would hang, because the thread that has to run it is
    // the one waiting.
    t.app().onMain([&] { ran.push_back("inline"); });
    ran.push_back("after");
  });
  t.app().loop().drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"inline", "after"}));
}

TEST(OnMain, FromAnotherThreadRunsOnTheMainThreadAndWaits) {
  TestApp t;
  std::thread::id ranOn;
  int value = 0;
  std::thread other;
  t.app().WhenReady([&] {
    // Started from WhenReady so that the loop is turning when the helper blocks in onMain; the
    // helper's Quit is what lets run return.
    other = std::thread([&] {
      t.app().onMain([&] { ranOn = std::this_thread::get_id(); });
      value = t.app().onMainValue([] { return 7; });
      t.app().Quit();
    });
  });
  t.run();
  other.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(value, 7);
}

TEST(OnMain, AfterShutdownReturnsAtOnceWithoutRunning) {
  TestApp t;
  t.app().WhenReady([&] { t.app().Quit(); });
  t.run();
  bool ran = false;
  // Starts as true so that the value-initialised false returned by the stopped queue is
  // distinguishable from an untouched variable.
  bool answer = true;
  std::thread([&] {
    t.app().onMain([&] { ran = true; });
    answer = t.app().onMainValue([] { return true; });
  }).join();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(answer);
  EXPECT_FALSE(t.app().post([] {}));
}

TEST(OnMain, AWaiterWhoseClosureIsDroppedByCloseReturns) {
  TestApp t;
  std::atomic<bool> returned = false;
  std::thread waiter([&] {
    // The closure would return 5; 0 shows that it was dropped and the waiter got a
    // value-initialised int.
    EXPECT_EQ(t.app().onMainValue([] { return 5; }), 0);
    returned = true;
  });
  // Nothing drains the queue; closing it must let the waiter go.
  EXPECT_TRUE(base::testing::Eventually([&] { return t.backend().signals() > 0; }));
  t.app().loop().close();
  waiter.join();
  EXPECT_TRUE(returned.load());
}

// ---- Waiting on the main thread ----

TEST(Await, OnTheMainThreadReturnsOnceDeliveredFromAnotherThread) {
  TestApp t;
  Completion<int> completion;
  // Delivery may come before or after await begins. The slot keeps the result, so both orders give
  // 42.
  std::thread other([&] { t.app().deliver(completion, 42); });
  EXPECT_EQ(t.app().await(completion), 42);
  other.join();
}

TEST(Await, OffTheMainThreadBlocksUntilDelivered) {
  TestApp t;
  Completion<std::string> completion;
  std::string got;
  std::thread waiter([&] { got = t.app().await(completion); });
  t.app().deliver(completion, std::string("done"));
  waiter.join();
  EXPECT_EQ(got, "done");
}

TEST(Await, LaterClosuresRunInsideTheNestedLoopOfAnEarlierOne) {
  TestApp t;
  Completion<int> completion;
  std::vector<std::string> ran;
  t.app().WhenReady([&] {
    t.app().post([&] {
      ran.push_back("first waits");
      // Delivered by the closure queued behind this one, which runs inside
      // this wait because the drain signalled the source again.
      ran.push_back("first got " + std::to_string(t.app().await(completion)));
    });
    t.app().post([&] {
      ran.push_back("second delivers");
      t.app().deliver(completion, 5);
    });
    // May also run inside the nested wait, right after the delivery, so await has to return its
    // result even when a quit has been requested.
    t.app().post([&] { t.app().Quit(); });
  });
  t.run();
  EXPECT_EQ(ran, (std::vector<std::string>{"first waits", "second delivers", "first got 5"}));
}

TEST(OffMain, BeforeRunCallsTheFunctionInline) {
  TestApp t;
  std::thread::id ranOn = t.app().offMain([] { return std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(OffMain, WhileRunningRunsInTheBackgroundAndKeepsTheLoopTurning) {
  TestApp t;
  std::thread::id ranOn;
  std::vector<std::string> ran;
  t.app().WhenReady([&] {
    std::latch posted(1);
    ranOn = t.app().offMain([&] {
      // The main thread is waiting for this function, yet still serves the queue.
      t.app().post([&] {
        ran.push_back("served while waiting");
        posted.count_down();
      });
      // Returns only after the main thread has run the closure posted above. If offMain blocked
      // without serving the queue, the two threads would wait for each other forever.
      posted.wait();
      return std::this_thread::get_id();
    });
    ran.push_back("offMain returned");
    t.app().Quit();
  });
  t.run();
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_EQ(ran, (std::vector<std::string>{"served while waiting", "offMain returned"}));
}

// Many threads posting at once: per-thread order kept, nothing lost, all on
// the main thread.
TEST(MainLoop, PostsFromManyThreadsKeepTheirOrder) {
  constexpr int kThreads = 4;
  constexpr int kPosts = 2500;
  TestApp t;
  // For each poster, the index expected next. A plain vector is enough because only closures on
  // the main thread touch it.
  std::vector<int> next(kThreads, 0);
  int outOfOrder = 0;
  int offMain = 0;
  std::atomic<int> remaining = kThreads * kPosts;
  std::vector<std::thread> posters;
  t.app().WhenReady([&] {
    for (int p = 0; p < kThreads; ++p) {
      posters.emplace_back([&, p] {
        for (int i = 0; i < kPosts; ++i) {
          t.app().post([&, p, i] {
            if (next[p] != i) ++outOfOrder;
            // Set from i rather than incremented, so one misplaced closure does not make every
            // later one count as out of order.
            next[p] = i + 1;
            if (!t.app().isMainThread()) ++offMain;
            // fetch_sub returns the value before the subtraction, so just the last of the 10000
            // closures sees 1 and quits. A lost post would keep run from returning.
            if (remaining.fetch_sub(1) == 1) t.app().Quit();
          });
        }
      });
    }
  });
  t.run();
  for (std::thread& poster : posters) poster.join();
  EXPECT_EQ(remaining.load(), 0);
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(offMain, 0);
}

}  // namespace
}  // namespace orvo
