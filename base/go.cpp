#include "base/go.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/error.h"

namespace base {
namespace {

// How long a pool thread waits for work before it ends.
constexpr std::chrono::seconds kIdleTimeout(20);

constexpr size_t kThreadNameMax = 15;  // The kernel's limit, without the terminator.

void nameThisThread(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, kThreadNameMax).c_str());
}

class Pool {
 public:
  void Submit(std::function<void()> fn) {
    std::unique_lock<std::mutex> lock(mu_);
    queued_.push_back(std::move(fn));
    // Each idle thread takes one queued closure; start a thread for the rest.
    if (queued_.size() <= static_cast<size_t>(idle_)) {
      lock.unlock();
      wake_.notify_one();
      return;
    }
    ++threads_;
    try {
      std::thread([this] { work(); }).detach();
    } catch (const std::system_error& err) {
      --threads_;
      // With a thread alive the closure still runs once one frees up.
      if (threads_ == 0) Fatal(std::string("base: Go cannot start a thread: ") + err.what());
    }
  }

  GoPoolStats Stats() {
    std::lock_guard<std::mutex> lock(mu_);
    return GoPoolStats{.threads = threads_, .idle = idle_};
  }

 private:
  void work() {
    nameThisThread("kuvo-go");
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      if (!queued_.empty()) {
        std::function<void()> fn = std::move(queued_.front());
        queued_.pop_front();
        lock.unlock();
        fn();
        fn = nullptr;  // Its captures die before this thread counts as idle.
        lock.lock();
        continue;
      }
      ++idle_;
      bool hasWork = wake_.wait_for(lock, kIdleTimeout, [&] { return !queued_.empty(); });
      --idle_;
      if (!hasWork) {
        --threads_;
        return;
      }
    }
  }

  std::mutex mu_;  // Innermost lock: closures run without it.
  std::condition_variable wake_;
  // Guarded by mu_.
  std::deque<std::function<void()>> queued_;
  int threads_ = 0;
  int idle_ = 0;
};

Pool& pool() {
  // Never destroyed: detached threads and exit-time callers may still use it.
  static Pool* instance = new Pool();
  return *instance;
}

}  // namespace

void Go(std::function<void()> fn) { pool().Submit(std::move(fn)); }

void GoThread(std::string name, std::function<void()> fn) {
  try {
    std::thread([name = std::move(name), fn = std::move(fn)] {
      nameThisThread(name);
      fn();
    }).detach();
  } catch (const std::system_error& err) {
    Fatal(std::string("base: GoThread cannot start a thread: ") + err.what());
  }
}

GoPoolStats GoStats() { return pool().Stats(); }

}  // namespace base
