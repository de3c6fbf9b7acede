/*
 * Runs each serial queue as a worker thread that takes functions from a deque and calls them one
 * at a time. async appends under mu_ and wakes the worker; sync sends a wrapper through async and
 * sleeps until the wrapper signals it. The free functions turn the opaque handle back into its
 * queue, and the C entry points bind a function and its context into a closure.
 */
#include "standin/darwin/dispatch.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "base/error.h"
#include "base/go.h"

namespace standin::darwin {
namespace {

class SerialQueue {
 public:
  explicit SerialQueue(std::string label) : label_(std::move(label)) {
    base::GoThread(label_.empty() ? "dispatch" : label_, [this] { run(); });
  }

  void async(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mu_);
    items_.push_back(std::move(fn));
    cv_.notify_one();
  }

  void sync(std::function<void()> fn) {
    if (std::this_thread::get_id() == worker_.load()) {
      fn();
      return;
    }
    std::mutex doneMu;
    std::condition_variable doneCv;
    bool done = false;
    async([&] {
      fn();
      std::lock_guard<std::mutex> lock(doneMu);
      done = true;
      // Signalled with doneMu still held, so the waiter can't return and destroy doneCv, which
      // lives on its stack, before notify_one has finished.
      doneCv.notify_one();
    });
    std::unique_lock<std::mutex> lock(doneMu);
    doneCv.wait(lock, [&] { return done; });
  }

 private:
  void run() {
    // Stored before the loop takes an item, so a sync made from inside an item recognises its own
    // thread.
    worker_.store(std::this_thread::get_id());
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [&] { return !items_.empty(); });
        fn = std::move(items_.front());
        items_.pop_front();
      }
      // Called after mu_ is released, so an item may queue more work here.
      fn();
    }
  }

  std::string label_;
  std::atomic<std::thread::id> worker_;
  std::mutex mu_;  // guards items_
  std::condition_variable cv_;
  std::deque<std::function<void()>> items_;
};

SerialQueue& queueOf(void* queue) {
  if (queue == nullptr) base::Fatal("standin: dispatch on a null queue");
  return *static_cast<SerialQueue*>(queue);
}

}  // namespace

void DispatchAsync(void* queue, std::function<void()> fn) { queueOf(queue).async(std::move(fn)); }

void DispatchSync(void* queue, std::function<void()> fn) { queueOf(queue).sync(std::move(fn)); }

namespace abi {

void* dispatch_queue_create(const char* label, void*) {
  // Never freed: the program keeps its queues for the life of the process.
  return new SerialQueue(label == nullptr ? "" : label);
}

void dispatch_sync_f(void* queue, void* context, void (*work)(void*)) {
  queueOf(queue).sync([context, work] { work(context); });
}

void dispatch_async_f(void* queue, void* context, void (*work)(void*)) {
  queueOf(queue).async([context, work] { work(context); });
}

}  // namespace abi
}  // namespace standin::darwin
