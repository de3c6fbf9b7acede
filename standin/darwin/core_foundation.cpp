/*
 * Runs a loop in passes on the calling thread: RunInMode brackets runPasses with the entry and
 * exit notifications, and a pass goes from timers to sources to a wait. Callbacks run with mu_
 * free, so a pass lists and retains what it will call under the lock and calls it afterwards.
 * Other threads reach the loop through flags set under mu_ and through a source's atomic signal,
 * so a poster signals first and wakes second. The functions in abi forward to these objects.
 */
#include "standin/darwin/core_foundation.h"

#include <algorithm>

#include "base/clock.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

RunLoopObject* gMainRunLoop = nullptr;  // made once while the runtime is built

// AppKit adds its tracking and modal modes to the common set.
constexpr std::string_view kCommonModeNames[] = {kDefaultMode, "NSEventTrackingRunLoopMode",
                                                 "NSModalPanelRunLoopMode"};

std::string modeName(Id mode) {
  if (mode == 0) base::Fatal("standin: run loop mode is NULL");
  return TextOf(mode);
}

}  // namespace

RunLoopSourceObject::~RunLoopSourceObject() {
  if (context_.release != nullptr) context_.release(context_.info);
}

void RunLoopSourceObject::Init(CFIndex order, const CFRunLoopSourceContext& context) {
  if (context.version != 0)
    base::Fatal("standin: CFRunLoopSource version " + std::to_string(context.version) +
                " not implemented");
  order_ = order;
  context_ = context;
  // The retain callback may return another pointer, and that one is what later callbacks and the
  // final release get. The struct was copied above, so the caller's may go away.
  if (context_.retain != nullptr) context_.info = const_cast<void*>(context_.retain(context_.info));
}

void RunLoopSourceObject::Signal() { signalled_.store(true, std::memory_order_release); }

// Reads and clears in one step, before perform runs: a signal raised during perform is kept for a
// later pass, while three signals raised before a pass give one perform. The acquire pairs with
// the release in Signal, so perform sees what the poster wrote first.
bool RunLoopSourceObject::TakeSignal() {
  return signalled_.exchange(false, std::memory_order_acq_rel);
}

bool RunLoopSourceObject::IsSignalled() const { return signalled_.load(std::memory_order_acquire); }

RunLoopObject::~RunLoopObject() {
  for (const auto* all : {&entries_, &timers_, &observers_}) {
    for (const Entry& entry : *all) Send<void>(entry.source, "release");
  }
}

bool RunLoopObject::IsCommonMode(std::string_view mode) const {
  return std::find(std::begin(kCommonModeNames), std::end(kCommonModeNames), mode) !=
         std::end(kCommonModeNames);
}

bool RunLoopObject::inMode(const Entry& entry, std::string_view mode) const {
  return entry.mode == mode || (entry.mode == kCommonModes && IsCommonMode(mode));
}

// Compares the stored name, not the modes it covers: a source added under kCommonModes and again
// under kDefaultMode has two entries. True tells the caller to take the one retain that the new
// entry owns.
bool RunLoopObject::addOnce(std::vector<Entry>& entries, Id object, std::string_view mode) {
  std::lock_guard lock(mu_);
  for (const Entry& entry : entries) {
    if (entry.source == object && entry.mode == mode) return false;
  }
  entries.push_back(Entry{object, std::string(mode)});
  return true;
}

void RunLoopObject::AddSource(Id source, std::string_view mode) {
  auto& src = ObjectAs<RunLoopSourceObject>(source);
  if (!addOnce(entries_, source, mode)) return;
  src.Retain();
  const CFRunLoopSourceContext& context = src.Context();
  // Called after addOnce has let go of mu_, so the callback may use the loop; one thread can't
  // lock a std::mutex twice.
  if (context.schedule != nullptr) context.schedule(context.info, AsId(), ConstantString(mode));
}

void RunLoopObject::RemoveSource(Id source, std::string_view mode) {
  {
    std::lock_guard lock(mu_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
      return entry.source == source && entry.mode == mode;
    });
    if (it == entries_.end()) return;
    entries_.erase(it);
  }
  const CFRunLoopSourceContext& context = ObjectAs<RunLoopSourceObject>(source).Context();
  if (context.cancel != nullptr) context.cancel(context.info, AsId(), ConstantString(mode));
  // Last, because context refers into the source, which this release may destroy.
  Send<void>(source, "release");
}

bool RunLoopObject::HasSource(Id source, std::string_view mode) const {
  std::lock_guard lock(mu_);
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return entry.source == source && inMode(entry, mode);
  });
}

void RunLoopObject::WakeUp() {
  {
    std::lock_guard lock(mu_);
    // Set under the lock so that a waiter can't test the flags, miss this and then sleep. The flag
    // stays up until a wait consumes it or a new run clears it.
    woken_ = true;
  }
  wake_.notify_all();
}

void RunLoopObject::TimerMoved() {
  {
    std::lock_guard lock(mu_);
    // runner_ keeps its old value after a run, so the id means something only while runs_ is above
    // 0.
    if (runs_ > 0 && runner_ == std::this_thread::get_id()) {
      moved_ = true;
      return;
    }
    woken_ = true;
  }
  wake_.notify_all();
}

void RunLoopObject::Stop() {
  {
    std::lock_guard lock(mu_);
    // A new run doesn't clear this, so a stop sent just before RunInMode still ends that run,
    // unless it returns Finished or HandledSource first.
    stopped_ = true;
  }
  wake_.notify_all();
}

void RunLoopObject::SetClock(base::Clock& clock) {
  std::lock_guard lock(mu_);
  clock_ = &clock;
}

base::Clock& RunLoopObject::Clock() const {
  std::lock_guard lock(mu_);
  return clock_ == nullptr ? base::RealClock() : *clock_;
}

void RunLoopObject::AddTimer(Id timer, std::string_view mode) {
  if (!addOnce(timers_, timer, mode)) return;
  Send<Id>(timer, "retain");
  WakeUp();  // a sleeping run must learn the new date
}

void RunLoopObject::AddObserver(Id observer, std::string_view mode) {
  if (!addOnce(observers_, observer, mode)) return;
  Send<Id>(observer, "retain");
}

template <class P>
std::vector<Id> RunLoopObject::retainedIn(const std::vector<Entry>& entries, std::string_view mode,
                                          P wanted) const {
  std::vector<Id> out;
  for (const Entry& entry : entries) {
    if (inMode(entry, mode) && wanted(entry.source)) out.push_back(entry.source);
  }
  // Done under the caller's lock, so the entries can't be removed in between. The caller owes one
  // release for each id.
  for (Id id : out) Send<Id>(id, "retain");
  return out;
}

// Works on a retained copy, so fn may add or remove entries without upsetting the iteration; an
// entry that fn adds isn't in this round. The stable sort keeps objects of equal Order() in the
// order they were added.
template <class T, class P, class F>
void RunLoopObject::visit(std::vector<Entry>& entries, std::string_view mode, P wanted, F fn) {
  std::vector<Id> due;
  {
    std::lock_guard lock(mu_);
    if (entries.empty()) return;
    // Those not wanted now are neither retained nor sorted nor called.
    due = retainedIn(entries, mode, [&](Id id) { return wanted(ObjectAs<T>(id)); });
  }
  std::stable_sort(due.begin(), due.end(),
                   [](Id a, Id b) { return ObjectAs<T>(a).Order() < ObjectAs<T>(b).Order(); });
  for (Id id : due) {
    fn(ObjectAs<T>(id));
    Send<void>(id, "release");
  }
  dropInvalid<T>(entries);
}

void RunLoopObject::notify(std::string_view mode, Word activity) {
  visit<RunLoopObserverObject>(
      observers_, mode, [&](const RunLoopObserverObject& o) { return o.Observes(activity); },
      [&](RunLoopObserverObject& o) { o.Notify(activity); });
}

void RunLoopObject::fireTimers(std::string_view mode, CFAbsoluteTime now) {
  visit<RunLoopTimerObject>(
      timers_, mode, [](const RunLoopTimerObject&) { return true; },
      [&](RunLoopTimerObject& t) { t.FireIfDue(now); });
}

template <class T>
void RunLoopObject::dropInvalid(std::vector<Entry>& entries) {
  std::vector<Id> gone;
  {
    std::lock_guard lock(mu_);
    // Covers entries of other modes too, and gives gone one id per erased entry to match its one
    // retain. The releases wait until the lock is free, as they can destroy objects.
    std::erase_if(entries, [&](const Entry& entry) {
      if (ObjectAs<T>(entry.source).IsValid()) return false;
      gone.push_back(entry.source);
      return true;
    });
  }
  for (Id id : gone) Send<void>(id, "release");
}

std::optional<CFAbsoluteTime> RunLoopObject::nextTimer(std::string_view mode) const {
  std::optional<CFAbsoluteTime> next;
  std::lock_guard lock(mu_);
  for (const Entry& entry : timers_) {
    if (!inMode(entry, mode)) continue;
    auto& timer = ObjectAs<RunLoopTimerObject>(entry.source);
    // An invalidated timer can still be listed until dropInvalid runs; counting it would keep an
    // otherwise empty mode from finishing.
    if (!timer.IsValid()) continue;
    CFAbsoluteTime at = timer.NextFire();
    if (!next || at < *next) next = at;
  }
  return next;
}

RunResult RunLoopObject::RunInMode(std::string_view mode, std::chrono::nanoseconds wait,
                                   ReturnAfter returnAfter) {
  {
    std::lock_guard lock(mu_);
    runner_ = std::this_thread::get_id();
    // A count, so a run nested in a callback leaves the outer one marked as running when it ends.
    // It goes up before the entry observers run, so a date they move counts as moved from inside.
    ++runs_;
  }
  notify(mode, kRunLoopEntry);
  RunResult result = runPasses(mode, wait, returnAfter);
  notify(mode, kRunLoopExit);
  std::lock_guard lock(mu_);
  --runs_;
  return result;
}

RunResult RunLoopObject::runPasses(std::string_view mode, std::chrono::nanoseconds wait,
                                   ReturnAfter returnAfter) {
  base::Clock& clock = Clock();
  base::TimePoint deadline = clock.Now() + wait;
  {
    // A wake-up from before the run has nothing left to say: whatever asked
    // for it (a signal, a timer, a stop) is seen by the first pass.
    std::lock_guard lock(mu_);
    woken_ = false;
  }
  for (;;) {
    notify(mode, kRunLoopBeforeTimers);
    fireTimers(mode, AbsoluteTime(clock));
    notify(mode, kRunLoopBeforeSources);
    std::vector<Id> due;
    {
      std::lock_guard lock(mu_);
      // Each performed source stays alive through its perform, even if the
      // callback removes it.
      due = retainedIn(entries_, mode, [](Id) { return true; });
    }
    // A source counts by being scheduled, signalled or not; observers don't keep a run going.
    if (due.empty() && !nextTimer(mode)) return RunResult::Finished;
    std::stable_sort(due.begin(), due.end(), [](Id a, Id b) {
      return ObjectAs<RunLoopSourceObject>(a).Order() < ObjectAs<RunLoopSourceObject>(b).Order();
    });
    bool handled = false;
    for (Id source : due) {
      auto& src = ObjectAs<RunLoopSourceObject>(source);
      if (src.TakeSignal() && src.Context().perform != nullptr) {
        src.Context().perform(src.Context().info);
        handled = true;
      }
      Send<void>(source, "release");
    }
    // Tested after the loop, so the other signalled sources of the pass have been performed too.
    if (handled && returnAfter == ReturnAfter::SourceHandled) return RunResult::HandledSource;
    {
      // The dates read below are those the wait follows.
      std::lock_guard lock(mu_);
      moved_ = false;
    }
    // The wait ends at the limit or the next timer's date, whichever comes
    // first, through a timer of the loop's clock that wakes the loop; it is
    // armed before the lock is taken, as its callback takes the lock too.
    base::TimePoint now = clock.Now();
    // Read next to now, so the real-clock wait below keeps its end time however long the
    // before-waiting observers take.
    auto steadyNow = std::chrono::steady_clock::now();
    base::TimePoint wakeAt = deadline;
    // With 10 s left and a timer 2 s ahead, wakeAt becomes now plus 2 s; with the timer 1e12 s
    // ahead, it stays at the deadline.
    if (std::optional<CFAbsoluteTime> next = nextTimer(mode)) {
      // Compared in seconds before any conversion: a date far ahead (a paused
      // display link's is 1e12) overflows nanoseconds since the epoch, which
      // would wrap into the past and spin the loop.
      double ahead = *next + kAbsoluteTimeEpoch -
                     std::chrono::duration<double>(now.time_since_epoch()).count();
      double untilDeadline = std::chrono::duration<double>(deadline - now).count();
      if (ahead <= 0) {
        wakeAt = now;
      } else if (ahead < untilDeadline) {
        wakeAt =
            now + std::chrono::duration_cast<base::Duration>(std::chrono::duration<double>(ahead));
      }
    }
    // On the real clock the wait itself ends at that time; a timer of the
    // clock's timer thread would wake that thread twice a pass for it.
    bool realClock = &clock == &base::RealClock();
    std::shared_ptr<base::Timer> limit;
    if (now < wakeAt && !realClock) limit = clock.AfterFunc(wakeAt - now, [this] { WakeUp(); });
    std::unique_lock lock(mu_);
    // Comes before the deadline test, so a stopped run with a zero wait reports Stopped, not
    // TimedOut.
    if (stopped_) {
      stopped_ = false;
      if (limit) limit->Stop();
      return RunResult::Stopped;
    }
    // Here and at the continue below, limit is unset: it is armed only when now is before wakeAt,
    // and once the deadline has passed wakeAt isn't after now.
    if (now >= deadline) return RunResult::TimedOut;
    if (now >= wakeAt) continue;  // a timer is due: fire it in the next pass
    // notify takes mu_ itself. A wake-up that arrives while the lock is free sets woken_, which
    // the wait tests before it sleeps.
    lock.unlock();
    notify(mode, kRunLoopBeforeWaiting);
    lock.lock();
    auto woken = [&] { return woken_ || stopped_ || moved_; };
    if (limit) {
      wake_.wait(lock, woken);
    } else {
      // A far limit (a run with no end) is waited for a day at a time.
      base::Duration left = std::min<base::Duration>(wakeAt - now, std::chrono::hours(24));
      wake_.wait_until(lock, steadyNow + left, woken);
    }
    // stopped_ is left set, as the check in the next pass is what returns Stopped, after one more
    // round of timers and sources. A wait that ends by time also leaves the result to the next
    // pass.
    woken_ = false;
    moved_ = false;
    lock.unlock();
    if (limit) limit->Stop();
    notify(mode, kRunLoopAfterWaiting);
  }
}

RunLoopObject& MainRunLoop() {
  // Building the runtime is what sets gMainRunLoop, so this must come first.
  GetRuntime();
  return *gMainRunLoop;
}

void DefineCoreFoundationTypes(Runtime& rt) {
  ClassBuilder<RunLoopObject> loops(rt, "CFRunLoop", "NSObject");
  ClassBuilder<RunLoopSourceObject>(rt, "CFRunLoopSource", "NSObject");
  DefineRunLoopTimerTypes(rt);
  gMainRunLoop = &Make<RunLoopObject>(loops.Class());
  gMainRunLoop->MakeConstant();
}

namespace abi {

Id CFRunLoopGetMain() { return MainRunLoop().AsId(); }

Id CFRunLoopSourceCreate(Id, CFIndex order, CFRunLoopSourceContext* context) {
  if (context == nullptr) base::Fatal("standin: CFRunLoopSourceCreate given no context");
  auto& source = Make<RunLoopSourceObject>(*GetRuntime().FindClass("CFRunLoopSource"));
  source.Init(order, *context);
  return source.AsId();
}

void CFRunLoopAddSource(Id loop, Id source, Id mode) {
  ObjectAs<RunLoopObject>(loop).AddSource(source, modeName(mode));
}

void CFRunLoopSourceSignal(Id source) { ObjectAs<RunLoopSourceObject>(source).Signal(); }

void CFRunLoopWakeUp(Id loop) { ObjectAs<RunLoopObject>(loop).WakeUp(); }

void CFRelease(Id object) {
  if (object == 0) base::Fatal("standin: CFRelease(NULL)");
  Send<void>(object, "release");
}

}  // namespace abi
}  // namespace standin::darwin
