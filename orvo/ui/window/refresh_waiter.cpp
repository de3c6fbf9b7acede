/*
 * Holds back the next software frame with one background wait at a time. presented starts await on
 * a task; await blocks on the surface's refresh and two timers, then posts refreshed, which wakes
 * whoever Ready turned away. waiting_ and wake_ are touched only on the UI thread, while flushMu_
 * guards what the tasks share.
 */
#include "orvo/ui/window/refresh_waiter.h"

#include "base/go.h"
#include "orvo/internal/platform/surface.h"

namespace orvo::ui {

refreshWaiter::refreshWaiter(postFn post, base::Clock& clock)
    : post_(std::move(post)), clock_(clock) {}

void refreshWaiter::setSurface(platform::RefreshSurface* surface, base::Duration period) {
  std::lock_guard lock(flushMu_);
  surface_ = surface;
  period_ = period;
}

void refreshWaiter::stop() {
  std::lock_guard lock(flushMu_);
  stopped_ = true;
  surface_ = nullptr;
}

void refreshWaiter::presented() {
  if (waiting_ || surface_ == nullptr) return;
  waiting_ = true;
  // The task holds a reference, so the waiter stays alive while a wait runs, even if the window
  // drops it.
  std::shared_ptr<refreshWaiter> self = shared_from_this();
  base::Go([self] { self->await(); });
}

bool refreshWaiter::Ready(std::function<void()> wake) {
  if (!waiting_) return true;
  wake_ = std::move(wake);
  return false;
}

void refreshWaiter::await() {
  std::shared_ptr<flushWait> flush;
  base::Duration period{0};
  {
    std::lock_guard lock(flushMu_);
    if (stopped_) return;
    period = period_;
    if (flush_ == nullptr) {
      flush_ = std::make_shared<flushWait>();
      std::shared_ptr<refreshWaiter> self = shared_from_this();
      base::Go([self, wait = flush_] {
        platform::RefreshSurface* surface = nullptr;
        {
          std::lock_guard lock(self->flushMu_);
          surface = self->surface_;
        }
        // Runs without flushMu_, as it blocks until the refresh and would otherwise hold up
        // setSurface and stop.
        if (surface != nullptr) surface->AwaitRefresh();
        std::lock_guard lock(wait->mu);
        wait->closed = true;
        wait->cv.notify_all();
      });
    }
    flush = flush_;
  }

  // The refresh or twice the period, whichever comes first, and in any case
  // half a period. Both times are set now, when the wait starts. The flags
  // are shared because a timer that lost the race may still be running.
  struct round {
    bool timedOut = false;
    bool halfGone = false;
  };
  auto r = std::make_shared<round>();
  auto mark = [flush, r](bool round::*flag) {
    return [flush, r, flag] {
      std::lock_guard lock(flush->mu);
      (*r).*flag = true;
      flush->cv.notify_all();
    };
  };
  std::shared_ptr<base::Timer> timeout = clock_.AfterFunc(2 * period, mark(&round::timedOut));
  std::shared_ptr<base::Timer> half = clock_.AfterFunc(period / 2, mark(&round::halfGone));
  bool refreshedFirst = false;
  {
    // With a 16 ms period, a refresh at 3 ms ends the wait at 8 ms, one at 12 ms ends it at 12 ms,
    // and none ends it at 32 ms; then flush_ stays, and the next wait reuses its pending refresh.
    std::unique_lock lock(flush->mu);
    flush->cv.wait(lock, [&] { return flush->closed || r->timedOut; });
    refreshedFirst = flush->closed;
    flush->cv.wait(lock, [&] { return r->halfGone; });
  }
  timeout->Stop();
  if (refreshedFirst) {
    std::lock_guard lock(flushMu_);
    if (flush_ == flush) flush_ = nullptr;  // the next wait starts a new refresh wait
  }
  {
    std::lock_guard lock(flushMu_);
    if (stopped_) return;
  }
  std::shared_ptr<refreshWaiter> self = shared_from_this();
  post_([self] { self->refreshed(); });
}

void refreshWaiter::refreshed() {
  waiting_ = false;
  if (wake_) {
    // Moved out before the call, since waking may lead to a new frame and a new wake_ stored
    // through Ready.
    std::function<void()> wake = std::move(wake_);
    wake_ = nullptr;
    wake();
  }
}

}  // namespace orvo::ui
