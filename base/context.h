#pragma once

// Context carries cancellation, a deadline and request-scoped values across API
// boundaries and threads. A Context is a cheap shared handle; derived contexts
// are cancelled when their parent is, never the other way round.
//
//   auto [ctx, cancel] = base::WithTimeout(base::Background(), 30s);
//   base::Result<Reply> reply = client.Do(ctx, request);  // aborts when ctx ends
//   cancel();                                             // always release it
//
// Deadlines run on the Clock given at derivation (by default the parent's; the
// root's is RealClock), so a test's FakeClock.Advance fires them without real
// waiting; that clock must outlive the contexts that use it. A derived context
// that ends (or is dropped) lets go of its parent, so a long-lived parent does
// not gather dead children.
// Thread contract: thread-safe. After-callbacks run once, on the thread that
// cancels (or the clock's timer thread for deadlines), outside any lock, in the
// order they were registered (a derived context's end counts as registered when
// the context was made).

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/error.h"

namespace base {

// The errors a done context reports.
const Error& ErrCanceled();          // "context canceled"
const Error& ErrDeadlineExceeded();  // "context deadline exceeded"

// Cancels the context it came with (and its descendants); idempotent.
using CancelFunc = std::function<void()>;

class Context;
namespace detail {
// For tests only: the callbacks (derived contexts included) that wait on the
// cancellation ctx shares; 0 for a context that is never done.
size_t PendingAfterDone(const Context& ctx);
}  // namespace detail

class Context {
 public:
  // A context that is never done, has no deadline and no values.
  Context();

  // True once cancelled or past its deadline.
  bool Done() const;
  // Null while not done; then ErrCanceled or ErrDeadlineExceeded (or the
  // cause given to WithCancelCause).
  Error Err() const;
  // The earliest deadline along the chain, if any.
  std::optional<TimePoint> Deadline() const;
  // The clock this context's deadlines run on.
  Clock& clock() const;

  // Blocks until done (for good on a context that is never done). WaitFor
  // blocks at most d of real time; true when done.
  void Wait() const;
  bool WaitFor(Duration d) const;

  // Registers fn to run once when the context is done (at once, on this
  // thread, if it already is). The returned function unregisters it and
  // answers true when fn had not run and now never will; false means fn has
  // run or is running, perhaps on another thread, so fn must own (or share)
  // whatever it touches. Safe to call after the context is gone.
  std::function<bool()> AfterDone(std::function<void()> fn) const;

  // The value stored under key by WithValue along the chain (the nearest one),
  // or null when absent or of another type; valid while this context lives.
  template <class T>
  const T* Value(const std::string& key) const {
    const std::any* found = lookup(key);
    return found ? std::any_cast<T>(found) : nullptr;
  }

  // Whether both are the same context (copies of one), not merely alike.
  bool SameAs(const Context& other) const { return node_ == other.node_; }

  struct Node;  // shared state; defined in context.cpp

 private:
  explicit Context(std::shared_ptr<Node> node);
  const std::any* lookup(const std::string& key) const;
  friend std::pair<Context, CancelFunc> WithCancel(const Context&);
  friend std::pair<Context, std::function<void(Error)>> WithCancelCause(const Context&);
  friend std::pair<Context, CancelFunc> WithDeadline(const Context&, TimePoint, Clock*);
  friend Context WithValue(const Context&, std::string, std::any);
  friend size_t detail::PendingAfterDone(const Context&);

  std::shared_ptr<Node> node_;
};

// The root context. Equivalent to Context().
Context Background();

std::pair<Context, CancelFunc> WithCancel(const Context& parent);
// Like WithCancel, but the cancel function takes the error that Err reports
// (a null cause means ErrCanceled); descendants report the same error.
std::pair<Context, std::function<void(Error)>> WithCancelCause(const Context& parent);
// Done at `deadline` on `clock` (null: the parent's clock), or when cancelled.
// A parent deadline at or before `deadline` stays in force (and no timer is
// set); a deadline already past ends the context at once.
std::pair<Context, CancelFunc> WithDeadline(const Context& parent, TimePoint deadline,
                                            Clock* clock = nullptr);
std::pair<Context, CancelFunc> WithTimeout(const Context& parent, Duration timeout,
                                           Clock* clock = nullptr);
Context WithValue(const Context& parent, std::string key, std::any value);

}  // namespace base
