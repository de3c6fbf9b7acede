#pragma once

// A team splits one job into parts that the calling thread and up to 7
// pooled workers take in any order. The pool is process-wide and shared by
// every team (frame bands, backdrop passes, image blurs, clip masks); it grows
// on demand to at most 7 threads that live as long as the process. The caller
// always works as member 0 and returns only when every part is done, so a
// job's data may live on the caller's stack.
//
//   team t([&](int worker, int part) { drawBand(worker, part); });
//   t.run(/*workers=*/4, /*parts=*/25);
//
// Thread contract: one run at a time per team (a team is owned by one
// caller); any number of teams may run at once. `fn` is called concurrently
// with distinct parts; worker indices are below the run's worker count, and
// no two calls with the same worker index overlap.

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace orvo::raster::detail {

// Most threads working on one run: the caller and 7 pooled workers.
inline constexpr int kMaxWorkers = 8;

class team {
 public:
  explicit team(std::function<void(int worker, int part)> fn);
  team(const team&) = delete;
  team& operator=(const team&) = delete;

  // Runs every part of 0..parts-1 with min(parts, workers, 8) workers (at
  // least 1) and waits for all of them.
  void run(int workers, int parts);

  // One message handed to a pooled worker.
  struct share {
    team* t = nullptr;
    int member = 0;
  };

 private:
  friend void helpPool();

  void work(int member);
  void done();

  std::function<void(int, int)> fn_;
  int parts_ = 0;
  std::atomic<int32_t> next_{0};
  // Pooled members still working; the last one signals under the lock, so
  // the caller cannot return (and the team die) before that signal is done.
  std::mutex mu_;
  std::condition_variable cv_;
  int pending_ = 0;  // guarded by mu_
  std::array<share, kMaxWorkers> shares_{};
};

// The processors this process may run on at once (at least 1).
int processors();

}  // namespace orvo::raster::detail
