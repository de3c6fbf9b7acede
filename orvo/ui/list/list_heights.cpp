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

}  // namespace

size_t listHeights::position(int id) const {
  return static_cast<size_t>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin());
}

void listHeights::index() {
  if (!dirty && psum.size() == blocks.size() + 1) return;
  psum.assign(blocks.size() + 1, 0);
  pcount.assign(blocks.size() + 1, 0);
  for (size_t i = 0; i < blocks.size(); i++) {
    psum[i + 1] = psum[i] + blocks[i].sum;
    pcount[i + 1] = pcount[i] + std::popcount(blocks[i].known);
  }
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
  size_t k = runTop.empty() ? 0 : std::min(static_cast<size_t>(stale / 64), runTop.size() - 1);
  runTop.resize(k + 1);
  double y = runTop[k];
  int row = static_cast<int>(k) * 64;
  while (row < n) {
    int id = row / 64;
    if (row % 64 == 0 && static_cast<size_t>(id) > k) runTop.push_back(y);
    // Blocks of the run are 0, 1, 2 ..., so block id sits at position id.
    if (static_cast<size_t>(id) >= ids.size() || ids[static_cast<size_t>(id)] != id) break;
    const heightBlock& b = blocks[static_cast<size_t>(id)];
    if ((b.known & (uint64_t{1} << (row % 64))) == 0 || y >= kFloatSpan) break;
    y = floatStep(y, b.h[row % 64]);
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
  if (row >= 0) {
    size_t p = position(row / 64);
    if (p < ids.size() && ids[p] == row / 64) {
      const heightBlock& b = blocks[p];
      if (b.known & (uint64_t{1} << (row % 64))) return b.h[row % 64];
    }
  }
  return estimate();
}

double listHeights::exact(int x, double e) {
  int id = x / 64;
  size_t p = position(id);
  double y = psum[p] + e * (64.0 * id - pcount[p]) + runDrift;
  int within = x % 64;
  if (p < ids.size() && ids[p] == id) {
    const heightBlock& b = blocks[p];
    int i = 0;
    if (exactRow >= id * 64 && exactRow <= x && exactE == e) {
      i = exactRow % 64;
      y = exactY;
    }
    for (; i < within; i++) y += (b.known & (uint64_t{1} << i)) ? b.h[i] : e;
    exactRow = x;
    exactY = y;
    exactE = e;
  } else {
    y += e * within;
  }
  return y;
}

double listHeights::top(int row, double gap) {
  int x = std::clamp(row, 0, n);
  double e = estimate();
  if (x == run) return runSum + x * gap;
  int id = x / 64;
  if (x < run) {
    const heightBlock& b = blocks[static_cast<size_t>(id)];
    int from = id * 64;
    double y = runTop[static_cast<size_t>(id)];
    // The same steps from the same start: the sum is the same to the bit.
    if (cursorRow >= from && cursorRow <= x) {
      from = cursorRow;
      y = cursorY;
    }
    for (int i = from % 64; i < x % 64; i++) y = floatStep(y, b.h[i]);
    cursorRow = x;
    cursorY = y;
    return y + x * gap;
  }
  if (id * 64 < run) {
    // The run ends inside this block: the exact sums go on from its end.
    const heightBlock& b = blocks[static_cast<size_t>(id)];
    double y = runSum;
    for (int i = run % 64; i < x % 64; i++) y += (b.known & (uint64_t{1} << i)) ? b.h[i] : e;
    return y + x * gap;
  }
  return exact(x, e) + x * gap;
}

double listHeights::after(int row, double sum) {
  index();
  if (row >= 0 && row < run)
    return floatStep(sum, blocks[static_cast<size_t>(row / 64)].h[row % 64]);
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
  int id = row / 64;
  size_t p = position(id);
  if (p == ids.size() || ids[p] != id) {
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(p), id);
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(p), heightBlock{});
  }
  heightBlock& b = blocks[p];
  uint64_t bit = uint64_t{1} << (row % 64);
  if ((b.known & bit) && b.h[row % 64] == h) return;
  b.h[row % 64] = h;
  b.known |= bit;
  b.sum = blockSum(b);
  dirty = true;
  stale = std::min(stale, row);
}

void listHeights::resize(int count) {
  int keep = (count + 63) / 64;
  size_t p = position(keep);
  ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(p), ids.end());
  blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(p), blocks.end());
  if (count % 64 > 0 && !ids.empty() && ids.back() == (count - 1) / 64) {
    heightBlock& b = blocks.back();
    b.known &= (uint64_t{1} << (count % 64)) - 1;
    b.sum = blockSum(b);
  }
  stale = std::min({stale, n, count});
  n = count;
  dirty = true;
}

void listHeights::shift(int delta) {
  // Block by block rather than row by row: a list that follows its newest
  // rows shifts on every arrival, and its measured rows are every row the
  // user has scrolled past, so that a walk setting each one again grew
  // with the history read.
  std::vector<int> oldIDs = std::move(ids);
  std::vector<heightBlock> old = std::move(blocks);
  ids.clear();
  blocks.clear();
  // The block a target row falls in, after those already made: the old
  // blocks are in order, so their rows arrive in order.
  auto into = [&](int id) -> heightBlock& {
    if (ids.empty() || ids.back() != id) {
      ids.push_back(id);
      blocks.emplace_back();
    }
    return blocks.back();
  };
  for (size_t i = 0; i < old.size(); i++) {
    const heightBlock& from = old[i];
    if (from.known == 0) continue;
    // Rows 64 x id .. + 63 land from start on: the first part in block
    // `low`, from `at` on, and the rest at the head of the next block.
    const int64_t start = int64_t{oldIDs[i]} * 64 + delta;
    const auto low = static_cast<int>(start >= 0 ? start / 64 : -((-start + 63) / 64));
    const auto at = static_cast<int>(start - int64_t{low} * 64);
    const int head = 64 - at;  // rows of the first part
    if (low >= 0 && (from.known << at) != 0) {
      heightBlock& to = into(low);
      std::copy(from.h, from.h + head, to.h + at);
      to.known |= from.known << at;
    }
    if (at > 0 && (from.known >> head) != 0 && int64_t{low} + 1 >= 0) {
      heightBlock& to = into(low + 1);
      std::copy(from.h + head, from.h + 64, to.h);
      to.known |= from.known >> head;
    }
  }
  // Rows that moved past the end go, and so do the blocks left with none.
  size_t kept = 0;
  for (size_t i = 0; i < blocks.size(); i++) {
    heightBlock& b = blocks[i];
    const int64_t first = int64_t{ids[i]} * 64;
    if (first >= n) break;
    if (n - first < 64) b.known &= (uint64_t{1} << (n - first)) - 1;
    if (b.known == 0) continue;
    b.sum = blockSum(b);
    ids[kept] = ids[i];
    blocks[kept] = b;
    kept++;
  }
  ids.resize(kept);
  blocks.resize(kept);
  dirty = true;
  stale = 0;
}

}  // namespace orvo::ui
