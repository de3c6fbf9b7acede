#pragma once

// Internal to base: do not use elsewhere. The lock and wake-up that a blocking
// call shares with the after-callback of the context it watches; the callback
// may run after the call has returned, so the state is shared, never borrowed.
// Thread contract: WaitUntil is called with state->mu held through `lock`.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "base/context.h"

namespace base {

namespace detail {
struct WaitState {
  std::mutex mu;
  std::condition_variable cv;

  // Waits under `lock` until ready() or ctx is done; true when ready.
  template <class Ready>
  static bool WaitUntil(const std::shared_ptr<WaitState>& state, std::unique_lock<std::mutex>& lock,
                        const Context& ctx, Ready ready) {
    if (ready()) return true;
    if (ctx.Done()) return false;
    // Unlocked: a context already done runs the callback here and now.
    lock.unlock();
    // Taking the lock orders the wake-up after the waiter's check of Done.
    std::function<bool()> unregister = ctx.AfterDone([state] {
      { std::lock_guard<std::mutex> guard(state->mu); }
      state->cv.notify_all();
    });
    lock.lock();
    state->cv.wait(lock, [&] { return ready() || ctx.Done(); });
    // Still under the lock, so what ready() saw is still there. The context's
    // lock is innermost, so taking it here cannot deadlock.
    unregister();
    return ready();
  }
};
}  // namespace detail

}  // namespace base
