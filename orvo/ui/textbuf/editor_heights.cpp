/*
 * Keeps two Fenwick trees over the paragraphs, one summing measured heights and one counting
 * unmeasured paragraphs. The estimate est is multiplied in at query time, so changing it needs no
 * rebuild. reset builds both trees, and add must report each later change of a height.
 */
#include "orvo/ui/textbuf/editor_heights.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "orvo/ui/textbuf/editor_buffer.h"

namespace orvo::ui {
namespace {

int lowbit(int i) { return i & -i; }

}  // namespace

void heights::reset(const std::vector<paragraph>& paras) {
  size_t size = paras.size() + 1;
  // assign keeps old capacity, so storage over four times the need is dropped first.
  if (4 * size < measured.capacity()) {
    measured = std::vector<double>();
    unknown = std::vector<int32_t>();
  }
  measured.assign(size, 0);
  unknown.assign(size, 0);
  for (size_t i = 0; i < paras.size(); ++i) {
    if (paras[i].h > 0) {
      measured[i + 1] = paras[i].h;
    } else {
      unknown[i + 1] = 1;
    }
  }
  int last = count();
  for (int i = 1; i <= last; ++i) {
    // Node i is complete by now, so one pass hands each sum to its parent.
    int j = i + lowbit(i);
    if (j > last) continue;
    measured[static_cast<size_t>(j)] += measured[static_cast<size_t>(i)];
    unknown[static_cast<size_t>(j)] += unknown[static_cast<size_t>(i)];
  }
}

std::pair<double, int64_t> heights::sums(int p) const {
  double sumMeasured = 0;
  int64_t sumUnknown = 0;
  for (int i = std::min(count(), p); i > 0; i -= lowbit(i)) {
    sumMeasured += measured[static_cast<size_t>(i)];
    sumUnknown += unknown[static_cast<size_t>(i)];
  }
  return {sumMeasured, sumUnknown};
}

double heights::top(int p) const {
  auto [sumMeasured, sumUnknown] = sums(p);
  return std::fma(est, static_cast<double>(sumUnknown), sumMeasured);
}

int heights::at(double y) const {
  int last = count();
  if (last == 0) return 0;
  int pos = 0;
  double acc = 0;
  // With heights 10, 20, 30 and y 10, step 2 is refused (30 > 10) and step 1 gives paragraph 1.
  for (int step = static_cast<int>(std::bit_floor(static_cast<unsigned>(last))); step > 0;
       step >>= 1) {
    int j = pos + step;
    if (j > last) continue;
    double v = std::fma(est, static_cast<double>(unknown[static_cast<size_t>(j)]),
                        acc + measured[static_cast<size_t>(j)]);
    if (y >= v) {
      pos = j;
      acc = v;
    }
  }
  return std::min(pos, last - 1);
}

void heights::add(int p, double dh, int du) {
  int last = count();
  for (int j = p + 1; j > 0 && j <= last; j += lowbit(j)) {
    measured[static_cast<size_t>(j)] += dh;
    unknown[static_cast<size_t>(j)] += du;
  }
}

}  // namespace orvo::ui
