#pragma once

// Core Foundation's run loop as the stand-in runs it: run loops with sources,
// timers and observers in modes (the common modes included), version-0
// sources that are signalled from any thread and performed by the loop, and
// wake-ups. Each pass tells the observers before timers, fires the timers
// that are due, tells them before sources, performs the signalled sources,
// and sleeps (telling them before and after) until woken, the next timer's
// date or the run's limit (run_loop_timers.h). A signal alone does
// not wake a sleeping loop; CFRunLoopWakeUp does, as on macOS. The entry
// points with the framework's names are in namespace abi (the library table
// binds them); RunLoopObject is the C++ side that the stand-in's event loop
// and tests drive.
//
//   RunLoopObject& loop = MainRunLoop();
//   loop.RunInMode("kCFRunLoopDefaultMode", 0s, ReturnAfter::SourceHandled);
//
// A loop waits on an injectable clock (the real one by default), so a test
// can drive a run with a time limit by advancing a FakeClock.
//
// Thread contract: signalling a source and waking a loop are thread-safe;
// a loop runs on one thread at a time, and performs its sources there with no
// lock held.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "standin/darwin/object.h"
#include "standin/darwin/run_loop_timers.h"
#include "standin/darwin/types.h"

namespace base {
class Clock;
}

namespace standin::darwin {

struct CFRunLoopSourceContext {
  CFIndex version = 0;
  void* info = nullptr;
  const void* (*retain)(const void* info) = nullptr;
  void (*release)(const void* info) = nullptr;
  Id (*copyDescription)(const void* info) = nullptr;
  Boolean (*equal)(const void* a, const void* b) = nullptr;
  Word (*hash)(const void* info) = nullptr;
  void (*schedule)(void* info, Id loop, Id mode) = nullptr;
  void (*cancel)(void* info, Id loop, Id mode) = nullptr;
  void (*perform)(void* info) = nullptr;
};

inline constexpr std::string_view kCommonModes = "kCFRunLoopCommonModes";
inline constexpr std::string_view kDefaultMode = "kCFRunLoopDefaultMode";

class RunLoopSourceObject : public Object {
 public:
  ~RunLoopSourceObject();
  void Init(CFIndex order, const CFRunLoopSourceContext& context);
  CFIndex Order() const { return order_; }
  const CFRunLoopSourceContext& Context() const { return context_; }
  void Signal();
  // Clears the signal; true when it was set.
  bool TakeSignal();
  bool IsSignalled() const;

 private:
  CFRunLoopSourceContext context_;
  CFIndex order_ = 0;
  std::atomic<bool> signalled_{false};
};

enum class ReturnAfter : std::uint8_t { Timeout, SourceHandled };

// kCFRunLoopRun... results.
enum class RunResult : std::int32_t { Finished = 1, Stopped = 2, TimedOut = 3, HandledSource = 4 };

class RunLoopObject : public Object {
 public:
  ~RunLoopObject();
  // Schedules source (retained) in mode; kCommonModes schedules it in every
  // common mode. Adding it twice to one mode changes nothing.
  void AddSource(Id source, std::string_view mode);
  void RemoveSource(Id source, std::string_view mode);
  bool HasSource(Id source, std::string_view mode) const;
  // Schedules a timer or an observer (retained) in mode, as AddSource does;
  // invalidated ones leave the loop at its next pass.
  void AddTimer(Id timer, std::string_view mode);
  void AddObserver(Id observer, std::string_view mode);
  void WakeUp();
  // A timer's date moved: wakes the loop from another thread. From inside
  // the loop's own run nothing needs waking, as each pass reads the dates
  // before it waits; only a date moved after that (by an observer of the
  // wait) ends the wait at once, for a pass that reads it.
  void TimerMoved();
  void Stop();

  // Runs the loop in mode: performs every signalled source of the mode (in
  // source order), and while nothing ends the run, sleeps until woken or
  // until `wait` has passed. A zero wait makes one pass.
  RunResult RunInMode(std::string_view mode, std::chrono::nanoseconds wait,
                      ReturnAfter returnAfter);

  // Modes that kCommonModes stands for.
  bool IsCommonMode(std::string_view mode) const;

  // The clock runs wait on; it must outlive every run that uses it.
  void SetClock(base::Clock& clock);
  base::Clock& Clock() const;

 private:
  struct Entry {
    Id source = 0;
    std::string mode;  // kCommonModes for every common mode
  };
  bool inMode(const Entry& entry, std::string_view mode) const;
  // Adds object in mode to entries unless it is there already; false if it was.
  bool addOnce(std::vector<Entry>& entries, Id object, std::string_view mode);
  RunResult runPasses(std::string_view mode, std::chrono::nanoseconds wait,
                      ReturnAfter returnAfter);
  // The objects of entries scheduled in mode that `wanted` accepts, each
  // retained; mu_ held.
  template <class P>
  std::vector<Id> retainedIn(const std::vector<Entry>& entries, std::string_view mode,
                             P wanted) const;
  // Calls fn for each T of entries in mode that `wanted` accepts, in order,
  // then drops invalid ones.
  template <class T, class P, class F>
  void visit(std::vector<Entry>& entries, std::string_view mode, P wanted, F fn);
  void notify(std::string_view mode, Word activity);
  void fireTimers(std::string_view mode, CFAbsoluteTime now);
  template <class T>
  void dropInvalid(std::vector<Entry>& entries);
  std::optional<CFAbsoluteTime> nextTimer(std::string_view mode) const;

  mutable std::mutex mu_;  // guards everything below
  std::condition_variable wake_;
  std::vector<Entry> entries_;  // sources
  std::vector<Entry> timers_;
  std::vector<Entry> observers_;
  bool woken_ = false;
  bool stopped_ = false;
  std::thread::id runner_;  // the thread inside RunInMode, while runs_ > 0
  int runs_ = 0;
  bool moved_ = false;            // the run moved a date since its pass read them
  base::Clock* clock_ = nullptr;  // null: the real clock
};

// The main thread's run loop (CFRunLoopGetMain), which lives as long as the process.
RunLoopObject& MainRunLoop();

namespace abi {
Id CFRunLoopGetMain();
Id CFRunLoopSourceCreate(Id allocator, CFIndex order, CFRunLoopSourceContext* context);
void CFRunLoopAddSource(Id loop, Id source, Id mode);
void CFRunLoopSourceSignal(Id source);
void CFRunLoopWakeUp(Id loop);
void CFRelease(Id object);
}  // namespace abi

}  // namespace standin::darwin
