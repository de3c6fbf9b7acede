/*
 * Finds how far a glyph's outline spreads sideways inside a horizontal band and keeps the answer
 * per font, glyph and band. On a cache miss the header's inBand runs bandX over the outline and
 * passes the extent to store.
 */
#include "orvo/internal/text/decoration/ink_bands.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>
#include <utility>

namespace orvo::text {

inkExtent bandX(std::span<const outlineSegment> outline, double lo, double hi) {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  auto reach = [&](const outlineSegment& s, double t) {
    double x = s.x0 + t * (s.x1 - s.x0);
    min = std::min(min, x);
    max = std::max(max, x);
  };
  for (const outlineSegment& s : outline) {
    if (s.y1 == s.y0) {
      if (lo <= s.y0 && s.y0 <= hi) {
        reach(s, 0);
        reach(s, 1);
      }
      continue;
    }
    // Fractions along the segment where it meets the band's edges: from (0, 0) to (10, 10) with
    // band 2 to 3 they are 0.2 and 0.3, so x spans 2 to 3. A falling segment meets hi first, hence
    // the swap.
    double tA = (lo - s.y0) / (s.y1 - s.y0);
    double tB = (hi - s.y0) / (s.y1 - s.y0);
    if (tA > tB) std::swap(tA, tB);
    tA = std::max(tA, 0.0);
    tB = std::min(tB, 1.0);
    if (tA > tB) continue;
    reach(s, tA);
    reach(s, tB);
  }
  if (!(min <= max)) return {};
  return {static_cast<float>(min), static_cast<float>(max)};
}

namespace {

// The bits of a float as a hash input; both zeros hash alike since they
// compare equal.
size_t bitsOf(float f) { return f == 0 ? 0 : std::bit_cast<uint32_t>(f); }

}  // namespace

size_t inkBands::keyHash::operator()(const key& k) const {
  size_t h = std::hash<const void*>()(k.font);
  for (size_t v : {static_cast<size_t>(k.glyph), bitsOf(k.lo), bitsOf(k.hi)}) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  }
  return h;
}

inkExtent inkBands::store(const key& k, inkExtent e) {
  // Everything goes at the limit, so the new entry is then the only one.
  if (bands_.size() >= kMaxEntries) bands_.clear();
  bands_.emplace(k, e);
  return e;
}

}  // namespace orvo::text
