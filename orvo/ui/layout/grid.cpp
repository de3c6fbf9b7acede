// Grid layout: children in a two-dimensional grid of column and row tracks.
// Tracks are auto-sized from their items, fixed, or fractions of the space
// left; items are placed by start line and span or flow into the first free
// cells row by row (the cursor never goes back); each item is aligned in its
// cell area on both axes. Nothing here rounds.
//
// Like flex, a call appends its records to the engine's scratch behind those
// of enclosing calls and reaches them by index after anything that may lay
// out a child, since a nested grid may grow (and move) the lists.

#include <algorithm>
#include <cmath>
#include <span>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"

namespace orvo::ui {
namespace {

// Notes the lengths of the four scratch lists and cuts them back to those lengths when it goes out
// of scope, on every return path. It must be created before the call appends anything; records of
// enclosing calls lie below the noted lengths and survive.
class gridScratchScope {
 public:
  explicit gridScratchScope(gridScratch& s)
      : s_(s), items_(s.items.size()), occ_(s.occ.size()), cs_(s.cs.size()), f_(s.f.size()) {}
  ~gridScratchScope() {
    s_.items.resize(items_);
    s_.occ.resize(occ_);
    s_.cs.resize(cs_);
    s_.f.resize(f_);
  }
  // A copy would cut the lists when it is destroyed, while the call that owns the records may
  // still use them.
  gridScratchScope(const gridScratchScope&) = delete;
  gridScratchScope& operator=(const gridScratchScope&) = delete;

  size_t items() const { return items_; }
  size_t cs() const { return cs_; }
  size_t f() const { return f_; }

 private:
  gridScratch& s_;
  size_t items_, occ_, cs_, f_;
};

// Placement can create more tracks than were declared; those get a default Track. The index must
// not be negative, as only the upper end is checked.
Track trackAt(const std::vector<Track>& tracks, int i) {
  return i < static_cast<int>(tracks.size()) ? tracks[static_cast<size_t>(i)] : Track{};
}

// The result of placement: items [from, to) of the scratch.
struct placement {
  size_t from = 0, to = 0;
  // An empty grid still has one column but may have no rows. The column count must not be 0,
  // because occupancy divides by it.
  int cols = 1, rows = 0;
};

// A map of taken cells, one byte each and row by row, at the tail of the shared list from at_ on.
// The width is fixed, and mark() adds rows as needed. Since the height is derived from the list's
// length, nothing else may append to the list while the map lives.
class occupancy {
 public:
  occupancy(std::vector<uint8_t>& cells, int width)
      : cells_(cells), at_(cells.size()), width_(width) {}
  ~occupancy() { cells_.resize(at_); }
  occupancy(const occupancy&) = delete;
  occupancy& operator=(const occupancy&) = delete;

  // Cells beyond the grown grid count as free.
  bool free(int row, int col, int rows, int cols) const {
    for (int r = row; r < row + rows; r++) {
      // Rows are stored without holes, so all rows after this one are beyond the map too, and
      // those before it have already been found free.
      if (r >= height()) return true;
      for (int c = col; c < col + cols; c++) {
        // Without the width test, a column past the right edge would read the first cell of the
        // next row.
        if (c < width_ && cells_[at_ + static_cast<size_t>(r * width_ + c)] != 0) return false;
      }
    }
    return true;
  }
  void mark(int row, int col, int rows, int cols) {
    // Grows by whole rows of free cells before writing. With a width of 3, marking row 1 with a
    // span of 2 makes the map 9 cells long.
    if (row + rows > height()) cells_.resize(at_ + static_cast<size_t>((row + rows) * width_), 0);
    for (int r = row; r < row + rows; r++) {
      for (int c = col; c < std::min(col + cols, width_); c++)
        cells_[at_ + static_cast<size_t>(r * width_ + c)] = 1;
    }
    lastRow_ = std::max(lastRow_, row + rows - 1);
  }
  int lastRow() const { return lastRow_; }

 private:
  int height() const {
    return static_cast<int>((cells_.size() - at_) / static_cast<size_t>(width_));
  }

  std::vector<uint8_t>& cells_;
  size_t at_;
  int width_;
  // Stays -1 until something is marked, so that lastRow() + 1 is 0 for a grid without items.
  int lastRow_ = -1;
};

// A negative span runs to the end of the declared tracks: with 4 declared and a start index of 1
// it is 3. An automatic start counts as 0, a start past the declared tracks still gives 1, and a
// span of 0 means 1.
int spanOf(int16_t span, int declared, int index) {
  if (span > 0) return span;
  if (span < 0) return std::max(1, declared - std::max(index, 0));
  return 1;
}

// Collects the items, then places them in three passes: those with row and column given, those
// with only a row, and the rest in child order. The earlier passes reserve their cells first, so
// that later items flow around them. Items stay in child order in the scratch, whatever pass
// placed them.
placement gridPlace(node& e, gridScratch& s) {
  placement p;
  p.from = s.items.size();
  const int declaredCols = static_cast<int>(e.extra().cols.size());
  const int declaredRows = static_cast<int>(e.extra().rows.size());
  int d = std::max(declaredCols, 1);
  for (node* c = e.first; c != nullptr; c = c->next) {
    // Absolute and hidden children take no cell and get no record, so the rest of the layout never
    // sees them.
    if (isAbsolute(*c) || c->hidden) continue;
    gridItem it;
    it.e = c;
    it.col = c->cell.col - 1;  // -1: automatic
    it.row = c->cell.row - 1;
    it.colSpan = spanOf(c->cell.colSpan, declaredCols, it.col);
    it.rowSpan = spanOf(c->cell.rowSpan, declaredRows, it.row);
    // The grid is widened to hold every item, counting automatic columns from 0. The search for
    // automatic items relies on this: an item wider than the grid would wrap to a new row forever.
    d = std::max(d, std::max(it.col, 0) + it.colSpan);
    s.items.push_back(it);
  }
  p.to = s.items.size();
  p.cols = d;
  // The map's width cannot change, so it is created only after all items have been counted into d.
  occupancy occ(s.occ, d);
  for (size_t i = p.from; i < p.to; i++) {
    const gridItem& it = s.items[i];
    // Items with both lines given are not checked against each other and may overlap.
    if (it.row >= 0 && it.col >= 0) occ.mark(it.row, it.col, it.rowSpan, it.colSpan);
  }
  for (size_t i = p.from; i < p.to; i++) {
    gridItem& it = s.items[i];
    if (it.row < 0 || it.col >= 0) continue;
    // The last column is a valid start: the item then ends at the grid's edge.
    int last = std::max(0, d - it.colSpan);
    // Kept if no start in the row is free. The item then overlaps others instead of leaving the
    // row it asked for.
    int chosen = last;
    for (int c = 0; c + it.colSpan <= d; c++) {
      if (occ.free(it.row, c, it.rowSpan, it.colSpan)) {
        chosen = c;
        break;
      }
    }
    it.col = chosen;
    occ.mark(it.row, it.col, it.rowSpan, it.colSpan);
  }
  // The cursor, as row and column. In 3 columns, spans of 2, 2 and 1 land at (0,0), (1,0) and
  // (1,2): the second does not fit behind the first, and cell (0,2) stays empty because the cursor
  // has moved on.
  int r = 0;
  int k = 0;
  for (size_t i = p.from; i < p.to; i++) {
    gridItem& it = s.items[i];
    if (it.row >= 0) continue;
    if (it.col >= 0) {
      // A given column left of the cursor can only be reached in the next row. The search below it
      // ends because rows beyond the map are free.
      if (it.col < k) r++;
      while (!occ.free(r, it.col, it.rowSpan, it.colSpan)) r++;
      k = it.col;
    } else {
      for (;;) {
        if (k + it.colSpan > d) {
          r++;
          k = 0;
          continue;
        }
        if (occ.free(r, k, it.rowSpan, it.colSpan)) break;
        k++;
      }
      it.col = k;
      k += it.colSpan;
    }
    it.row = r;
    occ.mark(it.row, it.col, it.rowSpan, it.colSpan);
  }
  // Declared rows count even when no item reaches them, and items may add more.
  p.rows = std::max(declaredRows, occ.lastRow() + 1);
  return p;
}

float sumV(const std::vector<Track>& tracks, int n, trackKind kind) {
  float sum = 0;
  for (int i = 0; i < n; i++) {
    Track t = trackAt(tracks, i);
    if (t.kind == kind) sum += t.v;
  }
  return sum;
}

// Finds the size of one fraction when some tracks have a base they cannot go below. Those whose
// base exceeds their share keep it, and the others divide the rest. With 300 of space and two
// tracks of factor 1 with bases 200 and 0, the first try is 150; the first track is then set aside
// and the result is (300 - 200) / 1 = 100. The space must already exclude the gaps.
float frSize(const std::vector<Track>& tracks, int n, std::span<const float> base, float space) {
  float rest = space;
  for (int i = 0; i < n; i++) {
    if (trackAt(tracks, i).kind != trackKind::kFr) rest -= base[static_cast<size_t>(i)];
  }
  // Dividing by at least 1 lets factors below 1 leave space empty: a lone 0.5 in 100 gives a
  // fraction of 100 and a track of 50.
  float fr = std::max(rest, 0.0f) / std::max(sumV(tracks, n, trackKind::kFr), 1.0f);
  int inflexible = 0;
  for (int step = 0; step <= n; step++) {
    int count = 0;
    float fixedBase = 0;
    float flexibleV = 0;
    for (int i = 0; i < n; i++) {
      Track t = trackAt(tracks, i);
      if (t.kind != trackKind::kFr) continue;
      if (base[static_cast<size_t>(i)] > fr * t.v) {
        count++;
        fixedBase += base[static_cast<size_t>(i)];
      } else {
        flexibleV += t.v;
      }
    }
    // No further track had to be set aside, so the fraction has settled. Otherwise the count has
    // risen, which can happen at most n times.
    if (count <= inflexible) return fr;
    inflexible = count;
    fr = std::max(rest - fixedBase, 0.0f) / std::max(flexibleV, 1.0f);
  }
  return fr;
}

// The track sizing algorithm for columns or rows; base receives the sizes.
void sizeTracks(const std::vector<Track>& tracks, int n, std::span<const contrib> contributions,
                bool minMode, bool stretch, std::span<float> base, std::span<float> limit,
                float available, float gap) {
  // Throughout, base is the size reached so far and limit is how far an auto track may grow.
  // Minimums and single-track items come first, then items spanning several tracks, and last the
  // free space. Each step builds on the sizes left by the one before.
  auto kindAt = [&](int i) { return trackAt(tracks, i).kind; };
  bool anyMinContent = false;
  for (int i = 0; i < n; i++) {
    Track t = trackAt(tracks, i);
    base[i] = t.min;
    limit[i] = 0;
    if (t.kind == trackKind::kFixed) base[i] = limit[i] = std::max(t.v, t.min);
    anyMinContent = anyMinContent || t.minContent;
  }
  // Single-track items go first, so that a spanning item only asks for what its tracks do not yet
  // provide.
  for (const contrib& c : contributions) {
    if (c.span != 1) continue;
    Track t = trackAt(tracks, c.start);
    if (t.kind == trackKind::kAuto) {
      base[c.start] = std::max(base[c.start], c.min);
      limit[c.start] = std::max(limit[c.start], c.max);
    } else if (t.minContent) {
      // Only the base is raised; the maximum does not matter here, as the track grows by its
      // factor later.
      base[c.start] = std::max(base[c.start], c.min);
    }
  }
  for (const contrib& c : contributions) {
    if (c.span < 2) continue;
    int autos = 0;
    bool anyFr = false;
    // The gaps inside a span belong to the item's area and reduce what the tracks must supply.
    float sb = gap * static_cast<float>(c.span - 1);
    float sl = sb;
    for (int i = c.start; i < c.start + c.span; i++) {
      autos += kindAt(i) == trackKind::kAuto ? 1 : 0;
      anyFr = anyFr || kindAt(i) == trackKind::kFr;
      sb += base[i];
      sl += std::max(limit[i], base[i]);
    }
    // Without an auto track there is nothing to grow, and a span with a fraction track leaves the
    // need to that track.
    if (anyFr || autos == 0) continue;
    for (int i = c.start; i < c.start + c.span; i++) {
      if (kindAt(i) != trackKind::kAuto) continue;
      // The shortfall is split evenly over the auto tracks. With bases of 20 and 30, a gap of 10
      // and a minimum of 100, 40 is missing and the tracks become 40 and 50.
      if (sb < c.min) base[i] += (c.min - sb) / static_cast<float>(autos);
      if (sl < c.max)
        limit[i] = std::max(limit[i], base[i]) + (c.max - sl) / static_cast<float>(autos);
    }
  }
  if (anyMinContent) {
    for (const contrib& c : contributions) {
      if (c.span < 2) continue;
      float need = c.min - gap * static_cast<float>(c.span - 1);
      int m = 0;
      float v = 0;
      for (int i = c.start; i < c.start + c.span; i++) {
        need -= base[i];
        Track t = trackAt(tracks, i);
        if (!t.minContent) continue;
        m++;
        v += t.v;
      }
      if (m == 0 || need <= 0) continue;
      for (int i = c.start; i < c.start + c.span; i++) {
        Track t = trackAt(tracks, i);
        if (!t.minContent) continue;
        // Shares follow the factors: 1 and 2 split a need of 90 into 30 and 60. If the factors add
        // to less than 1, the remainder is split evenly, so 0.1 and 0.3 get 0.4 and 0.6 and the
        // whole need is still met.
        float share = t.v / std::max(v, 1.0f) + std::max(1 - v, 0.0f) / static_cast<float>(m);
        // The largest share is kept, not the sum, so two items over the same tracks do not raise
        // them twice. The bases change only after all items are seen, which keeps the result
        // independent of item order.
        limit[i] = std::max(limit[i], need * share);
      }
    }
    for (int i = 0; i < n; i++) {
      if (!trackAt(tracks, i).minContent) continue;
      base[i] += limit[i];
      limit[i] = 0;
    }
  }
  float frTotal = 0;
  bool frBased = false;
  for (int i = 0; i < n; i++) {
    // From here on no limit is below its base; the unlimited case uses the limits as final sizes.
    limit[i] = std::max(limit[i], base[i]);
    Track t = trackAt(tracks, i);
    if (t.kind != trackKind::kFr) continue;
    frTotal += t.v;
    frBased = frBased || base[i] > 0;
  }
  // For the minimum size the bases are the answer, with no space to hand out.
  if (minMode) return;
  if (!isLimited(available)) {
    // Without a given size, one fraction is made large enough for the most demanding item. An item
    // of 110 over factors 1 and 3 with a gap of 10 asks for 100 / 4 = 25.
    float fr = 0;
    for (const contrib& c : contributions) {
      float rest = c.max - gap * static_cast<float>(c.span - 1);
      float v = 0;
      bool spansFr = false;
      for (int i = c.start; i < c.start + c.span; i++) {
        Track t = trackAt(tracks, i);
        if (t.kind == trackKind::kFr) {
          spansFr = true;
          v += t.v;
        } else {
          rest -= limit[i];
        }
      }
      if (spansFr && v > 0) fr = std::max(fr, rest / v);
    }
    for (int i = 0; frBased && i < n; i++) {
      Track t = trackAt(tracks, i);
      if (t.kind == trackKind::kFr) fr = std::max(fr, base[i] / std::max(t.v, 1.0f));
    }
    for (int i = 0; i < n; i++) {
      Track t = trackAt(tracks, i);
      base[i] = t.kind == trackKind::kFr ? std::max(base[i], fr * t.v) : limit[i];
    }
    return;
  }
  float gaps = gap * static_cast<float>(std::max(n - 1, 0));
  float free = available - gaps;
  for (int i = 0; i < n; i++) free -= base[i];
  // Auto tracks grow in equal shares up to their limits, and what a full track cannot take goes
  // into another round. With 90 free and room for 10 and 200, the first round adds 10 and 45, the
  // second gives the last 35 to the second track. The small threshold keeps rounding residue from
  // causing more rounds.
  while (free > 0.01f) {
    int growing = 0;
    for (int i = 0; i < n; i++)
      growing += kindAt(i) == trackKind::kAuto && base[i] < limit[i] ? 1 : 0;
    if (growing == 0) break;
    float share = free / static_cast<float>(growing);
    for (int i = 0; i < n; i++) {
      if (kindAt(i) != trackKind::kAuto || !(base[i] < limit[i])) continue;
      float add = std::min(share, limit[i] - base[i]);
      base[i] += add;
      free -= add;
    }
  }
  float left = std::max(free, 0.0f);
  if (frTotal > 0) {
    // If a fraction track already has a base, that base is missing from the space left, so frSize
    // starts over from the whole space less the gaps. Otherwise a plain division is enough.
    float fr = frBased ? frSize(tracks, n, base, available - gaps) : left / std::max(frTotal, 1.0f);
    for (int i = 0; i < n; i++) {
      Track t = trackAt(tracks, i);
      if (t.kind == trackKind::kFr) base[i] = std::max(base[i], fr * t.v);
    }
    return;
  }
  // Reached only without fraction tracks. What remains is split evenly over the auto tracks, so 30
  // left over two tracks adds 15 to each.
  if (!stretch || !(left > 0)) return;
  int autos = 0;
  for (int i = 0; i < n; i++) autos += kindAt(i) == trackKind::kAuto ? 1 : 0;
  for (int i = 0; autos > 0 && i < n; i++) {
    if (kindAt(i) == trackKind::kAuto) base[i] += left / static_cast<float>(autos);
  }
}

// Tells whether any track under the item would use its content size. Fixed tracks do not, and
// fraction tracks do only with minContent or when sized for their maximum without a limit. For
// other items the measuring of the subtree is skipped and the contribution stays 0.
bool needsMeasuring(const std::vector<Track>& tracks, int start, int span, bool minMode,
                    float available) {
  for (int i = start; i < start + span; i++) {
    Track t = trackAt(tracks, i);
    if (t.kind == trackKind::kAuto ||
        (t.kind == trackKind::kFr && (t.minContent || (!minMode && !isLimited(available))))) {
      return true;
    }
  }
  return false;
}

// Sizes the columns into s.f[at, at + cols); uses s.f[at + cols, at + 2 cols)
// as the growth limits.
void gridColumns(node& e, gridScratch& s, const placement& p, bool minMode, float available,
                 size_t at) {
  const size_t csAt = s.cs.size();
  for (size_t i = p.from; i < p.to; i++) {
    // Taken by value, because intrinsic() may run a nested grid that moves the list.
    gridItem it = s.items[i];
    contrib c{it.col, it.colSpan, 0, 0};
    node& item = *it.e;
    if (item.width.u == 1) {
      c.min = c.max = clampW(item, item.width.v, Auto) + marginX(item);
    } else if (needsMeasuring(e.extra().cols, it.col, it.colSpan, minMode, available)) {
      c.min = intrinsic(item, /*max=*/false) + marginX(item);
      c.max = intrinsic(item, /*max=*/true) + marginX(item);
    }
    s.cs.push_back(c);
  }
  auto n = static_cast<size_t>(p.cols);
  // The spans point straight into the list, so they are made only after the last child has been
  // measured; sizeTracks itself calls into no child.
  std::span<float> base(s.f.data() + at, n);
  std::span<float> limit(s.f.data() + at + n, n);
  sizeTracks(e.extra().cols, p.cols,
             std::span<const contrib>(s.cs.data() + csAt, s.cs.size() - csAt), minMode,
             e.justify == kAlignUnset, base, limit, available, e.gapX);
  s.cs.resize(csAt);
}

// One axis of an item in its cell area: (size, offset). fit(available)
// sizes an item that is not stretched; clamp(size, base) applies its bounds.
template <typename Fit, typename Clamp>
std::pair<float, float> gridPlaceIn(const node& e, const length& value, int start, int end,
                                    Align align, const Fit& fit, const Clamp& clamp, float cell,
                                    float margins, bool vertical) {
  float size = 0;
  bool startAuto = isAutoMargin(e.margin[start]);
  bool endAuto = isAutoMargin(e.margin[end]);
  // A given size wins. Without one the item fills the cell only if it is stretched, has no auto
  // margin on this axis, is no icon and, vertically, has no aspect ratio.
  if (std::optional<float> v = resolveLength(value, cell)) {
    size = clamp(*v, cell);
  } else if (align != kAlignStretch || startAuto || endAuto || e.kind == Kind::kIcon ||
             (vertical && e.aspect > 0)) {
    size = fit(cell - margins);
  } else {
    size = clamp(cell - margins, cell);
  }
  // Negative if the item is larger than its cell. Centring then lets it stick out on both sides (a
  // size of 120 in 100 starts at -10), while auto margins never go below 0.
  float free = cell - size - margins;
  float m = startAuto ? 0 : e.margin[start];
  if (startAuto && endAuto) return {size, std::max(free, 0.0f) / 2};
  if (startAuto) return {size, std::max(free, 0.0f)};
  if (endAuto) return {size, m};
  if (align == kAlignCenter) return {size, m + free / 2};
  if (align == kAlignEnd) return {size, m + free};
  return {size, m};
}

// The item's own setting comes before the grid's; if both are unset the item stretches.
Align horizontalAlign(const node& item, const node& grid) {
  if (item.justifySelf != kAlignUnset) return item.justifySelf;
  return grid.justifyItems != kAlignUnset ? grid.justifyItems : kAlignStretch;
}

Align verticalAlign(const node& item, const node& grid) {
  if (item.self != kAlignUnset) return item.self;
  return grid.align != kAlignUnset ? grid.align : kAlignStretch;
}

}  // namespace

// The content width comes from the columns alone, so items are placed but no rows are sized.
float gridIntrinsic(node& e, bool max) {
  gridScratch& s = e.c->rt->grid;
  gridScratchScope scope(s);
  placement p = gridPlace(e, s);
  size_t at = s.f.size();
  // Two values per column: the size and, behind all sizes, the growth limit.
  s.f.resize(at + 2 * static_cast<size_t>(p.cols), 0);
  gridColumns(e, s, p, /*minMode=*/!max, Auto, at);
  float sum = e.gapX * static_cast<float>(std::max(p.cols - 1, 0));
  for (int i = 0; i < p.cols; i++) sum += s.f[at + static_cast<size_t>(i)];
  return sum;
}

// Works in a fixed order: columns, item widths, natural heights, rows, then positions, because a
// height depends on the width and a row on the heights in it. If final is false it returns the
// content size before any position is set.
std::pair<float, float> gridLayout(node& e, bool final, float w, float h) {
  gridScratch& s = e.c->rt->grid;
  gridScratchScope scope(s);
  placement p = gridPlace(e, s);
  const auto cols = static_cast<size_t>(p.cols);
  const auto rows = static_cast<size_t>(p.rows);
  const size_t count = p.to - p.from;
  // Regions of s.f: column sizes and limits, row sizes and limits, row
  // ascents, item widths and x offsets, column and row starts.
  const size_t colAt = s.f.size();
  const size_t rowAt = colAt + 2 * cols;
  const size_t ascentAt = rowAt + 2 * rows;
  const size_t widthAt = ascentAt + rows;
  const size_t offsetAt = widthAt + count;
  const size_t colStartAt = offsetAt + count;
  const size_t rowStartAt = colStartAt + cols;
  // All regions are reserved at once and addressed by offset. Offsets stay valid when a nested
  // grid makes the list move; pointers would not.
  s.f.resize(rowStartAt + rows, 0);
  gridColumns(e, s, p, /*minMode=*/false, w, colAt);
  const bool rtl = isRTL(e);
  const Align vertical = e.align == kAlignUnset ? kAlignStretch : e.align;
  auto colSize = [&](int i) { return s.f[colAt + static_cast<size_t>(i)]; };

  // Widths, natural heights and row contributions.
  const size_t csAt = s.cs.size();
  for (size_t k = 0; k < count; k++) {
    gridItem it = s.items[p.from + k];
    node& item = *it.e;
    float cell = e.gapX * static_cast<float>(it.colSpan - 1);
    for (int i = it.col; i < it.col + it.colSpan; i++) cell += colSize(i);
    // Margins run top, right, bottom, left, so the start side is the left one, or the right one
    // from right to left.
    int startSide = rtl ? 1 : 3;
    int endSide = rtl ? 3 : 1;
    auto [width, offset] = gridPlaceIn(
        item, item.width, startSide, endSide, horizontalAlign(item, e),
        [&](float available) { return fitWidth(item, available, cell); },
        [&](float v, float base) { return clampW(item, v, base); }, cell, marginX(item),
        /*vertical=*/false);
    float natural = heightAt(item, width, Auto);
    s.f[widthAt + k] = width;
    s.f[offsetAt + k] = offset;
    s.cs.push_back({it.row, it.rowSpan, natural + marginY(item), natural + marginY(item)});
    // Only items in a single row take part in the row's baseline. They are laid out now, at their
    // natural height, because the baseline is known only afterwards.
    if (it.rowSpan == 1 && byBaseline(item, vertical, e)) {
      layoutBox(item, width, natural);
      float top = isAutoMargin(item.margin[0]) ? 0 : item.margin[0];
      float baseline = boxBaseline(item).value_or(natural) + top;
      // Looked up again after the layout above, since the list may have moved and the local item
      // is a copy.
      gridItem& stored = s.items[p.from + k];
      stored.laidOut = true;
      stored.baseline = baseline;
      float& ascent = s.f[ascentAt + static_cast<size_t>(it.row)];
      ascent = std::max(ascent, baseline);
    }
  }
  // Needs the final ascent of every row, hence a second loop. An item of height 10 with its
  // baseline at 8 in a row with an ascent of 16 moves down by 8 and so asks for 18.
  for (size_t k = 0; k < count; k++) {
    const gridItem& it = s.items[p.from + k];
    if (!it.laidOut) continue;
    float grow = s.f[ascentAt + static_cast<size_t>(it.row)] - it.baseline;
    s.cs[csAt + k].min += grow;
    s.cs[csAt + k].max += grow;
  }
  // There is exactly one contribution per item, in item order; nested grids have already removed
  // theirs.
  sizeTracks(e.extra().rows, p.rows, std::span<const contrib>(s.cs.data() + csAt, count),
             /*minMode=*/false, e.alignContent == kAlignUnset,
             std::span<float>(s.f.data() + rowAt, rows),
             std::span<float>(s.f.data() + rowAt + rows, rows), h, e.gapY);
  s.cs.resize(csAt);

  float contentW = e.gapX * static_cast<float>(std::max(p.cols - 1, 0));
  for (size_t i = 0; i < cols; i++) contentW += s.f[colAt + i];
  float contentH = e.gapY * static_cast<float>(std::max(p.rows - 1, 0));
  for (size_t i = 0; i < rows; i++) contentH += s.f[rowAt + i];
  if (!final) return {contentW, contentH};

  spread colSpread;
  // Spreading needs a given width and an alignment. If the alignment is unset, the column sizing
  // was told to stretch auto tracks instead. Overflow counts as no free space.
  if (isLimited(w) && e.justify != kAlignUnset)
    colSpread = distribute(e.justify, std::max(w - contentW, 0.0f), p.cols);
  spread rowSpread;
  if (isLimited(h) && e.alignContent != kAlignUnset) {
    rowSpread = distribute(e.alignContent, std::max(h - contentH, 0.0f), p.rows);
  }
  float at = colSpread.start;
  for (size_t i = 0; i < cols; i++) {
    s.f[colStartAt + i] = at;
    at += s.f[colAt + i] + e.gapX + colSpread.spacing;
  }
  at = rowSpread.start;
  for (size_t i = 0; i < rows; i++) {
    s.f[rowStartAt + i] = at;
    at += s.f[rowAt + i] + e.gapY + rowSpread.spacing;
  }
  // Right-to-left positions are mirrored within the given width, or within the content if there is
  // none.
  const float mirrorW = isLimited(w) ? w : contentW;
  for (size_t k = 0; k < count; k++) {
    gridItem it = s.items[p.from + k];
    node& item = *it.e;
    float width = s.f[widthAt + k];
    float cellW = e.gapX * static_cast<float>(it.colSpan - 1);
    for (int i = it.col; i < it.col + it.colSpan; i++) cellW += colSize(i);
    float cellH = (e.gapY + rowSpread.spacing) * static_cast<float>(it.rowSpan - 1);
    for (int i = it.row; i < it.row + it.rowSpan; i++) cellH += s.f[rowAt + static_cast<size_t>(i)];
    auto [height, offset] = gridPlaceIn(
        item, item.height, 0, 2, verticalAlign(item, e),
        [&](float) {
          // The height follows from the width already chosen: 120 wide at a ratio of 2 gives 60,
          // before the bounds apply.
          return item.aspect > 0 ? clampH(item, width / item.aspect, cellH)
                                 : heightAt(item, width, cellH);
        },
        [&](float v, float base) { return clampH(item, v, base); }, cellH, marginY(item),
        /*vertical=*/true);
    if (it.laidOut) {
      float top = isAutoMargin(item.margin[0]) ? 0 : item.margin[0];
      // Replaces the offset from the alignment: the top margin plus the distance from the item's
      // baseline down to the row's.
      offset = top + s.f[ascentAt + static_cast<size_t>(it.row)] - it.baseline;
    }
    float x = s.f[colStartAt + static_cast<size_t>(it.col)] + s.f[offsetAt + k];
    // Everything before this is measured from the start edge. In a width of 200, an item 30 wide
    // at 0 moves to 170.
    if (rtl) x = mirrorW - x - width;
    float y = s.f[rowStartAt + static_cast<size_t>(it.row)] + offset;
    // A baseline item was already laid out at this width, so it is done again only if its height
    // has changed.
    if (!(it.laidOut && item.h == height)) layoutBox(item, width, height);
    item.x = x + e.pad[3] + e.border[3];
    item.y = y + e.pad[0] + e.border[0];
    // The relative offset comes last and moves only this item; tracks and neighbours keep their
    // places.
    auto [dx, dy] = relative(item, cellW, cellH);
    item.x += dx;
    item.y += dy;
  }
  return {contentW, contentH};
}

}  // namespace orvo::ui
