/*
 * Turns an editor's overlapping colour and weight ranges into sorted, disjoint runs, and those
 * into styles for one stretch of text. inReach flattens the ranges on first use and finds where a
 * stretch begins; styleRanges cuts the runs to it and makes room for text being composed at the
 * caret. rangeKey uses the result for shaping, rangeSpans for painting, and both share the same
 * two buffers.
 */
#include "orvo/ui/text/text_ranges.h"

#include <algorithm>
#include <queue>

#include "base/utf8.h"
#include "orvo/internal/text/span_string.h"
#include "orvo/ui/text/editor.h"

namespace orvo::ui {

// Sweeps over the sorted endpoints; between two neighbouring cuts the set of covering ranges
// cannot change. Red over 0 to 10, then blue given over 5 to 8, yields red 0 to 5, blue 5 to 8,
// red 8 to 10.
std::vector<TextRange> sortRanges(const std::vector<TextRange>& given) {
  std::vector<int> cuts;
  cuts.reserve(given.size() * 2);
  for (const TextRange& r : given) {
    cuts.push_back(r.Start);
    cuts.push_back(r.End);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<size_t> byStart(given.size());
  for (size_t i = 0; i < byStart.size(); ++i) byStart[i] = i;
  std::stable_sort(byStart.begin(), byStart.end(),
                   [&](size_t a, size_t b) { return given[a].Start < given[b].Start; });
  // The order of giving is the priority: the top of each heap is the latest
  // given range among those pushed.
  std::priority_queue<size_t> all, coloured, weighted;
  // Only the top matters, so ended ranges deeper in a heap stay until they surface. Empty ranges
  // are dropped here too, as they end no later than they start.
  auto dropEnded = [&](std::priority_queue<size_t>& h, int p) {
    while (!h.empty() && given[h.top()].End <= p) h.pop();
  };
  std::vector<TextRange> runs;
  size_t next = 0;
  for (size_t c = 0; c + 1 < cuts.size(); ++c) {
    int p = cuts[c], q = cuts[c + 1];
    for (; next < byStart.size() && given[byStart[next]].Start <= p; ++next) {
      size_t i = byStart[next];
      all.push(i);
      if (given[i].Color.A != 0) coloured.push(i);
      if (given[i].Weight != 0) weighted.push(i);
    }
    dropEnded(all, p);
    dropEnded(coloured, p);
    dropEnded(weighted, p);
    if (all.empty()) continue;
    // Colour and weight are settled separately: a later range that sets only a weight leaves an
    // earlier colour showing.
    TextRange run{p, q, coloured.empty() ? Color{} : given[coloured.top()].Color,
                  weighted.empty() ? 0 : given[weighted.top()].Weight};
    if (!runs.empty() && runs.back().End == p && runs.back().Color == run.Color &&
        runs.back().Weight == run.Weight) {
      runs.back().End = q;
    } else {
      runs.push_back(run);
    }
  }
  return runs;
}

size_t editor::inReach(int a) {
  if (!apart) {
    ranges = sortRanges(ranges);
    apart = true;
  }
  auto first = std::lower_bound(ranges.begin(), ranges.end(), a,
                                [](const TextRange& r, int at) { return r.Start < at; });
  // Runs are disjoint, so at most the one before can reach across a.
  if (first != ranges.begin() && std::prev(first)->End > a) --first;
  return static_cast<size_t>(first - ranges.begin());
}

bool editor::styleRanges(int a, int b, bool shaping) {
  paintStyles.clear();
  paintSpans.clear();
  size_t from = inReach(a);
  size_t to = from;
  bool weighted = false, coloured = false;
  for (; to < ranges.size() && ranges[to].Start < b; ++to) {
    weighted = weighted || ranges[to].Weight > 0;
    coloured = coloured || ranges[to].Color.A > 0;
  }
  // Colour alone never changes the shape.
  if (shaping ? !weighted : !coloured) return false;
  int caret = editorSelection.caret;
  int c = 0;
  bool withCaret = false;
  if (!compose.empty() && caret >= a && caret <= b) {
    c = static_cast<int>(base::RuneCount(compose));
    withCaret = true;
  }
  int h = 0;
  auto plain = [&](int end) {
    paintStyles.push_back(text::Span{.End = end});
    paintSpans.push_back(Span{});
    h = end;
  };
  auto styled = [&](const TextRange& r, int end) {
    paintStyles.push_back(text::Span{.End = end, .Weight = r.Weight > 0 ? r.Weight : 0});
    paintSpans.push_back(Span{.Weight = r.Weight, .Color = r.Color});
    h = end;
  };
  for (size_t i = from; i < to; ++i) {
    const TextRange& r = ranges[i];
    int l = std::max(r.Start, a), m = std::min(r.End, b);
    if (l >= m) continue;
    // The composed text splits a run it falls inside and stays plain itself. With a at 10, a run
    // from 12 to 18, the caret at 15 and 2 composed runes, the ends are plain 2, styled 5, plain
    // 7, styled 10.
    if (withCaret && l < caret && caret < m) {
      if (h < l - a) plain(l - a);
      styled(r, caret - a);
      if (c > 0) plain(caret + c - a);
      styled(r, m + c - a);
      continue;
    }
    if (withCaret && caret <= l) l += c;
    if (withCaret && caret < m) m += c;
    if (h < l - a) plain(l - a);
    styled(r, m - a);
  }
  return true;
}

std::string editor::rangeKey(int a, int b) {
  if (ranges.empty() || !styleRanges(a, b, /*shaping=*/true)) return {};
  return text::EncodeSpans(paintStyles);
}

// The result points into the editor's own buffers, so the next rangeKey or rangeSpans call that
// reaches styleRanges overwrites what it refers to.
std::optional<spanPaint> editor::rangeSpans(int a, int b) {
  if (ranges.empty() || !styleRanges(a, b, /*shaping=*/false)) return std::nullopt;
  return spanPaint{&paintSpans, &paintStyles};
}

}  // namespace orvo::ui
