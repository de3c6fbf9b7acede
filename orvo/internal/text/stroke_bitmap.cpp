// An anti-aliased morphological outline of a glyph's coverage: outlined text.
// Each result pixel measures how much of it lies within r of ink (outer) and
// within r of the ground (inner); where both hold it lies on the band of
// width 2r centred on the glyph's edge.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "orvo/internal/text/glyph_filters.h"

namespace orvo::text {
namespace {

// A neighbour of a pixel and what it can still contribute: reach = r + 1 - d
// bounds every measure it or any farther neighbour gives.
struct offset {
  int dx = 0;
  int dy = 0;
  float d = 0;
  float reach = 0;
};

// Every offset within ext on both axes, nearest first (equal distances in
// scan order: dy outer, dx inner), without those at r + 1 or farther.
std::vector<offset> neighbours(int ext, float r) {
  int side = 2 * ext + 1;
  size_t largest = 2 * static_cast<size_t>(ext) * static_cast<size_t>(ext);
  std::vector<size_t> starts(largest + 2, 0);
  for (int dy = -ext; dy <= ext; dy++) {
    for (int dx = -ext; dx <= ext; dx++) starts[static_cast<size_t>(dx * dx + dy * dy) + 1]++;
  }
  for (size_t q = 1; q < starts.size(); q++) starts[q] += starts[q - 1];
  std::vector<offset> sorted(static_cast<size_t>(side) * static_cast<size_t>(side));
  for (int dy = -ext; dy <= ext; dy++) {
    for (int dx = -ext; dx <= ext; dx++) {
      int q = dx * dx + dy * dy;
      float d = std::sqrt(static_cast<float>(q));
      sorted[starts[static_cast<size_t>(q)]++] = offset{dx, dy, d, (r + 1) - d};
    }
  }
  while (!sorted.empty() && sorted.back().d >= r + 1) sorted.pop_back();
  return sorted;
}

}  // namespace

bitmap strokeBitmap(const bitmap& b, float r) {
  std::vector<float> cov = detail::coverageOf(b);
  if (cov.empty()) return {};
  if (!(r >= 0)) r = 0;
  int ext = static_cast<int>(std::ceil(static_cast<double>(r))) + 1;
  int w = b.w + 2 * ext;
  int h = b.h + 2 * ext;
  std::vector<offset> near = neighbours(ext, r);

  bitmap out{.left = b.left - ext, .top = b.top - ext, .w = w, .h = h};
  out.pix.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; y++) {
    int sy = y - ext;
    for (int x = 0; x < w; x++) {
      int sx = x - ext;
      float outer = 0;
      float inner = 0;
      for (const offset& n : near) {
        // Nothing at this distance or farther can raise either measure.
        float most = std::min(1.0f, n.reach);
        if (outer >= most && inner >= most) break;
        int px = sx + n.dx;
        int py = sy + n.dy;
        float c = 0;
        if (px >= 0 && px < b.w && py >= 0 && py < b.h) c = cov[static_cast<size_t>(py) * b.w + px];
        if (c > 0) outer = std::max(outer, std::min(1.0f, r + c - n.d));
        if (c < 1) inner = std::max(inner, std::min(1.0f, r + 1 - c - n.d));
      }
      float v = outer + inner - 1;
      if (v > 0) out.pix[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(255 * v + 0.5f);
    }
  }
  return out;
}

}  // namespace orvo::text
