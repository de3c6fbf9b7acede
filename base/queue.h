#pragma once

// Two hand-off points between threads.
//
// Slot<T> holds at most one value and Put never blocks: the "something changed,
// look again" kick a watcher loop waits on, where kicks that pile up while the
// loop is busy fold into one. What a Put into a full slot does is the slot's
// policy: keep the value already there, or replace it with the newer one.
//
//   base::Slot<> wake;                     // kicks carry no value
//   wake.TryPut();                         // from any thread; false: one is pending
//   while (wake.Take(ctx)) refresh();      // the loop; ends when ctx does
//
// Queue<T> is an unbounded first-in first-out queue for many producers and
// consumers that the producing side closes; consumers drain what was pushed
// before the close and then see the end.
//
//   base::Queue<Job> jobs;
//   jobs.Push(job);                                   // producers
//   while (std::optional<Job> job = jobs.Pop()) ...   // consumers, until Close
//
// Thread contract: every method of both is thread-safe. Values move in and out;
// nothing is called under the lock but T's move operations. Waits that take a
// Context end when it does (its callbacks share the queue's state, so the
// queue may be destroyed as soon as no call is inside it).

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "base/context.h"
#include "base/wait_state.h"

namespace base {

// What Put does when the slot is already full.
enum class WhenFull {
  kKeepFirst,   // the pending value stays; the new one is dropped
  kKeepLatest,  // the new value replaces the pending one
};

template <class T = std::monostate>
class Slot {
 public:
  explicit Slot(WhenFull policy = WhenFull::kKeepFirst) : policy_(policy) {}
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

  // Stores value, or per the policy keeps the pending one. Never blocks.
  void Put(T value = T()) {
    {
      std::lock_guard<std::mutex> lock(state_->mu);
      if (value_ && policy_ == WhenFull::kKeepFirst) return;
      value_ = std::move(value);
    }
    state_->cv.notify_one();
  }
  // Stores value only when the slot is empty; false (value dropped) when full.
  bool TryPut(T value = T()) {
    {
      std::lock_guard<std::mutex> lock(state_->mu);
      if (value_) return false;
      value_ = std::move(value);
    }
    state_->cv.notify_one();
    return true;
  }

  // Takes the value, waiting for one.
  T Take() {
    std::unique_lock<std::mutex> lock(state_->mu);
    state_->cv.wait(lock, [&] { return value_.has_value(); });
    return takeLocked();
  }
  // Takes the value, waiting for one until ctx is done (then nullopt). A value
  // already there is taken even when ctx is done.
  std::optional<T> Take(const Context& ctx) {
    std::unique_lock<std::mutex> lock(state_->mu);
    if (!detail::WaitState::WaitUntil(state_, lock, ctx, [&] { return value_.has_value(); })) {
      return std::nullopt;
    }
    return takeLocked();
  }
  // Takes the value if there is one.
  std::optional<T> TryTake() {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (!value_) return std::nullopt;
    return takeLocked();
  }
  bool IsFull() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return value_.has_value();
  }

 private:
  T takeLocked() {
    T value = std::move(*value_);
    value_.reset();
    return value;
  }

  const WhenFull policy_;
  std::shared_ptr<detail::WaitState> state_ = std::make_shared<detail::WaitState>();
  std::optional<T> value_;  // Guarded by state_->mu.
};

template <class T>
class Queue {
 public:
  Queue() = default;
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  // Appends value; false (value dropped) once the queue is closed.
  bool Push(T value) {
    {
      std::lock_guard<std::mutex> lock(state_->mu);
      if (closed_) return false;
      items_.push_back(std::move(value));
    }
    state_->cv.notify_one();
    return true;
  }
  // Ends the queue: later pushes fail, and consumers get nullopt once it is
  // drained. Idempotent.
  void Close() {
    {
      std::lock_guard<std::mutex> lock(state_->mu);
      closed_ = true;
    }
    state_->cv.notify_all();
  }

  // The oldest value, waiting for one; nullopt once closed and drained.
  std::optional<T> Pop() {
    std::unique_lock<std::mutex> lock(state_->mu);
    state_->cv.wait(lock, [&] { return !items_.empty() || closed_; });
    return popLocked();
  }
  // As Pop, but also nullopt when ctx is done first (ctx.Err() tells which).
  // Values already queued are handed out even when ctx is done.
  std::optional<T> Pop(const Context& ctx) {
    std::unique_lock<std::mutex> lock(state_->mu);
    detail::WaitState::WaitUntil(state_, lock, ctx, [&] { return !items_.empty() || closed_; });
    return popLocked();
  }
  // The oldest value if there is one.
  std::optional<T> TryPop() {
    std::lock_guard<std::mutex> lock(state_->mu);
    return popLocked();
  }

  size_t Size() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return items_.size();
  }
  bool IsClosed() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return closed_;
  }

 private:
  std::optional<T> popLocked() {
    if (items_.empty()) return std::nullopt;
    std::optional<T> value(std::move(items_.front()));
    items_.pop_front();
    return value;
  }

  std::shared_ptr<detail::WaitState> state_ = std::make_shared<detail::WaitState>();
  // Guarded by state_->mu.
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace base
