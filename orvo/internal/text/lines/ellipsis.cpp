/*
 * Cuts a line to a given room and ends it with the ellipsis mark. ellipsize measures the mark,
 * asks fitting how many runes go beside it, then shapes the kept runes and the mark as one text
 * and maps the result back to paragraph offsets. Mark widths are cached in SystemData, and the
 * working buffers advances, starts and ellipsized live there too, so calls sharing one SystemData
 * must not overlap.
 */
#include <algorithm>
#include <string_view>

#include "orvo/internal/text/lines/paragraph.h"
#include "orvo/internal/text/lines/pretty.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/unicode/unicode.h"

namespace orvo::text::detail {
namespace {

float lineAdvance(const shapedLine& line) {
  float total = 0;
  for (const shapedRun& run : line.runs) {
    for (const Glyph& g : run.glyphs) total += g.Advance;
  }
  return total;
}

// The width of the mark in p's style and direction, measured once.
float markWidth(SystemData& d, std::span<const char32_t> mark, bool rtl, const Params& p) {
  markKey key{.style = p.Style, .mark = p.Ellipsis, .rtl = rtl, .space = false};
  if (auto it = d.marks.find(key); it != d.marks.end()) return it->second;
  float width = 0;
  for (const shapedLine& line : d.engine().shape(mark, p.Style, {}, 0, rtl, false)) {
    // Stays 0 when the engine gives no lines, and that 0 is stored like any other width.
    width = std::max(width, lineAdvance(line));
  }
  d.storeMark(std::move(key), width);
  return width;
}

// How many runes of sub fit in room beside a mark of the given width, whole
// grapheme clusters only.
int64_t fitting(SystemData& d, std::span<const char32_t> sub, std::span<const Span> spans, bool rtl,
                float room, float mark, const Params& p) {
  std::vector<float>& advances = d.advances;
  advances.assign(sub.size(), 0);
  auto n = std::ssize(sub);
  for (const shapedLine& line : d.engine().shape(sub, p.Style, spans, 0, rtl, false)) {
    for (const shapedRun& run : line.runs) {
      for (const Glyph& g : run.glyphs) {
        // Advances gather on the first rune of each shaped cluster, so a ligature's whole width
        // sits on one rune and the others keep 0.
        if (g.Cluster >= 0 && g.Cluster < n) advances[static_cast<size_t>(g.Cluster)] += g.Advance;
      }
    }
  }
  std::vector<int64_t>& starts = d.starts;
  starts.clear();
  d.seg.graphemeStarts(sub, starts);
  // The end of the text closes the last grapheme, so the loop below can read starts[i + 1].
  starts.push_back(n);

  bool padded =
      std::any_of(spans.begin(), spans.end(), [](const Span& sp) { return sp.PaddingX > 0; });
  float total = 0;
  int64_t current = -1;
  for (size_t i = 0; i + 1 < starts.size(); i++) {
    int64_t c = starts[i];
    float w = 0;
    for (int64_t k = c; k < starts[i + 1]; k++) w += advances[static_cast<size_t>(k)];
    if (padded) {
      int64_t k = spanIndex(spans, c);
      if (k != current) {
        // Entering another span costs the closing padding of the one left and the opening padding
        // of the new one.
        w += padOf(spans, current) + padOf(spans, k);
        current = k;
      }
    }
    // The current span's closing padding is tested but not added, as the span may go on. With room
    // 50, a mark of 10, no padding and letters of 10, four letters reach exactly 50 and the fifth
    // returns 4.
    if (total + w + padOf(spans, current) + mark > room) return c;
    total += w;
  }
  return n;
}

}  // namespace

shapedLine ellipsize(SystemData& d, std::span<const char32_t> runes, std::span<const Span> spans,
                     int64_t first, bool rtl, float room, const Params& p, shapedStore& store) {
  std::span<const char32_t> sub = runes.subspan(static_cast<size_t>(first));
  std::vector<Span> subSpans = cutSpans(spans, first, std::ssize(runes));
  std::vector<char32_t> mark =
      decodeRunes(p.Ellipsis.empty() ? std::string_view("\u2026") : std::string_view(p.Ellipsis));
  int64_t cut = std::ssize(sub);
  // Without a positive room nothing is measured: the whole rest is kept, less trailing white
  // space, and the mark follows it.
  if (room > 0) cut = fitting(d, sub, subSpans, rtl, room, markWidth(d, mark, rtl, p), p);
  while (cut > 0 && isWhiteSpace(sub[static_cast<size_t>(cut - 1)])) cut--;

  std::vector<char32_t>& text = d.ellipsized;
  text.assign(sub.begin(), sub.begin() + cut);
  text.insert(text.end(), mark.begin(), mark.end());
  // The mark takes the style of a span that reaches the cut, else the base style.
  std::vector<Span> textSpans = cutSpans(subSpans, 0, cut);
  if (!textSpans.empty() && textSpans.back().End == cut) textSpans.back().End += std::ssize(mark);

  std::vector<shapedRun> runs;
  for (const shapedLine& line : d.engine().shape(text, p.Style, textSpans, 0, rtl, false)) {
    for (shapedRun run : line.runs) {
      // Clamping keeps the mark out of the rune range: with first 10 and cut 4, a run over 0 to 5
      // becomes 10 to 14.
      run.start = std::min(cut, run.start) + first;
      run.end = std::min(cut, run.end) + first;
      // Glyphs of the mark stand for no rune of the paragraph, so they get -1 in place of an
      // offset.
      for (Glyph& g : run.glyphs) g.Cluster = g.Cluster < cut ? g.Cluster + first : -1;
      runs.push_back(std::move(run));
    }
  }
  return shapedLine{.start = first, .end = first + cut, .runs = store.keep(std::move(runs))};
}

}  // namespace orvo::text::detail
