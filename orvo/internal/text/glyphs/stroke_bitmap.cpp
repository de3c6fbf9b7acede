// An anti-aliased morphological outline of a glyph's coverage: outlined text.
// Each result pixel measures how much of it lies within r of ink (outer) and
// within r of the ground (inner); where both hold it lies on the band of
// width 2r centred on the glyph's edge.
//
// Each measure is the largest of what the pixel's neighbours within r + 1
// give, and a neighbour at distance d gives at most r + 1 - d. Walking the
// neighbours nearest first, a measure is final once it reaches that bound;
// and the walk for ink may start at the distance of the nearest ink (closer
// neighbours give nothing), likewise for the ground. Exact distance transforms
// of the ink and of the ground give both starting points, so a pixel walks a
// thin ring of neighbours instead of the whole disc, with the same result.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "orvo/internal/text/glyphs/glyph_filters.h"

namespace orvo::text {
namespace {

constexpr int64_t kFar = std::numeric_limits<int64_t>::max();

// A neighbour of a pixel and what it can still contribute: reach = r + 1 - d
// bounds every measure it or any farther neighbour gives.
struct offset {
  int dx = 0;
  int dy = 0;
  float d = 0;
  float reach = 0;
};

// Every offset within ext on both axes, nearest first (equal distances in
// scan order: dy outer, dx inner), without those at r + 1 or farther; and
// for every squared distance q from 0 to 2 ext^2 + 1 the index of the first
// offset at q or farther.
struct neighbourhood {
  std::vector<offset> near;
  std::vector<size_t> firstAt;
};

neighbourhood neighbours(int ext, float r) {
  size_t largest = 2 * static_cast<size_t>(ext) * static_cast<size_t>(ext);
  std::vector<size_t> starts(largest + 2, 0);
  for (int dy = -ext; dy <= ext; dy++) {
    for (int dx = -ext; dx <= ext; dx++) starts[static_cast<size_t>(dx * dx + dy * dy) + 1]++;
  }
  for (size_t q = 1; q < starts.size(); q++) starts[q] += starts[q - 1];
  neighbourhood n{.firstAt = starts};
  size_t side = static_cast<size_t>(2 * ext + 1);
  n.near.resize(side * side);
  for (int dy = -ext; dy <= ext; dy++) {
    for (int dx = -ext; dx <= ext; dx++) {
      int q = dx * dx + dy * dy;
      float d = std::sqrt(static_cast<float>(q));
      n.near[starts[static_cast<size_t>(q)]++] = offset{dx, dy, d, (r + 1) - d};
    }
  }
  while (!n.near.empty() && n.near.back().d >= r + 1) n.near.pop_back();
  for (size_t& first : n.firstAt) first = std::min(first, n.near.size());
  return n;
}

// The squared distance from every entry of a line of `count` values, `step`
// apart, to the nearest feature, given each entry's squared distance f to a
// feature so far (kFar for none): the lower envelope of the parabolas
// (x - p)^2 + f(p) (Felzenszwalb and Huttenlocher).
void envelope(int64_t* f, int count, ptrdiff_t step, std::vector<int>& sites,
              std::vector<double>& bounds, std::vector<int64_t>& out) {
  sites.clear();
  bounds.clear();
  for (int q = 0; q < count; q++) {
    int64_t fq = f[q * step];
    if (fq == kFar) continue;
    double s = -std::numeric_limits<double>::infinity();
    while (!sites.empty()) {
      int p = sites.back();
      int64_t fp = f[p * step];
      s = static_cast<double>((fq + int64_t{q} * q) - (fp + int64_t{p} * p)) / (2.0 * (q - p));
      if (s > bounds.back()) break;
      sites.pop_back();
      bounds.pop_back();
      s = -std::numeric_limits<double>::infinity();
    }
    sites.push_back(q);
    bounds.push_back(s);
  }
  if (sites.empty()) return;
  out.resize(static_cast<size_t>(count));
  size_t k = 0;
  for (int q = 0; q < count; q++) {
    while (k + 1 < sites.size() && bounds[k + 1] < q) k++;
    int64_t dq = q - sites[k];
    out[static_cast<size_t>(q)] = dq * dq + f[sites[k] * step];
  }
  for (int q = 0; q < count; q++) f[q * step] = out[static_cast<size_t>(q)];
}

// Squared distances to the nearest pixel that is a feature (0 there, kFar
// with no feature at all).
std::vector<int64_t> distances(std::vector<int64_t> f, int w, int h) {
  std::vector<int> sites;
  std::vector<double> bounds;
  std::vector<int64_t> out;
  for (int x = 0; x < w; x++) envelope(f.data() + x, h, w, sites, bounds, out);
  for (int y = 0; y < h; y++)
    envelope(f.data() + static_cast<ptrdiff_t>(y) * w, w, 1, sites, bounds, out);
  return f;
}

}  // namespace

int strokeGrowth(float r) {
  if (!(r >= 0)) r = 0;
  return static_cast<int>(std::ceil(static_cast<double>(r))) + 1;
}

bitmap strokeBitmap(const bitmap& b, float r) {
  std::vector<float> cov = detail::coverageOf(b);
  if (cov.empty()) return {};
  if (!(r >= 0)) r = 0;
  int ext = strokeGrowth(r);
  int w = b.w + 2 * ext;
  int h = b.h + 2 * ext;
  size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  neighbourhood n = neighbours(ext, r);
  auto coverage = [&](int sx, int sy) {
    if (sx < 0 || sx >= b.w || sy < 0 || sy >= b.h) return 0.0f;
    return cov[static_cast<size_t>(sy) * b.w + sx];
  };

  // Ink is any coverage above 0, ground any below 1 and all outside the
  // source. Ground beyond the result is never nearer than the result's own
  // margin, so distances over the result are exact.
  std::vector<int64_t> ink(pixels, kFar);
  std::vector<int64_t> ground(pixels, kFar);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      float c = coverage(x - ext, y - ext);
      size_t i = static_cast<size_t>(y) * w + x;
      if (c > 0) ink[i] = 0;
      if (c < 1) ground[i] = 0;
    }
  }
  ink = distances(std::move(ink), w, h);
  ground = distances(std::move(ground), w, h);
  auto firstAt = [&](int64_t q) {
    if (q >= static_cast<int64_t>(n.firstAt.size())) return n.near.size();
    return n.firstAt[static_cast<size_t>(q)];
  };

  bitmap out{.left = b.left - ext, .top = b.top - ext, .w = w, .h = h};
  out.pix.assign(pixels, 0);
  for (int y = 0; y < h; y++) {
    int sy = y - ext;
    for (int x = 0; x < w; x++) {
      int sx = x - ext;
      size_t i = static_cast<size_t>(y) * w + x;
      size_t fromInk = firstAt(ink[i]);
      size_t fromGround = firstAt(ground[i]);
      // Without ink or without ground in reach one measure stays 0 and the
      // pixel is not on the band.
      if (fromInk == n.near.size() || fromGround == n.near.size()) continue;
      float outer = 0;
      for (size_t k = fromInk; k < n.near.size(); k++) {
        const offset& o = n.near[k];
        if (outer >= std::min(1.0f, o.reach)) break;
        float c = coverage(sx + o.dx, sy + o.dy);
        if (c > 0) outer = std::max(outer, std::min(1.0f, r + c - o.d));
      }
      float inner = 0;
      for (size_t k = fromGround; k < n.near.size(); k++) {
        const offset& o = n.near[k];
        if (inner >= std::min(1.0f, o.reach)) break;
        float c = coverage(sx + o.dx, sy + o.dy);
        if (c < 1) inner = std::max(inner, std::min(1.0f, r + 1 - c - o.d));
      }
      float v = outer + inner - 1;
      if (v > 0) out.pix[i] = static_cast<uint8_t>(255 * v + 0.5f);
    }
  }
  return out;
}

}  // namespace orvo::text
