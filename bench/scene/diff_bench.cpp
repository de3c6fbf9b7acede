// Frame damage over a window-sized display list in which one op changed: the
// per-frame cost every renderer pays before drawing.

#include <benchmark/benchmark.h>

#include "orvo/internal/scene/damage.h"

namespace orvo::scene {
namespace {

constexpr int kOps = 5000;

// A list like a busy window's: rows of rounded fills and glyph runs, with a
// clip around every 50 ops.
Scene busyScene() {
  Scene s;
  s.Width = 2560;
  s.Height = 1600;
  for (int i = 0; i < 2000; i++) {
    Glyph& g = s.Glyphs.emplace_back();
    g.X = static_cast<float>(i % 200) * 8;
    g.Y = static_cast<float>(i / 200) * 16;
    g.W = g.UW = 7;
    g.H = g.VH = 12;
  }
  int glyph = 0;
  while (static_cast<int>(s.Ops.size()) < kOps) {
    int n = static_cast<int>(s.Ops.size());
    float x = static_cast<float>(n % 40) * 60;
    float y = static_cast<float>(n / 40 % 100) * 16;
    Op& op = s.Ops.emplace_back();
    switch (n % 50) {
      case 0:
        op.Kind = OpKind::kPushClip;
        op.Rect = {x, y, 600, 400};
        break;
      case 49:
        op.Kind = OpKind::kPopClip;
        break;
      default:
        if (n % 3 == 0) {
          op.Kind = OpKind::kGlyphs;
          op.Start = glyph % 1990;
          op.End = op.Start + 10;
          glyph += 10;
        } else {
          op.Rect = {x, y, 50, 14};
          op.Radii = {4, 4, 4, 4};
          op.Color = {200, 200, 200, 255};
        }
    }
  }
  return s;
}

void BM_DiffOneChangedOp(benchmark::State& state) {
  Scene before = busyScene();
  Scene after = before;
  after.Ops[kOps / 2 + 1].Color.R ^= 1;
  Differ differ;
  differ.Reach = 2;
  differ.Diff(before);
  differ.Remember(before);
  for (auto _ : state) {
    Differ::DiffResult result = differ.Diff(after);
    benchmark::DoNotOptimize(result.Damage.data());
  }
  state.counters["per_op"] = benchmark::Counter(
      kOps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DiffOneChangedOp);

// Diff then Remember, as a renderer does every frame.
void BM_DiffAndRememberOneChangedOp(benchmark::State& state) {
  Scene frames[2] = {busyScene(), busyScene()};
  frames[1].Ops[kOps / 2 + 1].Color.R ^= 1;
  Differ differ;
  differ.Reach = 2;
  int i = 0;
  for (auto _ : state) {
    const Scene& s = frames[i++ & 1];
    benchmark::DoNotOptimize(differ.Diff(s).Damage.data());
    differ.Remember(s);
  }
  state.counters["per_op"] = benchmark::Counter(
      kOps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DiffAndRememberOneChangedOp);

}  // namespace
}  // namespace orvo::scene

BENCHMARK_MAIN();
