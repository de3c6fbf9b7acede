// The motion and scrolling hot paths against their floors. Advancing 10,000
// spring channels by one frame is compared with 10,000 evaluations of one
// exp and one cos, the least a closed-form spring step can cost; revealAll
// of 1,000 queued ids in a 10,000-element tree is compared with one plain
// pre-order walk of that tree, the walk it must make to find them. Ratios
// are printed at the end, so that a loaded machine still gives comparable
// figures.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/motion/motion.h"
#include "orvo/ui/scroll/scrolling.h"

namespace orvo::ui {
namespace {

constexpr int kChannels = 10000;
constexpr int kGroups = 100;
constexpr int kPerGroup = 99;  // 100 groups of 1 + 99: 10,000 elements with the root
constexpr int kQueued = 1000;

const base::TimePoint kStart = base::TimePoint{} + std::chrono::hours(1);

void BM_SpringChannels(benchmark::State& bench) {
  std::vector<channel> channels(kChannels);
  // Barely damped, so that no channel comes to rest within the run and
  // every step solves the spring.
  Animation spring;
  spring.Spring.Stiffness = 170;
  spring.Spring.Damping = 0.01;
  for (int i = 0; i < kChannels; i++) {
    channels[i] = restingChannel(0, kStart);
    retarget(channels[i], spring, 1000 + i);
  }
  base::TimePoint now = kStart;
  for (auto _ : bench) {
    now += std::chrono::milliseconds(16);
    for (channel& c : channels) step(c, now);
    benchmark::DoNotOptimize(channels.data());
  }
  for (const channel& c : channels) {
    if (!c.moving) bench.SkipWithError("a channel came to rest; the figure would be too low");
  }
  bench.counters["ns_per_channel"] = benchmark::Counter(
      static_cast<double>(kChannels),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpringChannels)->Unit(benchmark::kMicrosecond);

void BM_ExpCos(benchmark::State& bench) {
  std::vector<double> in(kChannels);
  for (int i = 0; i < kChannels; i++) in[i] = 0.001 * i;
  double t = 0;
  for (auto _ : bench) {
    t += 0.016;
    double sum = 0;
    for (double v : in) sum += std::exp(-v * t) * std::cos(v + t);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ExpCos)->Unit(benchmark::kMicrosecond);

// A 10,000-element tree of keyed groups and the ids of every tenth element.
struct tree {
  engine rt;
  std::vector<uint64_t> ids;

  tree() {
    rt.frame = 1;
    rt.c.reset(kStart, 800, 600);
    for (int g = 0; g < kGroups; g++) {
      rt.c.setNextKey(Key(g));
      node* group = rt.c.newElement(Kind::kBox);
      rt.c.Children(group, [&] {
        for (int r = 0; r < kPerGroup; r++) {
          node* n = rt.c.newElement(Kind::kBox);
          if (r % 10 == 0) ids.push_back(n->id);
        }
      });
    }
    ids.resize(kQueued);
  }
};

void BM_RevealAll(benchmark::State& bench) {
  tree t;
  std::vector<revealAsk> queue;
  for (auto _ : bench) {
    queue.clear();
    for (uint64_t id : t.ids) queue.push_back({id, {}});
    revealAll(*t.rt.c.root, queue);
  }
}
BENCHMARK(BM_RevealAll)->Unit(benchmark::kMicrosecond);

void BM_PreorderWalk(benchmark::State& bench) {
  tree t;
  node* root = t.rt.c.root;
  for (auto _ : bench) {
    uint64_t sum = 0;
    node* n = root;
    while (n != nullptr) {
      sum += n->id;
      if (n->first != nullptr) {
        n = n->first;
        continue;
      }
      while (n != nullptr && n != root && n->next == nullptr) n = n->parent;
      n = (n == nullptr || n == root) ? nullptr : n->next;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PreorderWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("10,000 spring steps / 10,000 exp+cos", "BM_SpringChannels", "BM_ExpCos");
  reporter.AddRatio("revealAll of 1,000 ids / one pre-order walk (10,000 elements)", "BM_RevealAll",
                    "BM_PreorderWalk");
  return bench::RunBenchmarks(argc, argv, reporter);
}
