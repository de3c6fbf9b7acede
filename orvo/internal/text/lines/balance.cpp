// Balanced and pretty lines: both search a wrap width by bisection, down to
// an interval of a quarter unit.

#include <algorithm>
#include <optional>

#include "orvo/internal/text/lines/hyphens.h"
#include "orvo/internal/text/lines/line_break.h"
#include "orvo/internal/text/lines/paragraph.h"
#include "orvo/internal/text/lines/pretty.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/unicode/unicode.h"

namespace orvo::text::detail {
namespace {

constexpr float kPrecision = 0.25f;

}  // namespace

// Finds the narrowest width, within kPrecision, that still breaks into no more lines than the
// greedy result passed in, which evens out the line lengths without making the paragraph taller.
std::vector<shapedLine> balance(SystemData& d, std::span<const char32_t> runes,
                                std::span<const Span> spans, bool rtl, hyphens* h,
                                std::vector<shapedLine> lines, float width, float indent,
                                const Params& p) {
  auto n = std::ssize(lines);
  float total = 0;
  for (const shapedLine& line : lines) {
    for (const shapedRun& run : line.runs) {
      for (const Glyph& g : run.glyphs) total += g.Advance;
    }
  }
  // Half the average line advance is the lower bound: advances of 250 and 50 in a width of 300
  // give 75, so the first trial is at 187.5.
  float lo = std::min(0.5f * total / static_cast<float>(n), width);
  float hi = width;
  std::vector<shapedLine> best = std::move(lines);
  while (hi - lo > kPrecision) {
    float mid = 0.5f * (lo + hi);
    std::vector<shapedLine> tried =
        breakLines(d, runes, p.Style, spans, rtl, mid, indent, p.NoBreakWords, h);
    // An engine that fails gives no lines: never take that for a fit.
    if (tried.empty() || std::ssize(tried) > n) {
      lo = mid;
    } else {
      hi = mid;
      best = std::move(tried);
    }
  }
  // Holds the trial made at hi, or the lines passed in when no trial fitted.
  return best;
}

// Counts words up to 2 and stops there, since callers ask only whether a line has at least two.
// Runes that hang separate words, and the range is clamped to the text.
int lineWords(std::span<const char32_t> runes, int64_t start, int64_t end) {
  int words = 0;
  bool inWord = false;
  for (int64_t i = std::max<int64_t>(start, 0); i < std::min(end, std::ssize(runes)); i++) {
    bool hanging = hangs(runes[static_cast<size_t>(i)]);
    if (!hanging && !inWord && ++words == 2) return 2;
    inWord = !hanging;
  }
  return words;
}

// Re-breaks the last two lines when the final one holds fewer than two words. Needs at least two
// lines then, as lines[n - 2] is read.
std::vector<shapedLine> prettyLines(SystemData& d, std::span<const char32_t> runes, const Params& p,
                                    std::span<const Span> spans, float width, float indent,
                                    bool rtl, const hyphens* h, std::vector<shapedLine> lines) {
  auto n = lines.size();
  if (lineWords(runes, lines.back().start, lines.back().end) >= 2) return lines;

  int64_t first = lines[n - 2].start;
  std::span<const char32_t> sub = runes.subspan(static_cast<size_t>(first));
  std::vector<Span> subSpans = cutSpans(spans, first, std::ssize(runes));
  std::optional<hyphens> subHyphens;
  if (h) subHyphens.emplace(h->engine(), h->baseStyle(), subSpans);
  // The indent belongs to the paragraph's first line, which sub contains only when there are no
  // more than two lines.
  float subIndent = n <= 2 ? indent : 0;

  float lo = 1;
  float hi = width;
  std::vector<shapedLine> best;
  while (hi - lo > kPrecision) {
    float mid = 0.5f * (lo + hi);
    std::vector<shapedLine> tried = breakLines(d, sub, p.Style, subSpans, rtl, mid, subIndent,
                                               p.NoBreakWords, subHyphens ? &*subHyphens : nullptr);
    if (tried.empty()) break;
    // A lone last word means the width is still too generous, so the search narrows. Otherwise it
    // widens again, to settle near the largest width that brings a second word down.
    if (tried.size() <= 2 && lineWords(sub, tried.back().start, tried.back().end) < 2) {
      hi = mid;
    } else {
      best = std::move(tried);
      lo = mid;
    }
  }
  // Take the two lines only when they break after white space, not inside a
  // word or at a hyphen.
  if (best.size() != 2) return lines;
  // b still counts from the start of sub, so this test must run before offsetLines shifts the
  // lines to paragraph offsets.
  int64_t b = best[1].start;
  if (b <= 0 || !hangs(sub[static_cast<size_t>(b - 1)])) return lines;
  offsetLines(best, first);
  lines.resize(n - 2);
  lines.insert(lines.end(), best.begin(), best.end());
  return lines;
}

}  // namespace orvo::text::detail
