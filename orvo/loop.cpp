#include "orvo/loop.h"

namespace orvo {

MainLoop::MainLoop(std::function<void()> signal) : signal_(std::move(signal)) {}

bool MainLoop::post(std::function<void()> fn) {
  size_t length;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (isStopped) return false;
    pending.push_back(std::move(fn));
    length = pending.size();
  }
  if (length == 1) signal_();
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

}  // namespace orvo
