#pragma once

// The backend's own main-thread queue: a first-in first-out list of closures
// under a mutex, separate from the framework's. Every post signals the
// main run-loop source; a drain on the main thread pops one closure at a
// time, signals again while more remain, and runs each with no lock held, so
// closures posted while draining run in the same drain.
//
// Thread contract: post from any thread; drain on the main thread.

#include <deque>
#include <functional>
#include <mutex>

namespace orvo::darwin::backend {

class WorkQueue {
 public:
  explicit WorkQueue(std::function<void()> signal) : signal_(std::move(signal)) {}
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  void post(std::function<void()> fn);
  void drain();

 private:
  const std::function<void()> signal_;
  std::mutex mu;  // guards pending; never held while a closure runs or signal is called
  std::deque<std::function<void()>> pending;
};

}  // namespace orvo::darwin::backend
