#pragma once

// Clock is where every piece of the program gets the time and waits for it, so
// that back-offs, debounces and timeouts are tested on a FakeClock that the test
// advances by hand, never by sleeping.
//
//   base::Clock& clock = base::RealClock();       // production
//   base::FakeClock fake;                          // tests
//   auto timer = fake.AfterFunc(2s, [] { ... });  // fires inside fake.Advance(2s)
//
// Thread contract: every Clock and Timer is thread-safe. Timer callbacks run on
// a clock-owned thread (RealClock) or on the thread that calls Advance
// (FakeClock), one at a time and outside the clock's lock, so they may call
// AfterFunc, Stop and Reset; they must not block for long and must not call
// Advance. A timer keeps its callback (and what it captures) until the handle
// and the clock both let go of it, so a callback should not own its own handle.

#include <chrono>
#include <functional>
#include <memory>

#include "base/error.h"

namespace base {

class Context;

using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::time_point<std::chrono::system_clock, Duration>;

// A pending call scheduled by AfterFunc. Dropping the handle does not cancel it.
// Both calls are safe after the clock itself is gone (they then answer false).
class Timer {
 public:
  virtual ~Timer() = default;
  // Cancels the call; true when it had not fired yet (and now never will).
  // False does not wait for a callback that is running elsewhere.
  virtual bool Stop() = 0;
  // Re-arms the timer to fire d from now, whether or not it has fired before;
  // true when it was still pending.
  virtual bool Reset(Duration d) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // The current wall time.
  virtual TimePoint Now() = 0;
  // Calls fn once, d from now (at once for d <= 0, still on the timer thread;
  // on a FakeClock in the next Advance, even Advance(0)).
  virtual std::shared_ptr<Timer> AfterFunc(Duration d, std::function<void()> fn) = 0;

  // Time elapsed since t.
  Duration Since(TimePoint t) { return Now() - t; }
  // Blocks until d has passed on this clock or ctx is done; returns ctx's error
  // when it ended the wait (or was done on entry), null otherwise. The wait is
  // a timer of this clock, so FakeClock::BlockUntilPending sees it. d <= 0
  // returns at once.
  Error Sleep(const Context& ctx, Duration d);
  // Blocks until d has passed on this clock.
  void Sleep(Duration d);
};

// The process-wide wall clock (steady for waiting, system time for Now).
Clock& RealClock();

// A clock that stands still until the test advances it. Timers due at or before
// the new time fire in time order inside Advance, each seeing Now() equal to its
// due time. Sleepers (Sleep, timers) are counted so that a test can wait until a
// background loop has gone to sleep before advancing. Timers due at the same
// instant fire in the order they were scheduled.
class FakeClock final : public Clock {
 public:
  // Starts at 2026-01-01T00:00:00Z unless given another time.
  FakeClock();
  explicit FakeClock(TimePoint start);
  // Pending timers are dropped unfired; contexts whose deadlines run on this
  // clock must not ask it for the time afterwards.
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  TimePoint Now() override;
  std::shared_ptr<Timer> AfterFunc(Duration d, std::function<void()> fn) override;

  // Moves the time forward by d, firing every timer that falls due, including
  // those that firing callbacks schedule within the span. Calls from several
  // threads take turns; a call from inside a timer callback, or a negative d,
  // stops the program.
  void Advance(Duration d);
  // Advances exactly to the next pending timer's due time (no-op when none);
  // returns how far it moved.
  Duration AdvanceToNext();
  // Blocks (in real time) until at least n timers are pending; for tests that
  // must know a background task is waiting on this clock.
  void BlockUntilPending(int n);
  // Number of pending timers (a timer that is firing no longer counts).
  int Pending();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace base
