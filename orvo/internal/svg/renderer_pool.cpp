/*
 * Keeps returned renderers in a list under one mutex and hands out the one given back last. The
 * lock is released before a new renderer is constructed, so building one does not hold up other
 * threads.
 */
#include "orvo/internal/svg/renderer_pool.h"

#include <mutex>
#include <vector>

#include "orvo/internal/svg/renderer.h"

namespace orvo::svg {

namespace {

struct pool {
  std::mutex mu;
  // Guarded by mu.
  std::vector<std::unique_ptr<renderer>> idle;
};

pool& thePool() {
  // Allocated on first use and never deleted, so the pool still works while static objects are
  // being destroyed at exit.
  static pool* p = new pool();
  return *p;
}

}  // namespace

std::unique_ptr<renderer> takeRenderer() {
  pool& p = thePool();
  {
    std::lock_guard<std::mutex> lock(p.mu);
    if (!p.idle.empty()) {
      std::unique_ptr<renderer> r = std::move(p.idle.back());
      p.idle.pop_back();
      return r;
    }
  }
  return std::make_unique<renderer>();
}

void giveRenderer(std::unique_ptr<renderer> r) {
  pool& p = thePool();
  std::lock_guard<std::mutex> lock(p.mu);
  p.idle.push_back(std::move(r));
}

}  // namespace orvo::svg
