#include "base/clock.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "base/context.h"
#include "base/wait_state.h"

namespace base {

namespace {

// One scheduled call. `fn` never changes after creation, so it may be called
// without the lock; the key says where the entry sits in its queue.
struct TimerEntry {
  explicit TimerEntry(std::function<void()> f) : fn(std::move(f)) {}
  const std::function<void()> fn;
  // Guarded by the owning TimerCore's mu.
  bool pending = false;
  std::pair<Duration, uint64_t> key;
};

// Timers ordered by due time (any clock's, as time since its epoch), ties in
// scheduling order. The owner's mutex guards it.
class TimerQueue {
 public:
  void Add(const std::shared_ptr<TimerEntry>& entry, Duration due) {
    entry->key = {due, nextSeq_++};
    entry->pending = true;
    byDue_.emplace(entry->key, entry);
  }
  bool Remove(TimerEntry& entry) {
    if (!entry.pending) return false;
    entry.pending = false;
    byDue_.erase(entry.key);
    return true;
  }
  // Takes the first entry due at or before `now`; null when none is.
  std::shared_ptr<TimerEntry> PopDue(Duration now) {
    if (byDue_.empty() || byDue_.begin()->first.first > now) return nullptr;
    std::shared_ptr<TimerEntry> entry = std::move(byDue_.begin()->second);
    byDue_.erase(byDue_.begin());
    entry->pending = false;
    return entry;
  }
  std::optional<Duration> NextDue() const {
    if (byDue_.empty()) return std::nullopt;
    return byDue_.begin()->first.first;
  }
  size_t Size() const { return byDue_.size(); }

 private:
  std::map<std::pair<Duration, uint64_t>, std::shared_ptr<TimerEntry>> byDue_;
  uint64_t nextSeq_ = 0;
};

// now + d, held at the latest time there is: delays reach here from outside
// input, and an overflow would make a far-off timer fire at once.
Duration dueAfter(Duration now, Duration d) {
  if (d <= Duration::zero()) return now;
  return d > Duration::max() - now ? Duration::max() : now + d;
}

// What both clocks share: a lock, a queue and a way to tell the time in the
// queue's terms. Timer handles keep only a weak reference to it.
class TimerCore {
 public:
  virtual ~TimerCore() = default;

  bool Stop(TimerEntry& entry) {
    std::lock_guard<std::mutex> lock(mu);
    return queue.Remove(entry);
  }
  bool Reset(const std::shared_ptr<TimerEntry>& entry, Duration d) {
    bool was_pending;
    bool first;
    {
      std::lock_guard<std::mutex> lock(mu);
      was_pending = queue.Remove(*entry);
      Duration due = dueAfter(queueNowLocked(), d);
      std::optional<Duration> before = queue.NextDue();
      queue.Add(entry, due);
      first = !before || due < *before;
    }
    if (first || !signalFirstOnly_) cv.notify_all();
    return was_pending;
  }

  std::mutex mu;  // Innermost lock: nothing is called while it is held.
  // Signalled whenever a timer is added, or, with signalFirstOnly_, whenever
  // one becomes the first due.
  std::condition_variable cv;
  TimerQueue queue;  // Guarded by mu.

 protected:
  // The only waiter sleeps until the first due entry, so a timer added
  // behind it (an idle timeout pushed back every frame) need not wake it;
  // one moved back from the front wakes it at the old time, and it sleeps
  // again.
  bool signalFirstOnly_ = false;
  // The queue's current time; mu is held.
  virtual Duration queueNowLocked() = 0;
};

class QueuedTimer final : public Timer {
 public:
  QueuedTimer(std::weak_ptr<TimerCore> core, std::shared_ptr<TimerEntry> entry)
      : core_(std::move(core)), entry_(std::move(entry)) {}
  bool Stop() override {
    std::shared_ptr<TimerCore> core = core_.lock();
    return core && core->Stop(*entry_);
  }
  bool Reset(Duration d) override {
    std::shared_ptr<TimerCore> core = core_.lock();
    return core && core->Reset(entry_, d);
  }

 private:
  std::weak_ptr<TimerCore> core_;
  std::shared_ptr<TimerEntry> entry_;
};

std::shared_ptr<Timer> schedule(const std::shared_ptr<TimerCore>& core, Duration d,
                                std::function<void()> fn) {
  auto entry = std::make_shared<TimerEntry>(std::move(fn));
  core->Reset(entry, d);
  return std::make_shared<QueuedTimer>(core, std::move(entry));
}

Duration steadyNow() { return std::chrono::steady_clock::now().time_since_epoch(); }

// The real clock's timers wait on steady time, so changes of the wall clock
// neither delay nor hurry them. One detached thread fires them all; it is
// started on first use and lives until the process ends.
class RealCore final : public TimerCore {
 public:
  RealCore() { signalFirstOnly_ = true; }

  void EnsureThread() {
    std::call_once(started_, [this] { std::thread([this] { run(); }).detach(); });
  }

 protected:
  Duration queueNowLocked() override { return steadyNow(); }

 private:
  void run() {
    pthread_setname_np(pthread_self(), "kuvo-timers");
    std::unique_lock<std::mutex> lock(mu);
    for (;;) {
      std::optional<Duration> next = queue.NextDue();
      if (!next) {
        cv.wait(lock);
        continue;
      }
      std::shared_ptr<TimerEntry> entry = queue.PopDue(steadyNow());
      if (!entry) {
        cv.wait_until(lock,
                      std::chrono::steady_clock::time_point(
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(*next)));
        continue;
      }
      lock.unlock();
      entry->fn();
      entry.reset();
      lock.lock();
    }
  }

  std::once_flag started_;
};

class RealClockImpl final : public Clock {
 public:
  TimePoint Now() override {
    return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
  }
  std::shared_ptr<Timer> AfterFunc(Duration d, std::function<void()> fn) override {
    core_->EnsureThread();
    return schedule(core_, d, std::move(fn));
  }

 private:
  std::shared_ptr<RealCore> core_ = std::make_shared<RealCore>();
};

// 2026-01-01T00:00:00Z.
constexpr std::chrono::seconds kFakeClockStart(1767225600);

}  // namespace

Clock& RealClock() {
  // Never destroyed: timers and contexts may still be used while the process exits.
  static RealClockImpl* clock = new RealClockImpl();
  return *clock;
}

Error Clock::Sleep(const Context& ctx, Duration d) {
  if (ctx.Done()) return ctx.Err();
  if (d <= Duration::zero()) return Error();
  struct Wake : detail::WaitState {
    bool fired = false;  // Guarded by mu.
  };
  auto wake = std::make_shared<Wake>();
  std::shared_ptr<Timer> timer = AfterFunc(d, [wake] {
    {
      std::lock_guard<std::mutex> lock(wake->mu);
      wake->fired = true;
    }
    wake->cv.notify_all();
  });
  bool fired;
  {
    std::unique_lock<std::mutex> lock(wake->mu);
    fired = detail::WaitState::WaitUntil(wake, lock, ctx, [&] { return wake->fired; });
  }
  timer->Stop();
  return fired ? Error() : ctx.Err();
}

void Clock::Sleep(Duration d) { (void)Sleep(Background(), d); }

struct FakeClock::State final : TimerCore {
  Duration now;  // Guarded by mu.
  // Serialises Advance; taken before mu.
  std::mutex advanceMu;
  // The thread inside Advance, so a callback that calls Advance is caught.
  std::atomic<std::thread::id> advancing;

 protected:
  Duration queueNowLocked() override { return now; }
};

FakeClock::FakeClock() : FakeClock(TimePoint(kFakeClockStart)) {}

FakeClock::FakeClock(TimePoint start) : state_(std::make_shared<State>()) {
  state_->now = start.time_since_epoch();
}

FakeClock::~FakeClock() = default;

TimePoint FakeClock::Now() {
  std::lock_guard<std::mutex> lock(state_->mu);
  return TimePoint(state_->now);
}

std::shared_ptr<Timer> FakeClock::AfterFunc(Duration d, std::function<void()> fn) {
  return schedule(state_, d, std::move(fn));
}

void FakeClock::Advance(Duration d) {
  if (d < Duration::zero()) Fatal("base: FakeClock.Advance given a negative duration");
  if (state_->advancing.load() == std::this_thread::get_id()) {
    Fatal("base: FakeClock.Advance called from a timer callback");
  }
  std::lock_guard<std::mutex> turn(state_->advanceMu);
  state_->advancing.store(std::this_thread::get_id());
  std::unique_lock<std::mutex> lock(state_->mu);
  const Duration target = state_->now + d;
  while (std::shared_ptr<TimerEntry> entry = state_->queue.PopDue(target)) {
    state_->now = std::max(state_->now, entry->key.first);
    lock.unlock();
    entry->fn();
    entry.reset();
    lock.lock();
  }
  state_->now = target;
  lock.unlock();
  state_->advancing.store(std::thread::id());
}

Duration FakeClock::AdvanceToNext() {
  Duration step;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    std::optional<Duration> next = state_->queue.NextDue();
    if (!next) return Duration::zero();
    step = std::max(*next - state_->now, Duration::zero());
  }
  Advance(step);
  return step;
}

void FakeClock::BlockUntilPending(int n) {
  std::unique_lock<std::mutex> lock(state_->mu);
  state_->cv.wait(lock, [&] { return static_cast<int>(state_->queue.Size()) >= n; });
}

int FakeClock::Pending() {
  std::lock_guard<std::mutex> lock(state_->mu);
  return static_cast<int>(state_->queue.Size());
}

}  // namespace base
