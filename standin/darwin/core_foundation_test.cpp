/*
 * Drives the real main run loop with sources whose callbacks count into a Counter. The tests share
 * that loop, so MainLoopSource takes its source out again at the end of a scope, and the Counter
 * is declared before it to outlive the callbacks. Zero-wait runs check single passes, and one-hour
 * runs check that another thread can end a wait.
 */
#include "standin/darwin/core_foundation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

using namespace std::chrono_literals;

struct Counter {
  std::atomic<int> performed{0};
  // A balance, not a total: retain adds one and release takes one away, so 0 means both were
  // called equally often.
  int retained = 0;
  int scheduled = 0;
  int cancelled = 0;
};

CFRunLoopSourceContext contextFor(Counter& c) {
  CFRunLoopSourceContext context;
  context.info = &c;
  context.retain = [](const void* info) {
    static_cast<Counter*>(const_cast<void*>(info))->retained++;
    return info;
  };
  context.release = [](const void* info) {
    static_cast<Counter*>(const_cast<void*>(info))->retained--;
  };
  context.schedule = [](void* info, Id, Id) { static_cast<Counter*>(info)->scheduled++; };
  context.cancel = [](void* info, Id, Id) { static_cast<Counter*>(info)->cancelled++; };
  context.perform = [](void* info) { static_cast<Counter*>(info)->performed++; };
  return context;
}

// A source of the main run loop, removed and released when the test ends.
class MainLoopSource {
 public:
  explicit MainLoopSource(Counter& c, std::string_view mode = kCommonModes) : mode_(mode) {
    CFRunLoopSourceContext context = contextFor(c);
    source_ = abi::CFRunLoopSourceCreate(0, 0, &context);
    abi::CFRunLoopAddSource(abi::CFRunLoopGetMain(), source_, ConstantString(mode));
    abi::CFRelease(source_);  // the loop keeps it
  }
  // Has to name the mode used to add the source, as entries match by name. This drops the last
  // reference, so the source releases its info.
  ~MainLoopSource() { MainRunLoop().RemoveSource(source_, mode_); }
  Id get() const { return source_; }

 private:
  std::string mode_;
  Id source_ = 0;
};

TEST(RunLoop, SignalledSourceIsPerformedOnceInEveryCommonMode) {
  Counter c;
  {
    MainLoopSource source(c);
    EXPECT_EQ(c.retained, 1);
    EXPECT_EQ(c.scheduled, 1);
    RunLoopObject& loop = MainRunLoop();
    // The unsignalled source keeps the mode from being empty, so the pass ends as TimedOut, not
    // Finished.
    EXPECT_EQ(loop.RunInMode(kDefaultMode, 0s, ReturnAfter::SourceHandled), RunResult::TimedOut);
    abi::CFRunLoopSourceSignal(source.get());
    EXPECT_EQ(loop.RunInMode(kDefaultMode, 0s, ReturnAfter::SourceHandled),
              RunResult::HandledSource);
    EXPECT_EQ(c.performed, 1);
    EXPECT_EQ(loop.RunInMode(kDefaultMode, 0s, ReturnAfter::SourceHandled), RunResult::TimedOut);
    abi::CFRunLoopSourceSignal(source.get());
    EXPECT_EQ(loop.RunInMode("NSEventTrackingRunLoopMode", 0s, ReturnAfter::SourceHandled),
              RunResult::HandledSource);
    EXPECT_EQ(loop.RunInMode("SomeOtherMode", 0s, ReturnAfter::SourceHandled), RunResult::Finished);
    EXPECT_EQ(c.performed, 2);
  }
  EXPECT_EQ(c.cancelled, 1);
  EXPECT_EQ(c.retained, 0);  // the source is gone and released its info
}

TEST(RunLoop, SignalAndWakeUpFromAnotherThreadEndTheWait) {
  Counter c;
  MainLoopSource source(c);
  std::thread poster([&] {
    // Signalled before the wake-up: the other way round, the loop could wake, find nothing and
    // sleep again.
    abi::CFRunLoopSourceSignal(source.get());
    abi::CFRunLoopWakeUp(abi::CFRunLoopGetMain());
  });
  // Blocks until the other thread's wake-up (the hour is never reached).
  RunResult result = MainRunLoop().RunInMode(kDefaultMode, 1h, ReturnAfter::SourceHandled);
  poster.join();
  EXPECT_EQ(result, RunResult::HandledSource);
  EXPECT_EQ(c.performed, 1);
}

TEST(RunLoop, StopEndsARun) {
  Counter c;
  // Without a source in the mode, the run could return Finished before the stop arrives.
  MainLoopSource source(c);
  std::thread stopper([] { MainRunLoop().Stop(); });
  RunResult result = MainRunLoop().RunInMode(kDefaultMode, 1h, ReturnAfter::Timeout);
  stopper.join();
  EXPECT_EQ(result, RunResult::Stopped);
}

}  // namespace
}  // namespace standin::darwin
