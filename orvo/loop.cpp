#include "orvo/loop.h"

namespace orvo {

MainLoop::MainLoop(std::function<void()> signal) : signal_(std::move(signal)) {}

bool MainLoop::post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(mu);
    if (isStopped) return false;
    pending.push_back(std::move(fn));
    if (pending.size() != 1) return true;
    // Counted so that close can wait for this wake-up: the backend it
    // signals may be torn down right after.
    ++signalling;
  }
  signal_();
  std::lock_guard<std::mutex> lock(mu);
  if (--signalling == 0) signalled.notify_all();
  return true;
}

void MainLoop::drain() {
  for (;;) {
    std::function<void()> fn;
    size_t queued;
    {
      std::lock_guard<std::mutex> lock(mu);
      if (pending.empty()) return;
      queued = pending.size();
      fn = std::move(pending.front());
      pending.pop_front();
    }
    // Should fn enter a nested native loop, the source fires again inside it
    // and the rest of the queue does not wait for fn.
    if (queued > 1) signal_();
    fn();
  }
}

bool MainLoop::stopped() const {
  std::lock_guard<std::mutex> lock(mu);
  return isStopped;
}

void MainLoop::shutdown() {
  for (;;) {
    drain();
    std::lock_guard<std::mutex> lock(mu);
    if (!pending.empty()) continue;
    isStopped = true;
    return;
  }
}

void MainLoop::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::unique_lock<std::mutex> lock(mu);
    isStopped = true;
    dropped.swap(pending);
    signalled.wait(lock, [this] { return signalling == 0; });
  }
  // dropped goes out of scope here, unlocked: a closure's captures may post,
  // which the stopped queue refuses.
}

}  // namespace orvo
