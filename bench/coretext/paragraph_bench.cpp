// A paragraph of 10,000 words laid out by the text system over the Core Text
// engine, reported beside raw hb_shape of the same text in the same font
// measured in the same run, so that noisy machines still give a stable ratio.
// The first layout typesets the text; later ones at other widths re-wrap the
// kept typesetter, which is the cost a resized window pays.

#include <benchmark/benchmark.h>
#include <hb.h>

#include <chrono>
#include <string>

#include "orvo/internal/text/coretext/core_text.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"

namespace orvo::text {
namespace {

using Clock = std::chrono::steady_clock;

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

double nanosPer(Clock::duration d, int64_t n) {
  return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(n);
}

// hb_shape of the whole text in one buffer, nanoseconds a round.
double rawShape(const std::string& text, int rounds) {
  hb_blob_t* blob = hb_blob_create_from_file(kFont);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_buffer_t* buf = hb_buffer_create();
  Clock::time_point start = Clock::now();
  for (int i = 0; i < rounds; i++) {
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0,
                       static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font, buf, nullptr, 0);
    benchmark::DoNotOptimize(hb_buffer_get_length(buf));
  }
  double ns = nanosPer(Clock::now() - start, rounds);
  hb_buffer_destroy(buf);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return ns;
}

void BM_ParagraphOf10000Words(benchmark::State& state) {
  SetEngineMaker(coretext::newEngine);
  std::unique_ptr<System> sys = detail::newSystem();
  Params p{.Text = words(10000), .Style = Style{.Family = "DejaVu Sans", .Size = 14}, .Width = 400};
  bool rewrap = state.range(0) != 0;
  sys->Shape(p);
  int64_t n = 0;
  Clock::time_point start = Clock::now();
  for (auto _ : state) {
    // A new width every time; without re-wrapping, a new text too (one
    // trailing letter), so that nothing kept can be reused.
    p.Width = 300 + static_cast<float>(n % 200);
    if (!rewrap) p.Text.back() = static_cast<char>('a' + n % 26);
    benchmark::DoNotOptimize(sys->Shape(p).get());
    sys->EndFrame();
    n++;
  }
  double layout = nanosPer(Clock::now() - start, state.iterations());
  double raw = rawShape(p.Text, 5);
  state.counters["layout_ms"] = layout / 1e6;
  state.counters["hb_shape_ms"] = raw / 1e6;
  state.counters["layout_per_hb_shape"] = layout / raw;
}
BENCHMARK(BM_ParagraphOf10000Words)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvo::text

BENCHMARK_MAIN();
