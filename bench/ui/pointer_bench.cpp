// A pointer move over a window of 10,000 hit regions, with the hit chain and
// hover recomputed and no hover reader affected, against a plain loop that
// tests the same 10,000 rectangles from the top down for the same points;
// and a pointer move during a value drag over the same window (the drag's
// move with its search for the accepting element under the pointer) against
// the plain hit chain at the same points. Ratios are printed at the end, so
// that a loaded machine still gives comparable figures.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "bench/support/still_host.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/pointer.h"
#include "orvo/ui/input/value_drag.h"

namespace orvo::ui {
namespace {

constexpr int kSide = 100;  // 100 x 100 regions
constexpr float kCell = 10;
constexpr int kPoints = 64;

// The pointer positions, spread over the window in a fixed order.
std::vector<scene::Vec2> points() {
  std::vector<scene::Vec2> out;
  for (int i = 0; i < kPoints; i++) {
    float x = static_cast<float>((i * 37) % kSide) * kCell + 3;
    float y = static_cast<float>((i * 61) % kSide) * kCell + 7;
    out.push_back({x, y});
  }
  return out;
}

// An engine whose last commit left one root and 10,000 cells under it.
std::unique_ptr<engine> window(::bench::stillHost& windowHost) {
  auto rt = std::make_unique<engine>();
  rt->host = &windowHost;
  rt->winW = rt->winH = kSide * kCell;
  auto root = std::make_unique<state>();
  root->id = 1;
  root->w = root->h = kSide * kCell;
  Rect all{0, 0, root->w, root->h};
  rt->hits.push_back({root.get(), all, 0, all});
  rt->states[1] = std::move(root);
  for (int i = 0; i < kSide * kSide; i++) {
    auto st = std::make_unique<state>();
    st->id = 2 + static_cast<uint64_t>(i);
    st->parent = 1;
    st->x = static_cast<float>(i % kSide) * kCell;
    st->y = static_cast<float>(i / kSide) * kCell;
    st->w = st->h = kCell;
    Rect box{st->x, st->y, st->w, st->h};
    rt->hits.push_back({st.get(), box, 0, box});
    rt->states[st->id] = std::move(st);
  }
  return rt;
}

void BM_PointerMove(benchmark::State& bench) {
  ::bench::stillHost windowHost{{kSide * kCell, kSide * kCell, 1}};
  std::unique_ptr<engine> rt = window(windowHost);
  std::vector<scene::Vec2> at = points();
  platform::SurfaceEvent ev;
  ev.Kind = platform::EventPointerMove;
  size_t i = 0;
  for (auto _ : bench) {
    ev.X = at[i].X;
    ev.Y = at[i].Y;
    i = (i + 1) % at.size();
    routeInput(*rt, ev);
    benchmark::DoNotOptimize(rt->hover.data());
  }
  if (rt->hover.size() != 2) bench.SkipWithError("the pointer did not hover a cell");
}
BENCHMARK(BM_PointerMove);

void BM_RectLoop(benchmark::State& bench) {
  ::bench::stillHost windowHost{{kSide * kCell, kSide * kCell, 1}};
  std::unique_ptr<engine> rt = window(windowHost);
  std::vector<scene::Vec2> at = points();
  size_t i = 0;
  for (auto _ : bench) {
    scene::Vec2 p = at[i];
    i = (i + 1) % at.size();
    const hit* found = nullptr;
    for (auto it = rt->hits.rbegin(); it != rt->hits.rend(); ++it) {
      const scene::Rect& r = it->r;
      if (p.X >= r.X && p.Y >= r.Y && p.X < r.X + r.W && p.Y < r.Y + r.H) {
        found = &*it;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_RectLoop);

// Every cell accepts the dragged int; the first cell holds the press and
// its drag is under way, so each move searches for the target.
void BM_ValueDragMove(benchmark::State& bench) {
  ::bench::stillHost windowHost{{kSide * kCell, kSide * kCell, 1}};
  std::unique_ptr<engine> rt = window(windowHost);
  for (auto& [id, st] : rt->states) {
    if (id != 1) st->accepts = [](const std::any& v) { return v.type() == typeid(int); };
  }
  state* source = rt->states[2].get();
  source->dragValue = 7;
  rt->pressed = source;
  rt->pressButton = 0;
  rt->drag = std::make_unique<valueDrag>();
  rt->drag->src = source->id;
  rt->drag->value = 7;
  std::vector<scene::Vec2> at = points();
  size_t i = 0;
  for (auto _ : bench) {
    dragMove(*rt, at[i].X, at[i].Y);
    i = (i + 1) % at.size();
    benchmark::DoNotOptimize(rt->drag->over);
  }
  if (rt->drag->over == 0) bench.SkipWithError("the drag found no target");
}
BENCHMARK(BM_ValueDragMove);

void BM_HitChain(benchmark::State& bench) {
  ::bench::stillHost windowHost{{kSide * kCell, kSide * kCell, 1}};
  std::unique_ptr<engine> rt = window(windowHost);
  std::vector<scene::Vec2> at = points();
  std::vector<uint64_t> chain;
  size_t i = 0;
  for (auto _ : bench) {
    chain.clear();
    hitChain(*rt, at[i].X, at[i].Y, chain);
    i = (i + 1) % at.size();
    benchmark::DoNotOptimize(chain.data());
  }
  if (chain.size() != 2) bench.SkipWithError("the chain did not reach a cell");
}
BENCHMARK(BM_HitChain);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("pointer move over 10,000 hit regions / plain loop over the rectangles",
                    "BM_PointerMove", "BM_RectLoop");
  reporter.AddRatio("value drag move with its target search / plain hit chain at the same points",
                    "BM_ValueDragMove", "BM_HitChain");
  return bench::RunBenchmarks(argc, argv, reporter);
}
