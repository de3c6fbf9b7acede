/*
 * Breaks a paragraph into shaped lines by running the engine in passes and correcting lines that a
 * shown hyphen or span padding makes too wide. Each pass shapes the text from the last accepted
 * line end, so spans are cut to that slice and offsets are moved back to paragraph positions.
 * paddedWidth measures padding on shaped runs while lines are being chosen; padLine later applies
 * padding to the glyphs of a built line.
 */
#include "orvo/internal/text/lines/line_break.h"

#include <algorithm>
#include <optional>

#include "orvo/internal/text/lines/hyphens.h"
#include "orvo/internal/text/lines/paragraph.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/unicode/unicode.h"

namespace orvo::text::detail {
namespace {

constexpr float kFits = 0.001f;  // slack when testing whether a line fits

// The end of [start, end) without its trailing white space.
int64_t trimEnd(std::span<const char32_t> runes, int64_t start, int64_t end) {
  // An end beyond the runes is returned untrimmed.
  while (end > start && end <= std::ssize(runes) && hangs(runes[static_cast<size_t>(end - 1)])) {
    end--;
  }
  return end;
}

std::span<const char32_t> slice(std::span<const char32_t> runes, int64_t from, int64_t to) {
  return runes.subspan(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

}  // namespace

std::vector<shapedLine> breakLines(SystemData& d, std::span<const char32_t> runes,
                                   const Style& style, std::span<const Span> spans, bool rtl,
                                   float width, float indent, bool noBreakWords, hyphens* h) {
  text::engine& e = d.engine();
  auto shape = [&](std::span<const char32_t> text, std::span<const Span> cut, float w) {
    return e.shape(text, style, cut, w, rtl, noBreakWords);
  };
  if (!(width > 0)) {
    std::span<shapedLine> lines = shape(runes, spans, 0);
    return {lines.begin(), lines.end()};
  }
  bool padded =
      std::any_of(spans.begin(), spans.end(), [](const Span& sp) { return sp.PaddingX > 0; });
  if (!(indent > 0) && !h && !padded) {
    std::span<shapedLine> lines = shape(runes, spans, width);
    return {lines.begin(), lines.end()};
  }

  auto n = std::ssize(runes);
  // The line to take instead of line [s, e) when it overflows pass width: with
  // its soft hyphen shown, or with its span padding; nullopt keeps it.
  auto replacement = [&](const shapedLine& line, float passWidth) -> std::optional<shapedLine> {
    int64_t s = line.start;
    int64_t end = line.end;
    // A soft hyphen at the paragraph's end breaks no word, so end < n leaves that line alone.
    if (h && s < end && end < n && runes[static_cast<size_t>(end - 1)] == U'\u00AD') {
      float shown = h->lineWidth(s, end, line.runs, runes, end - 1);
      if (passWidth + kFits < shown) {
        std::vector<Span> lineSpans = cutSpans(spans, s, end);
        float hyphen = 0;
        for (const Glyph& g : h->at(end - 1)) hyphen += g.Advance;
        // Reshaping with the hyphen's width set aside finds an earlier break. At width 50, "ab cd"
        // with its hyphen needs 55, so it is reshaped at 40 and ends after "ab ".
        std::span<shapedLine> again =
            shape(slice(runes, s, end), lineSpans, std::max(passWidth - hyphen, 1.0f));
        // The new line must be shorter, not empty, and end at a real opportunity, as the engine
        // may also split inside a word. Otherwise the line is kept and its hyphen overflows.
        if (!again.empty() && again[0].end > 0 && again[0].end < end - s &&
            h->opportunity(runes, s + again[0].end)) {
          offsetLines(again.first(1), s);
          return again[0];
        }
      }
    }
    if (padded) {
      auto [advance, padding] = paddedWidth(s, end, line.runs, runes, spans);
      // "aa bb" measures 45; padding of 10 on both sides of "aa" makes 65. At width 50 it is
      // reshaped at 30 and ends after "aa ".
      if (passWidth + kFits < advance + padding) {
        std::vector<Span> lineSpans = cutSpans(spans, s, end);
        std::span<shapedLine> again =
            shape(slice(runes, s, end), lineSpans, std::max(passWidth - padding, 1.0f));
        if (!again.empty() && again[0].end > 0 && again[0].end != end - s) {
          offsetLines(again.first(1), s);
          return again[0];
        }
      }
    }
    return std::nullopt;
  };

  std::vector<shapedLine> result;
  int64_t pos = 0;
  while (pos < n) {
    int64_t passStart = pos;
    bool narrowed = result.empty() && indent > 0;
    float passWidth = narrowed ? std::max(width - indent, 1.0f) : width;
    std::vector<Span> cut = cutSpans(spans, pos, n);
    std::span<shapedLine> lines = shape(slice(runes, pos, n), cut, passWidth);
    if (lines.empty()) break;
    // The engine wrapped the whole rest at the narrowed width, so only the first line is valid;
    // the next pass shapes what follows at full width.
    if (narrowed) lines = lines.first(1);
    if (pos > 0) offsetLines(lines, pos);

    // Only the first line of a pass may be replaced; after a replacement a
    // fresh pass shapes the rest.
    for (shapedLine& line : lines) {
      if (std::optional<shapedLine> r = replacement(line, passWidth)) {
        result.push_back(*r);
        break;
      }
      result.push_back(line);
    }
    pos = result.empty() ? pos : result.back().end;
    // A pass that consumed no runes ends the loop, which would otherwise not finish.
    if (pos <= passStart) break;
  }
  return result;
}

std::pair<float, float> paddedWidth(int64_t start, int64_t end, std::span<const shapedRun> runs,
                                    std::span<const char32_t> runes, std::span<const Span> spans) {
  int64_t t = trimEnd(runes, start, end);
  float advance = 0;
  float padding = 0;
  int64_t current = -1;
  for (const shapedRun& run : runs) {
    for (const Glyph& g : run.glyphs) {
      // Only clusters in [t, end), the trailing white space, are skipped. Negative clusters add
      // their advance but touch no span.
      if (!(g.Cluster < t || g.Cluster >= end)) continue;
      advance += g.Advance;
      if (g.Cluster < 0) continue;
      int64_t k = spanIndex(spans, g.Cluster);
      if (k != current) {
        // A change of span closes the piece being left and opens the one entered. With spans a, b,
        // c in visual order a b c b and padding 5 on b, the sum is 5 + 5 + 5, and the closing 5
        // after the loop makes 20.
        padding += padOf(spans, current) + padOf(spans, k);
        current = k;
      }
    }
  }
  padding += padOf(spans, current);
  return {advance, padding};
}

void padLine(Line& line, std::span<const Span> spans, int64_t paraStart) {
  float sum = 0;
  int64_t current = -1;
  for (Glyph& g : line.Glyphs) {
    // A glyph with no runes stays in the current piece, but still moves with the padding so far.
    if (g.Runes > 0) {
      int64_t k = spanIndex(spans, g.Cluster - paraStart);
      if (k != current) {
        sum += padOf(spans, current) + padOf(spans, k);
        current = k;
      }
    }
    g.X += sum;
  }
  float total = sum + padOf(spans, current);
  line.Width += total;
  // justifyLine counts this as used width, so padding is not handed out again as free space.
  line.padding = total;
}

}  // namespace orvo::text::detail
