#include "orvo/internal/darwin/backend/work_queue.h"

namespace orvo::darwin::backend {

void WorkQueue::post(std::function<void()> fn) {
  {
    std::lock_guard lock(mu);
    pending.push_back(std::move(fn));
  }
  signal_();
}

void WorkQueue::drain() {
  for (;;) {
    std::function<void()> fn;
    bool more = false;
    {
      std::lock_guard lock(mu);
      if (pending.empty()) return;
      fn = std::move(pending.front());
      pending.pop_front();
      more = !pending.empty();
    }
    // A closure that enters a nested loop (a modal panel) leaves the rest to
    // the source's next firing there.
    if (more) signal_();
    fn();
  }
}

}  // namespace orvo::darwin::backend
