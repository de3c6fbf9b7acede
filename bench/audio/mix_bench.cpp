// One mixing pass of 512 frames (one audio-queue buffer, 10.67 ms of sound)
// with 1, 8, 32 and 64 looping voices, half of them stretching with the pitch
// kept, beside a plain loop that sums the same number of samples into a
// buffer: the cost of interpolation, gains, ramps and stretching over the
// bare memory traffic, and how much of the buffer's time one pass takes.
// Heap allocations are counted over the timed passes: the steady state makes
// none.

#include <benchmark/benchmark.h>
#include <time.h>

#include <cmath>
#include <vector>

#include "base/testing/allocation_count.h"
#include "orvo/audio/mixer.h"
#include "orvo/audio/player.h"

namespace orvo::audio {
namespace {

constexpr int kFrames = 512;

double cpuNanos() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

Sound noisy(int channels, int rate, uint32_t seed) {
  std::vector<float> s(static_cast<size_t>(2 * rate * channels));
  for (size_t i = 0; i < s.size(); i++) {
    seed = seed * 1664525u + 1013904223u;
    float noise = static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
    s[i] = 0.3f * std::sin(static_cast<float>(i) * 0.02f) + 0.05f * noise;
  }
  return NewSound(std::move(s), channels, rate);
}

void BM_MixPass(benchmark::State& state) {
  int voices = static_cast<int>(state.range(0));
  Mixer mixer;
  std::vector<Sound> sounds;
  std::vector<Player> players;
  for (int v = 0; v < voices; v++) {
    bool stretching = v % 2 == 0;
    sounds.push_back(stretching ? noisy(1, 44100, v + 1) : noisy(2, 48000, v + 1));
    Player p = NewPlayerOn(mixer, sounds.back());
    p.SetLoop(true).SetVolume(1.0 / voices).SetPan(v % 3 - 1.0);
    if (stretching) p.SetSpeed(1.25).SetPreservesPitch(true);
    p.Play();
    players.push_back(p);
  }
  std::vector<float> buffer(2 * kFrames);
  for (int warm = 0; warm < 50; warm++) mixer.mixFor(buffer);

  std::vector<float> plain(2 * kFrames);
  size_t at = 0;
  double pass = 0;
  double summed = 0;
  long allocations = 0;
  for (auto _ : state) {
    long before = base::testing::Allocations();
    double start = cpuNanos();
    mixer.mixFor(buffer);
    pass += cpuNanos() - start;
    allocations += base::testing::Allocations() - before;
    benchmark::DoNotOptimize(buffer.data());

    start = cpuNanos();
    std::fill(plain.begin(), plain.end(), 0.0f);
    for (const Sound& s : sounds) {
      std::span<const float> from = s.Samples();
      size_t n = static_cast<size_t>(kFrames) * s.Channels();
      size_t base = at % (from.size() - n);
      for (size_t i = 0; i < n; i++) plain[i % (2 * kFrames)] += from[base + i];
    }
    at += 2 * kFrames;
    summed += cpuNanos() - start;
    benchmark::DoNotOptimize(plain.data());
  }
  double n = static_cast<double>(state.iterations());
  double bufferUs = kFrames * 1e6 / kOutputRate;
  state.counters["pass_us"] = pass / n / 1e3;
  state.counters["plain_sum_us"] = summed / n / 1e3;
  state.counters["pass_per_plain_sum"] = pass / summed;
  state.counters["buffer_us"] = bufferUs;
  state.counters["pass_share_of_buffer"] = pass / n / 1e3 / bufferUs;
  state.counters["allocs_per_pass"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_MixPass)->Arg(1)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::audio

BENCHMARK_MAIN();
