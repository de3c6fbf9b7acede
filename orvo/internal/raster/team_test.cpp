/*
 * Runs teams on the real shared pool and checks the tallies their callbacks leave behind. The
 * callbacks that can run on several threads write only to atomics, and the tallies are read after
 * run or join has returned, when no part is still working.
 */
#include "orvo/internal/raster/team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace orvo::raster::detail {
namespace {

TEST(Team, RunsEveryPartOnceWithWorkersInRange) {
  for (int workers = 1; workers <= 9; workers++) {
    for (int parts : {1, 2, 7, 50}) {
      std::vector<std::atomic<int>> hits(static_cast<size_t>(parts));
      std::atomic<int> maxWorker{0};
      team t([&](int worker, int part) {
        hits[static_cast<size_t>(part)]++;
        int seen = maxWorker.load();
        // A failed exchange reloads seen, so the loop ends as soon as the stored maximum is at
        // least worker.
        while (worker > seen && !maxWorker.compare_exchange_weak(seen, worker)) {
        }
      });
      // Reusing one team checks that run resets its part counter: without that, later rounds would
      // find no parts.
      for (int round = 0; round < 20; round++) t.run(workers, parts);
      for (const auto& h : hits) EXPECT_EQ(h.load(), 20);
      EXPECT_LT(maxWorker.load(), std::min({workers, parts, kMaxWorkers}));
    }
  }
}

TEST(Team, TeamsRunFromSeveralThreadsAtOnce) {
  // Short-lived teams on the stack, as clip masks make them, from four
  // threads sharing the one pool.
  std::atomic<int64_t> total{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; i++) {
    threads.emplace_back([&total] {
      for (int round = 0; round < 100; round++) {
        team t([&total](int, int part) { total += part; });
        t.run(kMaxWorkers, 10);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  // Parts 0 to 9 sum to 45, so 4 threads of 100 rounds give 18000.
  EXPECT_EQ(total.load(), 4 * 100 * 45);
}

TEST(Team, ZeroPartsDoNothing) {
  int calls = 0;
  team t([&](int, int) { calls++; });
  t.run(4, 0);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace orvo::raster::detail
