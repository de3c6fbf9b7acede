// The stand-in application: events, the run loop on a fake clock, launching
// order and modal sessions.

#include "standin/appkit/application.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/clock.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/event.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/test_support.h"

namespace standin::appkit {
namespace {

using darwin::Send;
using namespace std::chrono_literals;

constexpr std::uint64_t kAll = ~std::uint64_t{0};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Install();
    SetClock(clock_);
    app_ = SharedApplication();
    while (Id e = Application().Take(kAll, true)) Send<void>(e, "release");
  }
  // The fixture owns clock_, so the real clock has to be back in place before the fixture is
  // destroyed.
  void TearDown() override { SetClock(base::RealClock()); }

  Id Date(double seconds) {
    return Send<Id>(darwin::GetRuntime().FindClass("NSDate")->AsId(),
                    "dateWithTimeIntervalSinceNow:", seconds);
  }

  base::FakeClock clock_;
  Id app_ = 0;
  darwin::testing::ScopedPool pool_;
};

TEST_F(ApplicationTest, NextEventWaitsOnTheClockUntilTheDate) {
  std::atomic<bool> returned = false;
  std::thread advancer([&] {
    // Advancing before the wait is pending could move the clock before the date is computed. With
    // the date 0.5 s ahead, 499 ms must leave the wait running and the last 1 ms must end it.
    clock_.BlockUntilPending(1);
    clock_.Advance(499ms);
    EXPECT_FALSE(returned.load());
    clock_.Advance(1ms);
  });
  Id event = Send<Id>(app_, "nextEventMatchingMask:untilDate:inMode:dequeue:", kAll, Date(0.5),
                      darwin::ConstantString("kCFRunLoopDefaultMode"), true);
  returned = true;
  advancer.join();
  EXPECT_EQ(event, 0u);
}

TEST_F(ApplicationTest, PostedEventEndsTheWaitAndComesBackWithItsFields) {
  std::thread poster([&] {
    // The event is autoreleased on this thread, which therefore needs its own pool; the queue
    // holds a separate reference.
    darwin::testing::ScopedPool pool;
    clock_.BlockUntilPending(1);
    Id event = Send<Id>(darwin::GetRuntime().FindClass("NSEvent")->AsId(),
                        "otherEventWithType:location:modifierFlags:timestamp:windowNumber:"
                        "context:subtype:data1:data2:",
                        Word{15}, darwin::CGPoint{}, Word{0}, 0.0, std::int64_t{0}, Word{0},
                        std::int64_t{28007}, std::int64_t{7}, std::int64_t{0});
    Send<void>(app_, "postEvent:atStart:", event, true);
  });
  // Nothing advances the clock here, so the date a million seconds away can't end the wait; the
  // post has to.
  Id event = Send<Id>(app_, "nextEventMatchingMask:untilDate:inMode:dequeue:", kAll, Date(1e6),
                      darwin::ConstantString("kCFRunLoopDefaultMode"), true);
  poster.join();
  ASSERT_NE(event, 0u);
  EXPECT_EQ(Send<Word>(event, "type"), 15u);
  EXPECT_EQ(Send<std::int16_t>(event, "subtype"), 28007);
  EXPECT_EQ(Send<std::int64_t>(event, "data1"), 7);
}

TEST_F(ApplicationTest, AbortModalEndsTheSessionFromARunLoopSource) {
  Id window =
      Send<Id>(Send<Id>(darwin::GetRuntime().FindClass("NSWindow")->AsId(), "alloc"),
               "initWithContentRect:styleMask:backing:defer:", darwin::CGRect{{0, 0}, {100, 100}},
               Word{1}, Word{2}, false);
  Id event = NewSystemEvent([&] {
    EXPECT_EQ(Send<Id>(app_, "modalWindow"), window);
    Send<void>(app_, "abortModal");
  });
  // Queued before the modal session starts, the event is dispatched inside it, where modalWindow
  // is set and abortModal has a session to end.
  Application().Post(event, false);
  Send<void>(event, "release");
  EXPECT_EQ(Send<std::int64_t>(app_, "runModalForWindow:", window), kModalResponseAbort);
  EXPECT_EQ(Send<Id>(app_, "modalWindow"), 0u);
  Send<void>(window, "close");
}

}  // namespace
}  // namespace standin::appkit
