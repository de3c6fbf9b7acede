/*
 * Implements the timers and observers that a run loop calls, with the C functions that create and
 * change them. A create function makes the object and runs Init, which writes its fields without a
 * lock and so must finish before the object is shared with a loop. FireIfDue and Notify then
 * decide whether to call out. Init retains the context's info pointer and the destructor releases
 * it.
 */
#include "standin/darwin/run_loop_timers.h"

#include <cmath>

#include "base/clock.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/foundation.h"

namespace standin::darwin {

CFAbsoluteTime AbsoluteTime(base::Clock& clock) {
  // A clock at 978307260 seconds gives 60, one minute past the reference date.
  return std::chrono::duration<double>(clock.Now().time_since_epoch()).count() - kAbsoluteTimeEpoch;
}

RunLoopTimerObject::~RunLoopTimerObject() {
  if (context_.release != nullptr) context_.release(context_.info);
}

void RunLoopTimerObject::Init(CFAbsoluteTime fireDate, double interval, CFIndex order,
                              Callout callout, const CFRunLoopTimerContext& context) {
  next_ = fireDate;
  // Zero marks a timer that fires once, and a negative interval is folded into it.
  interval_ = interval > 0 ? interval : 0;
  order_ = order;
  callout_ = callout;
  context_ = context;
  // The callback's result replaces info, because the pointer it returns is the one that callouts
  // and the final release must receive.
  if (context_.retain != nullptr) context_.info = const_cast<void*>(context_.retain(context_.info));
}

CFAbsoluteTime RunLoopTimerObject::NextFire() const {
  std::lock_guard lock(mu_);
  return next_;
}

void RunLoopTimerObject::SetNextFire(CFAbsoluteTime date) {
  std::lock_guard lock(mu_);
  next_ = date;
}

// This does not wait for or stop a callout that FireIfDue has already decided to run.
void RunLoopTimerObject::Invalidate() { valid_.store(false); }

bool RunLoopTimerObject::FireIfDue(CFAbsoluteTime now) {
  // Absolute times near the present carry about a tenth of a microsecond of
  // rounding; a loop woken for a date must not find it a hair early.
  constexpr double kTolerance = 1e-6;
  {
    std::lock_guard lock(mu_);
    // With next_ at 100, an interval of 10 and now at 135, the step below adds 10 * (floor(3.5) +
    // 1) = 40. The next date is 140, and 110, 120 and 130 are skipped.
    if (!valid_.load() || next_ > now + kTolerance) return false;
    // A repeating timer that fell behind fires once and skips the dates it
    // missed, as Core Foundation's does.
    if (interval_ > 0) next_ += interval_ * (std::floor((now - next_) / interval_) + 1);
  }
  // Cleared before the callout, which therefore sees the timer as invalid; setting a new date
  // there does not revive it.
  if (interval_ == 0) valid_.store(false);
  // The lock is free by now, so the callout may move its own timer, and the date it sets replaces
  // the one computed above.
  if (callout_ != nullptr) callout_(AsId(), context_.info);
  return true;
}

RunLoopObserverObject::~RunLoopObserverObject() {
  if (context_.release != nullptr) context_.release(context_.info);
}

void RunLoopObserverObject::Init(Word activities, bool repeats, CFIndex order, Callout callout,
                                 const CFRunLoopObserverContext& context) {
  activities_ = activities;
  repeats_ = repeats;
  order_ = order;
  callout_ = callout;
  context_ = context;
  if (context_.retain != nullptr) context_.info = const_cast<void*>(context_.retain(context_.info));
}

void RunLoopObserverObject::Notify(Word activity) {
  // The activities are a bit mask: an observer of 33 (1 + 32) hears 32 but not 64.
  if (!valid_.load() || (activities_ & activity) == 0) return;
  // Cleared first, so a nested Notify from within the callout cannot call it a second time.
  if (!repeats_) valid_.store(false);
  if (callout_ != nullptr) callout_(AsId(), activity, context_.info);
}

// Must run before the create functions below, which look these classes up by name.
void DefineRunLoopTimerTypes(Runtime& rt) {
  ClassBuilder<RunLoopTimerObject>(rt, "CFRunLoopTimer", "NSObject");
  ClassBuilder<RunLoopObserverObject>(rt, "CFRunLoopObserver", "NSObject");
}

namespace abi {

CFAbsoluteTime CFAbsoluteTimeGetCurrent() { return AbsoluteTime(MainRunLoop().Clock()); }

// The allocator and flags are ignored, and a null context counts as an empty one. The caller owns
// the new timer's single reference.
Id CFRunLoopTimerCreate(Id, CFAbsoluteTime fireDate, double interval, Word, CFIndex order,
                        RunLoopTimerObject::Callout callout, CFRunLoopTimerContext* context) {
  auto& timer = Make<RunLoopTimerObject>(*GetRuntime().FindClass("CFRunLoopTimer"));
  timer.Init(fireDate, interval, order, callout,
             context == nullptr ? CFRunLoopTimerContext{} : *context);
  return timer.AsId();
}

void CFRunLoopAddTimer(Id loop, Id timer, Id mode) {
  ObjectAs<RunLoopObject>(loop).AddTimer(timer, TextOf(mode));
}

void CFRunLoopTimerInvalidate(Id timer) { ObjectAs<RunLoopTimerObject>(timer).Invalidate(); }

void CFRunLoopTimerSetNextFireDate(Id timer, CFAbsoluteTime date) {
  ObjectAs<RunLoopTimerObject>(timer).SetNextFire(date);
  // The date is stored before the main loop is told, so a loop that then reads it finds the new
  // one.
  MainRunLoop().TimerMoved();
}

CFAbsoluteTime CFRunLoopTimerGetNextFireDate(Id timer) {
  return ObjectAs<RunLoopTimerObject>(timer).NextFire();
}

Id CFRunLoopObserverCreate(Id, Word activities, Boolean repeats, CFIndex order,
                           RunLoopObserverObject::Callout callout,
                           CFRunLoopObserverContext* context) {
  auto& observer = Make<RunLoopObserverObject>(*GetRuntime().FindClass("CFRunLoopObserver"));
  observer.Init(activities, repeats != 0, order, callout,
                context == nullptr ? CFRunLoopObserverContext{} : *context);
  return observer.AsId();
}

void CFRunLoopAddObserver(Id loop, Id observer, Id mode) {
  ObjectAs<RunLoopObject>(loop).AddObserver(observer, TextOf(mode));
}

void CFRunLoopObserverInvalidate(Id observer) {
  ObjectAs<RunLoopObserverObject>(observer).Invalidate();
}

}  // namespace abi
}  // namespace standin::darwin
