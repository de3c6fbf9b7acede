#pragma once

// Where a glyph's outline has ink inside a horizontal band: what ink-skipping
// underlines ask of every descender they cross. The answer comes from the
// glyph's outline as straight segments (curves already flattened) and is
// cached per font, glyph and band, so a steady underline walks each distinct
// glyph's outline once.
//
//   inkExtent e = bands.inBand(font, id, lo, hi, [&] { return outlineOf(font, id); });
//
// Thread contract: one engine's cache, used under the System lock. Keys hold
// the font by pointer identity: empty the cache whenever the engine forgets
// its fonts.

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "orvo/internal/text/decoration/line_decoration.h"

namespace orvo::text {

struct Font;

// One straight piece of a glyph outline, in points, y upwards.
struct outlineSegment {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
};

// The horizontal extent of the parts of the segments that lie between lo and
// hi; a horizontal segment counts only when it lies inside the band. Empty
// when no segment reaches the band.
inkExtent bandX(std::span<const outlineSegment> outline, double lo, double hi);

class inkBands {
 public:
  static constexpr size_t kMaxEntries = 4096;  // emptied before an insertion past this

  // The glyph's ink in [lo, hi]; on a miss outline() gives the glyph's
  // segments (none when it has no outline).
  template <typename OutlineFn>
  inkExtent inBand(const Font* font, uint32_t glyph, float lo, float hi, OutlineFn&& outline) {
    key k{font, glyph, lo, hi};
    if (auto hit = bands_.find(k); hit != bands_.end()) return hit->second;
    std::vector<outlineSegment> segments = outline();
    return store(k, bandX(segments, lo, hi));
  }
  void clear() { bands_.clear(); }
  size_t size() const { return bands_.size(); }

 private:
  struct key {
    const Font* font = nullptr;
    uint32_t glyph = 0;
    float lo = 0;
    float hi = 0;
    bool operator==(const key&) const = default;
  };
  struct keyHash {
    size_t operator()(const key& k) const;
  };

  inkExtent store(const key& k, inkExtent e);

  std::unordered_map<key, inkExtent, keyHash> bands_;
};

}  // namespace orvo::text
