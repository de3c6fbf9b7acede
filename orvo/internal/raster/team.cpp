#include "orvo/internal/raster/team.h"

#include <sched.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "base/go.h"
#include "base/queue.h"

namespace orvo::raster::detail {

void helpPool();

namespace {

// The pool's shared state; made on first use and never destroyed, because
// its threads outlive every static destructor.
struct pool {
  base::Queue<team::share*> queue;
  std::atomic<int> started{0};
  std::mutex mu;  // serialises starting workers
};

pool& thePool() {
  static pool* p = new pool();
  return *p;
}

// Makes sure at least n pooled workers exist.
void hire(int n) {
  pool& p = thePool();
  if (p.started.load(std::memory_order_acquire) >= n) return;
  std::lock_guard<std::mutex> lock(p.mu);
  while (p.started.load(std::memory_order_relaxed) < n) {
    p.started.fetch_add(1, std::memory_order_release);
    base::GoThread("raster worker", helpPool);
  }
}

}  // namespace

// The body of each pooled worker: take shares until the queue closes (it
// never does).
void helpPool() {
  pool& p = thePool();
  while (std::optional<team::share*> s = p.queue.Pop()) {
    team* t = (*s)->t;
    t->work((*s)->member);
    t->done();
  }
}

team::team(std::function<void(int worker, int part)> fn) : fn_(std::move(fn)) {}

void team::run(int workers, int parts) {
  if (parts <= 0) return;
  parts_ = parts;
  next_.store(0, std::memory_order_relaxed);
  int n = std::max(1, std::min({parts, workers, kMaxWorkers}));
  if (n > 1) {
    hire(n - 1);
    {
      std::lock_guard<std::mutex> lock(mu_);
      pending_ = n - 1;
    }
    for (int m = 1; m < n; m++) {
      shares_[static_cast<size_t>(m)] = {this, m};
      thePool().queue.Push(&shares_[static_cast<size_t>(m)]);
    }
  }
  work(0);
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [this] { return pending_ == 0; });
}

void team::work(int member) {
  for (;;) {
    int32_t part = next_.fetch_add(1, std::memory_order_relaxed);
    if (part >= parts_) return;
    fn_(member, part);
  }
}

void team::done() {
  std::lock_guard<std::mutex> lock(mu_);
  if (--pending_ == 0) cv_.notify_all();
}

int processors() {
  static const int n = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  }();
  return n;
}

}  // namespace orvo::raster::detail
