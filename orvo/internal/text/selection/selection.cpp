// Selection geometry: rectangles that follow the glyphs of a logical range
// (a partly selected ligature gets its share of the width), and the logical
// ranges that the visual stretch between two carets covers.

#include <algorithm>

#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/selection/glyph_groups.h"

namespace orvo::text {
namespace {

constexpr float kTouch = 0.01f;  // rectangles this close merge

using detail::forEachGroup;
using detail::glyphGroup;

}  // namespace

std::vector<Rect> Layout::AppendSelection(std::vector<Rect> rects, int64_t a, int64_t b,
                                          ToEnd toEnd) const {
  int64_t start = std::min(a, b);
  int64_t end = std::max(a, b);
  if (toEnd == ToEnd::Yes) end = std::ssize(Runes) + 1;
  size_t entry = rects.size();
  float boxWidth = Params.Style.FontSize() / 3;
  // Reused from call to call, so that short lines cost no allocation.
  thread_local std::vector<Rect> scratch;

  // Lines run in text order, so those that end before the range are passed
  // over by halving and the walk stops at the first that starts past it: an
  // inline piece of a long paragraph asks for its own few lines, where
  // reading every line made a paragraph of many pieces cost their product.
  auto first = std::partition_point(Lines.begin(), Lines.end(), [&](const Line& line) {
    linesRead++;
    return line.End < start;
  });
  for (auto li = static_cast<size_t>(first - Lines.begin()); li < Lines.size(); li++) {
    const Line& line = Lines[li];
    linesRead++;
    if (line.Start >= end) break;
    scratch.clear();
    forEachGroup(line, [&](const glyphGroup& g) {
      int64_t lo = std::max(start, g.start);
      int64_t hi = std::min(g.start + g.runes, end);
      if (lo >= hi) return;
      auto r = static_cast<float>(g.runes);
      float f0 = static_cast<float>(lo - g.start) / r;
      float f1 = static_cast<float>(hi - g.start) / r;
      if (g.rtl) {
        float mirrored = 1 - f1;
        f1 = 1 - f0;
        f0 = mirrored;
      }
      float x = g.minX + (g.maxX - g.minX) * f0;
      float w = (g.maxX - g.minX) * (f1 - f0);
      if (!scratch.empty()) {
        Rect& last = scratch.back();
        if (x >= last.X - kTouch && x <= last.X + last.W + kTouch) {
          last.W = std::max(last.X + last.W, x + w) - last.X;
          return;
        }
      }
      scratch.push_back(Rect{x, line.Y, w, line.Height});
    });
    bool last = li + 1 == Lines.size();
    bool hardBreak = !last && Lines[li + 1].Start > line.End;
    if (start <= line.End && line.End < end && (hardBreak || (last && toEnd == ToEnd::Yes))) {
      float x = line.RTL ? line.X - boxWidth : line.X + line.Width;
      scratch.push_back(Rect{x, line.Y, boxWidth, line.Height});
    }
    std::stable_sort(scratch.begin(), scratch.end(),
                     [](const Rect& p, const Rect& q) { return p.X < q.X; });
    for (const Rect& r : scratch) {
      if (!(r.W > 0)) continue;
      if (rects.size() > entry) {
        Rect& prev = rects.back();
        if (prev.Y == r.Y && prev.X + prev.W >= r.X - kTouch) {
          prev.W = std::max(prev.X + prev.W, r.X + r.W) - prev.X;
          continue;
        }
      }
      rects.push_back(r);
    }
  }
  return rects;
}

std::vector<Rect> Layout::Selection(int64_t a, int64_t b) const {
  return AppendSelection({}, a, b, ToEnd::No);
}

std::vector<Rect> Layout::SelectionOn(int64_t a, int64_t b, ToEnd toEnd) const {
  return AppendSelection({}, a, b, toEnd);
}

std::vector<Rect> Layout::SelectionVisual(int64_t a, int64_t b, ToEnd toEnd) const {
  return AppendSelection({}, a, b, toEnd);
}

std::vector<Range> Layout::SelectionRanges(CaretPosition a, CaretPosition b) const {
  if (Lines.empty()) return {};
  int rowA = caretLine(a);
  int rowB = caretLine(b);
  float xa = CaretAt(a).X;
  float xb = CaretAt(b).X;
  if (rowB < rowA) {
    std::swap(rowA, rowB);
    std::swap(xa, xb);
  }
  std::vector<Range> ranges;
  for (int row = rowA; row <= rowB; row++) {
    const Line& line = Lines[static_cast<size_t>(row)];
    float left = line.X;
    float right = line.X + line.Width;
    float lo = left;
    float hi = right;
    if (rowA == rowB) {
      lo = std::min(xa, xb);
      hi = std::max(xa, xb);
    } else if (row == rowA) {
      (line.RTL ? hi : lo) = xa;
    } else if (row == rowB) {
      (line.RTL ? lo : hi) = xb;
    }
    visualStops(row);
    auto k = std::lower_bound(boundaries.begin(), boundaries.end(), line.Start);
    for (; k != boundaries.end() && k + 1 != boundaries.end() && *k < line.End; ++k) {
      int64_t k0 = *k;
      int64_t k1 = *(k + 1);
      if (k0 < line.Start || k1 > line.End) continue;
      float x0 = CaretAt({.Index = k0}).X;
      float x1 = CaretAt({.Index = k1, .Affinity = CaretPosition::Upstream}).X;
      float lowX = std::min(x0, x1);
      float highX = std::max(x0, x1);
      if (highX - lowX > 0 && lowX >= lo - kTouch && highX <= hi + kTouch) {
        ranges.push_back(Range{k0, k1});
      }
    }
    if (row < rowB && Lines[static_cast<size_t>(row + 1)].Start > line.End) {
      ranges.push_back(Range{line.End, Lines[static_cast<size_t>(row + 1)].Start});
    }
  }
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const Range& p, const Range& q) { return p.Start < q.Start; });
  std::vector<Range> merged;
  for (const Range& r : ranges) {
    if (!merged.empty() && r.Start <= merged.back().End) {
      merged.back().End = std::max(merged.back().End, r.End);
      continue;
    }
    merged.push_back(r);
  }
  return merged;
}

}  // namespace orvo::text
