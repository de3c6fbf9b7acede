// A paragraph of 1,000 and 10,000 words laid out by the text system over the
// Core Text engine, reported beside raw hb_shape of the same text in the same
// font measured in the same run, so that noisy machines still give a stable
// ratio. A full layout typesets a new text; re-wrapping lays the kept
// typesetter out at another width, which is the cost a resized window pays.

#include <benchmark/benchmark.h>
#include <hb.h>
#include <time.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/support/growth_exponent.h"
#include "orvo/internal/text/coretext/core_text.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"

namespace orvo::text {
namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// n words of 2 to 9 letters.
std::string words(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; i++) {
    text.append(2 + i * 7 % 8, static_cast<char>('a' + i % 26));
    text.push_back(' ');
  }
  return text;
}

// The calling thread's CPU time in nanoseconds: on a shared machine the time
// other processes take is not charged to the text system or to HarfBuzz.
double cpuNanos() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Raw hb_shape of a whole text in one buffer, as a caller that keeps its
// font and buffer pays it.
class rawShaper {
 public:
  rawShaper()
      : blob_(hb_blob_create_from_file(kFont)),
        face_(hb_face_create(blob_, 0)),
        font_(hb_font_create(face_)),
        buf_(hb_buffer_create()) {}
  ~rawShaper() {
    hb_buffer_destroy(buf_);
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
  }

  // CPU nanoseconds of one shaping of text.
  double shape(const std::string& text) {
    double start = cpuNanos();
    hb_buffer_clear_contents(buf_);
    hb_buffer_add_utf8(buf_, text.data(), static_cast<int>(text.size()), 0,
                       static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buf_);
    hb_shape(font_, buf_, nullptr, 0);
    benchmark::DoNotOptimize(hb_buffer_get_length(buf_));
    return cpuNanos() - start;
  }

 private:
  hb_blob_t* blob_;
  hb_face_t* face_;
  hb_font_t* font_;
  hb_buffer_t* buf_;
};

// The text system's layout of a paragraph of words beside raw hb_shape of the
// same text, one of each per iteration so that both meet the same load.
// Without re-wrapping, every layout is of a new text (one trailing letter
// changes), so that nothing kept can be reused; with it, only the width
// changes. Timing starts after the engine's first 16 wrapped layouts of the
// font, each of which it checks against the native line breaker (one in 256
// after that): the figures are the steady state.
void paragraph(benchmark::State& state, bool rewrap) {
  SetEngineMaker(coretext::newEngine);
  std::unique_ptr<System> sys = detail::newSystem();
  size_t n = static_cast<size_t>(state.range(0));
  Params p{.Text = words(n), .Style = Style{.Family = "DejaVu Sans", .Size = 14}, .Width = 400};
  rawShaper raw;
  int64_t i = 0;
  auto next = [&] {
    p.Width = 300 + static_cast<float>(i % 200);
    if (!rewrap) p.Text.back() = static_cast<char>('a' + i % 26);
    i++;
  };
  for (int warm = 0; warm < 17; warm++) {
    next();
    sys->Shape(p);
    sys->EndFrame();
  }
  double layout = 0;
  double shaped = 0;
  for (auto _ : state) {
    next();
    double start = cpuNanos();
    benchmark::DoNotOptimize(sys->Shape(p).get());
    sys->EndFrame();
    layout += cpuNanos() - start;
    shaped += raw.shape(p.Text);
  }
  double iterations = static_cast<double>(state.iterations());
  state.counters["layout_ms"] = layout / iterations / 1e6;
  state.counters["hb_shape_ms"] = shaped / iterations / 1e6;
  state.counters["layout_per_hb_shape"] = layout / shaped;
  state.counters["layout_ns_per_word"] = layout / iterations / static_cast<double>(n);
}

// How layout time grows with the paragraph: 1,000, 3,162 and 10,000 words
// laid out in turn each iteration; the exponent is log(t10000 / t1000) /
// log(10), 1 for linear growth.
void BM_ParagraphGrowth(benchmark::State& state) {
  bool rewrap = state.range(0) != 0;
  SetEngineMaker(coretext::newEngine);
  constexpr size_t kSizes[] = {1000, 3162, 10000};
  struct sized {
    std::unique_ptr<System> sys;
    Params p;
    double nanos = 0;
  };
  std::vector<sized> all;
  for (size_t n : kSizes) {
    all.push_back(sized{
        detail::newSystem(),
        Params{
            .Text = words(n), .Style = Style{.Family = "DejaVu Sans", .Size = 14}, .Width = 400}});
  }
  int64_t i = 0;
  auto layout = [&](sized& s) {
    s.p.Width = 300 + static_cast<float>(i % 200);
    if (!rewrap) s.p.Text.back() = static_cast<char>('a' + i % 26);
    double start = cpuNanos();
    benchmark::DoNotOptimize(s.sys->Shape(s.p).get());
    s.sys->EndFrame();
    return cpuNanos() - start;
  };
  for (int warm = 0; warm < 17; warm++, i++) {
    for (sized& s : all) layout(s);
  }
  for (auto _ : state) {
    for (sized& s : all) s.nanos += layout(s);
    i++;
  }
  double iterations = static_cast<double>(state.iterations());
  for (size_t k = 0; k < all.size(); k++) {
    state.counters["ms_at_" + std::to_string(kSizes[k])] = all[k].nanos / iterations / 1e6;
  }
  state.counters["growth_exponent"] =
      bench::GrowthExponent(all[0].nanos, all[2].nanos, kSizes[0], kSizes[2]);
}

void BM_ParagraphLayout(benchmark::State& state) { paragraph(state, false); }
void BM_ParagraphRewrap(benchmark::State& state) { paragraph(state, true); }
BENCHMARK(BM_ParagraphLayout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphRewrap)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphGrowth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvo::text

BENCHMARK_MAIN();
