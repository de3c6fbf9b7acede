#include "orvo/ui/list/list_heights.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace orvo::ui {

namespace {

double blockSum(const heightBlock& b) {
  double sum = 0;
  for (int i = 0; i < 64; i++) {
    if (b.known & (uint64_t{1} << i)) sum += b.h[i];
  }
  return sum;
}

// One step of the running sum, in float as a column's cursor moves down.
double floatStep(double y, float h) { return static_cast<float>(y) + h; }

// The block of a slot and its place there, rounding down for negative slots.
int blockOf(int slot) { return slot >> 6; }
int bitOf(int slot) { return slot & 63; }

bool knows(const heightBlock& b, int bit) { return ((b.known >> bit) & 1) != 0; }

}  // namespace

size_t listHeights::position(int id) const {
  return static_cast<size_t>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin());
}

const float* listHeights::measured(int row) const {
  if (row < 0 || row >= n) return nullptr;
  const int slot = row + base;
  const size_t p = position(blockOf(slot));
  if (p == ids.size() || ids[p] != blockOf(slot) || !knows(blocks[p], bitOf(slot))) return nullptr;
  return &blocks[p].h[bitOf(slot)];
}

double listHeights::floatRows(int from, int to, double y) const {
  for (int slot = from + base, end = to + base; slot < end;) {
    const int id = blockOf(slot);
    const heightBlock& b = blocks[position(id)];
    for (const int stop = std::min(end, (id + 1) * 64); slot < stop; slot++) {
      y = floatStep(y, b.h[bitOf(slot)]);
    }
  }
  return y;
}

void listHeights::index() {
  if (!dirty && psum.size() == blocks.size() + 1) return;
  // The sums above the first changed block stand: a list that follows its
  // newest rows changes its last block on an arrival, and its first only
  // when a measured row leaves at the top.
  const size_t from = std::min({restFrom, blocks.size(), psum.empty() ? 0 : psum.size() - 1});
  psum.resize(blocks.size() + 1);
  pcount.resize(blocks.size() + 1);
  for (size_t i = from; i < blocks.size(); i++) {
    psum[i + 1] = psum[i] + blocks[i].sum;
    pcount[i + 1] = pcount[i] + std::popcount(blocks[i].known);
  }
  restFrom = SIZE_MAX;
  dirty = false;
  // The cursors' sums were taken from the heights, sums and drift being
  // replaced: none may serve the drift's own sum, and that one, taken
  // without the drift, may serve nothing after it.
  cursorRow = -1;
  exactRow = -1;
  runAgain();
  exactRow = -1;
}

void listHeights::runAgain() {
  // A list known only in part has no column to agree with: its tops are the
  // exact sums and the estimate.
  if (pcount.back() != n) {
    runTop.assign(1, 0);
    run = 0;
    runSum = runDrift = 0;
    stale = INT_MAX;
    return;
  }
  // Rows above the first changed one keep their sums: the walk starts again
  // at that row's block, or where the run stopped if that is earlier.
  // runTop is kept at every 64th row, wherever the rows' slots fall.
  size_t k = runTop.empty() ? 0 : std::min(static_cast<size_t>(stale / 64), runTop.size() - 1);
  runTop.resize(k + 1);
  double y = runTop[k];
  int row = static_cast<int>(k) * 64;
  // The blocks of the run follow one another, so the walk steps through
  // them rather than searching for each row's.
  size_t p = position(blockOf(row + base));
  while (row < n) {
    if (row % 64 == 0 && static_cast<size_t>(row / 64) > k) runTop.push_back(y);
    const int slot = row + base;
    if (p < ids.size() && ids[p] < blockOf(slot)) p++;
    if (p == ids.size() || ids[p] != blockOf(slot)) break;
    const heightBlock& b = blocks[p];
    if (!knows(b, bitOf(slot)) || y >= kFloatSpan) break;
    y = floatStep(y, b.h[bitOf(slot)]);
    row++;
  }
  run = row;
  runSum = y;
  runDrift = 0;
  runDrift = runSum - exact(run, estimate());
  stale = INT_MAX;
}

double listHeights::estimate() {
  index();
  if (pcount.back() == 0) return def;
  return psum.back() / pcount.back();
}

double listHeights::height(int row) {
  const float* h = measured(row);
  return h ? *h : estimate();
}

double listHeights::exact(int x, double e) {
  const int slot = x + base;
  const int id = blockOf(slot);
  size_t p = position(id);
  // The rows above the block: none when it holds row 0, whose slots above
  // row 0 are no rows.
  const int first = std::max(id * 64 - base, 0);
  double y = psum[p] + e * (static_cast<double>(first) - pcount[p]) + runDrift;
  if (p < ids.size() && ids[p] == id) {
    const heightBlock& b = blocks[p];
    int i = first + base - id * 64;
    if (exactRow >= first && exactRow <= x && exactE == e) {
      i = bitOf(exactRow + base);
      y = exactY;
    }
    for (; i < bitOf(slot); i++) y += knows(b, i) ? b.h[i] : e;
    exactRow = x;
    exactY = y;
    exactE = e;
  } else {
    y += e * (x - first);
  }
  return y;
}

double listHeights::top(int row, double gap) {
  int x = std::clamp(row, 0, n);
  double e = estimate();
  if (x == run) return runSum + x * gap;
  const int from64 = x / 64 * 64;
  if (x < run) {
    int from = from64;
    double y = runTop[static_cast<size_t>(x / 64)];
    // The same steps from the same start: the sum is the same to the bit.
    if (cursorRow >= from && cursorRow <= x) {
      from = cursorRow;
      y = cursorY;
    }
    y = floatRows(from, x, y);
    cursorRow = x;
    cursorY = y;
    return y + x * gap;
  }
  if (from64 < run) {
    // The run ends within these 64 rows: the exact sums go on from its end.
    double y = runSum;
    for (int r = run; r < x; r++) {
      const float* h = measured(r);
      y += h ? *h : e;
    }
    return y + x * gap;
  }
  return exact(x, e) + x * gap;
}

double listHeights::after(int row, double sum) {
  index();
  if (row >= 0 && row < run) return floatStep(sum, *measured(row));
  return sum + height(row);
}

int listHeights::rowAt(double y, double gap) {
  if (n == 0) return 0;
  int lo = 0, hi = (n - 1) / 64;
  while (lo < hi) {
    int mid = (lo + hi + 1) / 2;
    if (top(mid * 64, gap) <= y) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  // Summed in the order top sums, so that a row's top finds that row.
  int first = lo * 64;
  int end = std::min(n, first + 64);
  double bottom = top(first, 0);
  for (int r = first; r < end; r++) {
    bottom = after(r, bottom);
    if (bottom + (r + 1) * gap > y) return r;
  }
  return end - 1;
}

void listHeights::set(int row, float h) {
  if (row < 0 || row >= n) return;
  const int slot = row + base;
  const int id = blockOf(slot);
  size_t p = position(id);
  if (p == ids.size() || ids[p] != id) {
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(p), id);
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(p), heightBlock{});
    changed(p);
  }
  heightBlock& b = blocks[p];
  uint64_t bit = uint64_t{1} << bitOf(slot);
  if ((b.known & bit) && b.h[bitOf(slot)] == h) return;
  b.h[bitOf(slot)] = h;
  b.known |= bit;
  b.sum = blockSum(b);
  changed(p);
  stale = std::min(stale, row);
}

void listHeights::changed(size_t p) {
  restFrom = std::min(restFrom, p);
  dirty = true;
}

void listHeights::trim(size_t p, uint64_t mask) {
  heightBlock& b = blocks[p];
  if ((b.known & mask) == b.known) return;
  b.known &= mask;
  b.sum = blockSum(b);
  changed(p);
  // A block left with no row measured goes, so that each kept block has one.
  if (b.known == 0) {
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(p));
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(p));
  }
}

void listHeights::keepSlots(int low, int high) {
  if (low >= high) {
    if (!blocks.empty()) changed(0);
    ids.clear();
    blocks.clear();
  } else {
    const size_t end = position(blockOf(high - 1) + 1);
    if (end < blocks.size()) {
      ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(end), ids.end());
      blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(end), blocks.end());
      changed(end);
    }
    const size_t first = position(blockOf(low));
    if (first > 0) {
      ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(first));
      blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(first));
      changed(0);
    }
    // Only the blocks at the ends can hold slots outside.
    if (!ids.empty() && ids.front() == blockOf(low)) trim(0, ~uint64_t{0} << bitOf(low));
    if (!ids.empty() && ids.back() == blockOf(high - 1)) {
      trim(ids.size() - 1, ~uint64_t{0} >> (63 - bitOf(high - 1)));
    }
  }
  // With nothing kept the slots start afresh, as an index made anew does.
  if (ids.empty()) base = 0;
  // The row count or the rows' slots changed: the running sum is walked
  // again even where no block did.
  dirty = true;
}

void listHeights::resize(int count) {
  keepSlots(base, base + std::max(count, 0));
  stale = std::min({stale, n, count});
  n = count;
}

void listHeights::shift(int delta) {
  // Row r is at slot r + base, so moving every row moves only row 0's slot,
  // however many rows are measured: a list that follows its newest rows
  // shifts on every arrival, and its measured rows are every row the user
  // has scrolled past.
  base -= delta;
  keepSlots(base, base + n);
  // Slots stay well inside int: once the measured ones are far from zero,
  // the blocks are numbered again from the first.
  if (!ids.empty() && (ids.front() > (1 << 23) || ids.front() < -(1 << 23))) {
    const int by = ids.front();
    for (int& id : ids) id -= by;
    base -= by * 64;
  }
  stale = 0;
}

}  // namespace orvo::ui
