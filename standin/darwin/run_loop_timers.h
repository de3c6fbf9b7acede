#pragma once

// Core Foundation's run-loop timers and observers as the stand-in keeps them.
// A timer fires its callout on the loop's thread once its date (absolute time:
// seconds since 2001-01-01 on the loop's clock) has come, then moves a
// repeating date past the present or, when it does not repeat, becomes
// invalid. An observer hears the loop's activities it asked for (entry,
// before timers, before sources, before waiting, after waiting, exit); one
// that does not repeat is invalidated after its first call. The loop itself
// (core_foundation.h) runs both.
//
// Thread contract: dates, validity and invalidation are thread-safe; callouts
// run on the loop's thread with no lock held.

#include <atomic>
#include <mutex>

#include "standin/darwin/object.h"
#include "standin/darwin/types.h"

namespace base {
class Clock;
}

namespace standin::darwin {

using CFAbsoluteTime = double;

// Seconds between 1970-01-01 and 2001-01-01, Core Foundation's reference date.
inline constexpr double kAbsoluteTimeEpoch = 978307200;

// The activities an observer can ask for, as bits.
inline constexpr Word kRunLoopEntry = 1;
inline constexpr Word kRunLoopBeforeTimers = 2;
inline constexpr Word kRunLoopBeforeSources = 4;
inline constexpr Word kRunLoopBeforeWaiting = 32;
inline constexpr Word kRunLoopAfterWaiting = 64;
inline constexpr Word kRunLoopExit = 128;

struct CFRunLoopTimerContext {
  CFIndex version = 0;
  void* info = nullptr;
  const void* (*retain)(const void* info) = nullptr;
  void (*release)(const void* info) = nullptr;
  Id (*copyDescription)(const void* info) = nullptr;
};

using CFRunLoopObserverContext = CFRunLoopTimerContext;

// The absolute time now on a clock.
CFAbsoluteTime AbsoluteTime(base::Clock& clock);

class RunLoopTimerObject : public Object {
 public:
  using Callout = void (*)(Id timer, void* info);
  ~RunLoopTimerObject();
  void Init(CFAbsoluteTime fireDate, double interval, CFIndex order, Callout callout,
            const CFRunLoopTimerContext& context);
  CFAbsoluteTime NextFire() const;
  void SetNextFire(CFAbsoluteTime date);
  CFIndex Order() const { return order_; }
  bool IsValid() const { return valid_.load(); }
  void Invalidate();
  // Runs the callout when due at now; answers whether it ran.
  bool FireIfDue(CFAbsoluteTime now);

 private:
  mutable std::mutex mu_;  // guards next_
  CFAbsoluteTime next_ = 0;
  double interval_ = 0;
  CFIndex order_ = 0;
  Callout callout_ = nullptr;
  CFRunLoopTimerContext context_;
  std::atomic<bool> valid_{true};
};

class RunLoopObserverObject : public Object {
 public:
  using Callout = void (*)(Id observer, Word activity, void* info);
  ~RunLoopObserverObject();
  void Init(Word activities, bool repeats, CFIndex order, Callout callout,
            const CFRunLoopObserverContext& context);
  CFIndex Order() const { return order_; }
  bool IsValid() const { return valid_.load(); }
  void Invalidate() { valid_.store(false); }
  // Calls the callout when the observer asked for activity.
  void Notify(Word activity);
  // Whether Notify(activity) would call the callout.
  bool Observes(Word activity) const { return valid_.load() && (activities_ & activity) != 0; }

 private:
  Word activities_ = 0;
  bool repeats_ = true;
  CFIndex order_ = 0;
  Callout callout_ = nullptr;
  CFRunLoopObserverContext context_;
  std::atomic<bool> valid_{true};
};

void DefineRunLoopTimerTypes(Runtime& rt);

namespace abi {
CFAbsoluteTime CFAbsoluteTimeGetCurrent();
Id CFRunLoopTimerCreate(Id allocator, CFAbsoluteTime fireDate, double interval, Word flags,
                        CFIndex order, RunLoopTimerObject::Callout callout,
                        CFRunLoopTimerContext* context);
void CFRunLoopAddTimer(Id loop, Id timer, Id mode);
void CFRunLoopTimerInvalidate(Id timer);
void CFRunLoopTimerSetNextFireDate(Id timer, CFAbsoluteTime date);
CFAbsoluteTime CFRunLoopTimerGetNextFireDate(Id timer);
Id CFRunLoopObserverCreate(Id allocator, Word activities, Boolean repeats, CFIndex order,
                           RunLoopObserverObject::Callout callout,
                           CFRunLoopObserverContext* context);
void CFRunLoopAddObserver(Id loop, Id observer, Id mode);
void CFRunLoopObserverInvalidate(Id observer);
}  // namespace abi

}  // namespace standin::darwin
