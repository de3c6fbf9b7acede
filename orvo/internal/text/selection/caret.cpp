// Caret stops and hit testing: the logical model gives each rune offset one x
// (lineCarets); the visual model adds a stop at every grapheme boundary, with
// the side of its cluster it lies on, so that an offset where directions
// change has two places and a ligature has stops inside it.

#include <algorithm>
#include <cmath>
#include <optional>

#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/selection/glyph_groups.h"
#include "orvo/internal/text/unicode/boundaries.h"

namespace orvo::text {
namespace {

constexpr float kMove = 0.001f;  // a caret move must pass at least this far
constexpr float kSame = 0.01f;   // two caret places this close are the same

using detail::forEachGroup;
using detail::glyphGroup;

size_t clampIndex(int64_t k, size_t size) {
  if (k < 0) return 0;
  return std::min(static_cast<size_t>(k), size - 1);
}

// The line of an offset: the first that ends after it, or that ends at it
// before a hard break or the text's end. Line ends never fall from a line to
// the next, so the lines that end before the offset come first and are passed
// over by halving: a selection's ranges ask for the line of every grapheme,
// which line by line cost the square of a long text's length. read counts the
// lines looked at.
int lineOf(const std::vector<Line>& lines, int64_t offset, uint64_t& read) {
  auto ended = std::partition_point(lines.begin(), lines.end(), [&](const Line& line) {
    read++;
    return line.End < offset;
  });
  for (auto i = static_cast<size_t>(ended - lines.begin()); i < lines.size(); i++) {
    read++;
    if (lines[i].End > offset) return static_cast<int>(i);
    if (lines[i].End == offset && (i + 1 == lines.size() || lines[i + 1].Start > offset)) {
      return static_cast<int>(i);
    }
  }
  return static_cast<int>(lines.size()) - 1;
}

int lineAtY(const std::vector<Line>& lines, float y) {
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].Y + lines[i].Height > y) return static_cast<int>(i);
  }
  return static_cast<int>(lines.size()) - 1;
}

int64_t clampRune(const Layout& l, int64_t index) {
  return std::clamp<int64_t>(index, 0, std::ssize(l.Runes));
}

// Among the stops of line row within kSame of target, the first that arrives
// from dir, else the last of them. Stops whose position shows on another line
// (the downstream end of a softly wrapped line shows at the next line's
// start) are passed over while others qualify: taking one would leave the
// caret where it was.
CaretPosition choose(const Layout& l, int row, float target, int dir) {
  const std::vector<caretStop>& stops = l.visualStops(row);
  for (bool anyLine : {false, true}) {
    std::optional<CaretPosition> last;
    for (const caretStop& s : stops) {
      if (std::abs(s.x - target) > kSame) continue;
      if (!anyLine && l.caretLine(s.position) != row) continue;
      if (s.arrival == dir) return s.position;
      last = s.position;
    }
    if (last) return *last;
  }
  return CaretPosition{};
}

}  // namespace

const std::vector<float>& Line::lineCarets() const {
  if (!carets.empty()) return carets;
  auto n = static_cast<size_t>(std::max<int64_t>(End - Start, 0));
  std::vector<float> xs(n + 1, 0);
  std::vector<bool> set(n + 1, false);
  auto slot = [&](int64_t offset) -> std::optional<size_t> {
    int64_t p = offset - Start;
    if (p < 0 || p > static_cast<int64_t>(n)) return std::nullopt;
    return static_cast<size_t>(p);
  };
  std::vector<glyphGroup> groups;
  forEachGroup(*this, [&](const glyphGroup& g) { groups.push_back(g); });
  for (const glyphGroup& g : groups) {
    float w = g.maxX - g.minX;
    for (int64_t j = 0; j < g.runes; j++) {
      std::optional<size_t> p = slot(g.start + j);
      if (!p) continue;
      float f = static_cast<float>(j) / static_cast<float>(g.runes);
      xs[*p] = g.rtl ? g.maxX - f * w : g.minX + f * w;
      set[*p] = true;
    }
  }
  // A leading edge wins over a trailing edge at the same offset.
  for (const glyphGroup& g : groups) {
    std::optional<size_t> p = slot(g.start + g.runes);
    if (!p || set[*p]) continue;
    xs[*p] = g.rtl ? g.minX : g.maxX;
    set[*p] = true;
  }
  float endEdge = RTL ? X : X + Width;
  for (size_t p = n + 1; p-- > 0;) {
    if (set[p]) continue;
    xs[p] = p + 1 <= n && set[p + 1] ? xs[p + 1] : endEdge;
    set[p] = true;
  }
  carets = std::move(xs);
  return carets;
}

int Layout::LineAt(int64_t index) const { return lineOf(Lines, index, linesRead); }

CaretBox Layout::Caret(int64_t index) const {
  if (Lines.empty()) return {};
  index = clampRune(*this, index);
  const Line& line = Lines[static_cast<size_t>(lineOf(Lines, index, linesRead))];
  const std::vector<float>& xs = line.lineCarets();
  return {xs[clampIndex(index - line.Start, xs.size())], line.Y, line.Height};
}

int64_t Layout::IndexAt(float x, float y) const {
  if (Lines.empty()) return 0;
  const Line& line = Lines[static_cast<size_t>(lineAtY(Lines, y))];
  const std::vector<float>& xs = line.lineCarets();
  size_t best = 0;
  for (size_t k = 1; k < xs.size(); k++) {
    if (std::abs(xs[k] - x) < std::abs(xs[best] - x)) best = k;
  }
  return line.Start + static_cast<int64_t>(best);
}

int Layout::caretLine(CaretPosition pos) const {
  int i = lineOf(Lines, pos.Index, linesRead);
  if (pos.Affinity == CaretPosition::Upstream && i > 0) {
    const Line& line = Lines[static_cast<size_t>(i)];
    if (pos.Index == line.Start && Lines[static_cast<size_t>(i - 1)].End == pos.Index) return i - 1;
  }
  return i;
}

const std::vector<caretStop>& Layout::visualStops(int row) const {
  const Line& line = Lines[static_cast<size_t>(row)];
  if (!line.stops.empty()) return line.stops;
  if (boundaries.empty()) {
    // Opening a segmenter costs more than using one: keep one per thread.
    thread_local Boundaries b;
    b.Reset(Runes);
    boundaries = b.GraphemeOffsets().value_or(std::vector<int64_t>{0});
  }
  const std::vector<float>& xs = line.lineCarets();
  line.upstream = xs;
  auto n = static_cast<size_t>(std::max<int64_t>(line.End - line.Start, 0));
  std::vector<bool> seen(n + 1, false);
  auto inLine = [&](int64_t k) { return k >= line.Start && k <= line.End; };
  auto isBoundary = [&](int64_t k) {
    return std::binary_search(boundaries.begin(), boundaries.end(), k);
  };
  std::vector<caretStop> stops;
  forEachGroup(line, [&](const glyphGroup& g) {
    for (int64_t u = 0; u <= g.runes; u++) {
      int64_t k = g.start + u;
      if (!isBoundary(k)) continue;
      float d = (g.maxX - g.minX) * static_cast<float>(u) / static_cast<float>(g.runes);
      float x = g.rtl ? g.maxX - d : g.minX + d;
      int side = u == 0 ? -1 : (u == g.runes ? 1 : 0);
      bool atEnd = u == g.runes;
      if (atEnd && inLine(k)) line.upstream[static_cast<size_t>(k - line.Start)] = x;
      stops.push_back(caretStop{
          .position = {.Index = k,
                       .Affinity = atEnd ? CaretPosition::Upstream : CaretPosition::Downstream},
          .x = x,
          .arrival = g.rtl ? -side : side});
      if (inLine(k)) seen[static_cast<size_t>(k - line.Start)] = true;
    }
  });
  auto first = std::lower_bound(boundaries.begin(), boundaries.end(), line.Start);
  for (auto it = first; it != boundaries.end() && *it <= line.End; ++it) {
    if (seen[static_cast<size_t>(*it - line.Start)]) continue;
    stops.push_back(caretStop{
        .position = {.Index = *it}, .x = xs[static_cast<size_t>(*it - line.Start)], .arrival = 0});
  }
  if (stops.empty()) stops.push_back(caretStop{.position = {.Index = line.Start}, .x = line.X});
  std::stable_sort(stops.begin(), stops.end(),
                   [](const caretStop& a, const caretStop& b) { return a.x < b.x; });
  line.stops = std::move(stops);
  return line.stops;
}

CaretBox Layout::CaretAt(CaretPosition pos) const {
  if (Lines.empty()) return {};
  pos.Index = clampRune(*this, pos.Index);
  int row = caretLine(pos);
  const Line& line = Lines[static_cast<size_t>(row)];
  visualStops(row);
  const std::vector<float>& xs =
      pos.Affinity == CaretPosition::Upstream ? line.upstream : line.carets;
  return {xs[clampIndex(pos.Index - line.Start, xs.size())], line.Y, line.Height};
}

CaretPosition Layout::PositionAt(float x, float y) const {
  if (Lines.empty()) return {};
  const std::vector<caretStop>& stops = visualStops(lineAtY(Lines, y));
  const caretStop* best = nullptr;
  for (const caretStop& s : stops) {
    if (!best) {
      best = &s;
      continue;
    }
    float d = std::abs(x - s.x);
    float bestD = std::abs(x - best->x);
    if (d < bestD || (d == bestD && s.position.Index == best->position.Index &&
                      s.position.Affinity == CaretPosition::Downstream)) {
      best = &s;
    }
  }
  return best->position;
}

CaretPosition Layout::MoveCaret(CaretPosition pos, int step) const {
  if (Lines.empty() || step == 0) return pos;
  int row = caretLine(pos);
  float x = CaretAt(pos).X;
  int dir = step < 0 ? -1 : 1;
  const std::vector<caretStop>& stops = visualStops(row);
  std::optional<float> target;
  for (const caretStop& s : stops) {
    if (dir < 0 && s.x < x - kMove && (!target || s.x > *target)) target = s.x;
    if (dir > 0 && s.x > x + kMove && (!target || s.x < *target)) target = s.x;
  }
  if (target) return choose(*this, row, *target, dir);

  // On a right-to-left line moving right goes back to the previous line.
  bool forward = (dir > 0) != Lines[static_cast<size_t>(row)].RTL;
  int next = forward ? row + 1 : row - 1;
  if (next < 0 || next >= static_cast<int>(Lines.size())) return pos;
  const std::vector<caretStop>& other = visualStops(next);
  float edge = dir < 0 ? other.front().x : other.back().x;
  for (const caretStop& s : other) edge = dir < 0 ? std::max(edge, s.x) : std::min(edge, s.x);
  return choose(*this, next, edge, dir);
}

}  // namespace orvo::text
