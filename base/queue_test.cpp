/*
 * Checks Slot and Queue from one thread, where each step has an exact result, and across threads,
 * where a task may block in Take or Pop while the test body puts, closes or cancels. No test
 * sleeps: the expected result is the same whichever side reaches the lock first, and the timeout
 * runs on a FakeClock. Results come back through futures, so the expectations on them run after
 * the task has finished.
 */
#include "base/queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <vector>

#include "base/go.h"

namespace base {
namespace {

using namespace std::chrono_literals;

TEST(Slot, TryPutRefusesWhenFull) {
  Slot<> kick;
  EXPECT_FALSE(kick.IsFull());
  EXPECT_TRUE(kick.TryPut());
  EXPECT_FALSE(kick.TryPut());  // kicks fold into one
  EXPECT_TRUE(kick.IsFull());
  // TryTake returns an optional monostate, so this tests whether a kick was there, not its value.
  EXPECT_TRUE(kick.TryTake());
  EXPECT_FALSE(kick.TryTake());
  EXPECT_TRUE(kick.TryPut());
}

TEST(Slot, PutFollowsPolicy) {
  struct Case {
    WhenFull policy;
    int kept;
  };
  // With kKeepFirst the 1 survives every later put; with kKeepLatest the slot goes from 1 to 2 to
  // 3, and the refused 9 never gets in.
  for (const Case& c : {Case{WhenFull::kKeepFirst, 1}, Case{WhenFull::kKeepLatest, 3}}) {
    Slot<int> slot(c.policy);
    slot.Put(1);
    slot.Put(2);
    EXPECT_FALSE(slot.TryPut(9));  // never replaces
    slot.Put(3);
    EXPECT_EQ(slot.Take(), c.kept);
    EXPECT_FALSE(slot.IsFull());
  }
}

TEST(Slot, TakeWaitsForPutOrContext) {
  Slot<std::string> slot;
  // If Put wins the race, Take finds its condition already true and does not wait, so a wake-up
  // sent before the wait is not lost.
  auto taken = std::async(std::launch::async, [&] { return slot.Take(); });
  slot.Put("hello");
  EXPECT_EQ(taken.get(), "hello");

  FakeClock clock;
  auto [ctx, cancel] = WithTimeout(Background(), 1s, &clock);
  // The init-capture gives the task its own copy of the context; structured bindings could not be
  // captured directly before C++20.
  auto timedOut = std::async(std::launch::async, [&, ctx = ctx] { return slot.Take(ctx); });
  clock.Advance(1s);
  EXPECT_EQ(timedOut.get(), std::nullopt);
  EXPECT_TRUE(Is(ctx.Err(), ErrDeadlineExceeded()));

  slot.Put("pending");  // a value already there beats a done context
  EXPECT_EQ(slot.Take(ctx), "pending");
}

TEST(Queue, FirstInFirstOutThenDrainAfterClose) {
  Queue<std::unique_ptr<int>> queue;  // move-only values
  EXPECT_EQ(queue.TryPop(), std::nullopt);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.Push(std::make_unique<int>(i)));
  // The first star opens the optional, the second the unique_ptr.
  EXPECT_EQ(**queue.TryPop(), 0);
  queue.Close();
  queue.Close();
  EXPECT_TRUE(queue.IsClosed());
  EXPECT_FALSE(queue.Push(std::make_unique<int>(9)));
  // Of 0, 1 and 2 the first is already popped, and the 9 pushed after the close is not counted.
  EXPECT_EQ(queue.Size(), 2u);
  EXPECT_EQ(**queue.Pop(), 1);
  EXPECT_EQ(**queue.Pop(Background()), 2);
  EXPECT_EQ(queue.Pop(), std::nullopt);
  EXPECT_EQ(queue.Pop(Background()), std::nullopt);
}

TEST(Queue, PopWithContextEndsOnCancel) {
  Queue<int> queue;
  auto [ctx, cancel] = WithCancel(Background());
  auto popped = std::async(std::launch::async, [&, ctx = ctx] { return queue.Pop(ctx); });
  cancel();
  EXPECT_EQ(popped.get(), std::nullopt);
  queue.Push(5);
  EXPECT_EQ(queue.Pop(ctx), 5);  // queued values still come out
  EXPECT_FALSE(queue.IsClosed());
}

TEST(Queue, SeveralProducersAndConsumersDrainOnClose) {
  constexpr int kProducers = 4;
  constexpr int kConsumers = 3;
  constexpr int kEach = 500;
  Queue<std::pair<int, int>> queue;  // (producer, sequence)
  // Close must come after the last Push, or a producer would get false and fail its expectation.
  // The latch provides that order, as the Go calls keep no handle to wait on here.
  std::latch produced(kProducers);
  for (int p = 0; p < kProducers; ++p) {
    Go([&, p] {
      for (int i = 0; i < kEach; ++i) EXPECT_TRUE(queue.Push({p, i}));
      produced.count_down();
    });
  }
  std::vector<std::future<std::vector<std::pair<int, int>>>> consumers;
  for (int c = 0; c < kConsumers; ++c) {
    consumers.push_back(std::async(std::launch::async, [&] {
      std::vector<std::pair<int, int>> got;
      while (std::optional<std::pair<int, int>> item = queue.Pop()) got.push_back(*item);
      return got;
    }));
  }
  produced.wait();
  queue.Close();

  std::vector<int> perProducer(kProducers, 0);
  for (auto& consumer : consumers) {
    // A consumer sees only part of the queue, but in queue order, so one producer's numbers may
    // skip (0, 3, 7) yet must rise. Starting at -1 lets sequence 0 pass.
    std::vector<int> last(kProducers, -1);
    for (const auto& [producer, sequence] : consumer.get()) {
      EXPECT_GT(sequence, last[producer]);  // each producer's order survives
      last[producer] = sequence;
      ++perProducer[producer];
    }
  }
  for (int count : perProducer) EXPECT_EQ(count, kEach);
}

TEST(Queue, MayBeDestroyedRightAfterACancelledPop) {
  // The cancel's wake-up may still be on its way when Pop returns.
  for (int i = 0; i < 200; ++i) {
    // Held by pointer so that reset ends its life at a chosen moment, while the other thread may
    // still be inside cancel. The repeats give that overlap many chances to occur.
    auto queue = std::make_unique<Queue<int>>();
    auto [ctx, cancel] = WithCancel(Background());
    Go([cancel = cancel] { cancel(); });
    EXPECT_EQ(queue->Pop(ctx), std::nullopt);
    queue.reset();
  }
}

}  // namespace
}  // namespace base
