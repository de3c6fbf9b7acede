/*
 * Widens a line to a given width by sharing the missing space equally among its stretch points.
 * Glyphs are first grouped by rune position, without the hanging runes at the line end, then
 * shifted by the number of stretch points to their left. Comparing x centres instead of rune order
 * lets this work for text of either direction.
 */
#include "orvo/internal/text/lines/justify.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "orvo/internal/text/unicode/unicode.h"

namespace orvo::text::detail {
namespace {

// The glyphs of one rune position of the line.
struct cluster {
  float x0 = 0;
  float x1 = 0;
  size_t wide = 0;  // the glyph whose right edge is greatest, the later winning ties
  bool has = false;
};

}  // namespace

bool stretches(char32_t r) {
  if (r == 0x20 || r == 0xA0 || r == 0x1361) return true;
  if (r >= 0x3000 && r <= 0x303F) return true;
  if (r >= 0xFF01 && r <= 0xFF60) return true;
  return isHanKanaOrBopomofo(r);
}

std::pair<bool, float> justifyLine(Line& line, std::span<const char32_t> runes, float width) {
  int64_t t = std::min<int64_t>(line.End, std::ssize(runes));
  while (t > line.Start && hangs(runes[static_cast<size_t>(t - 1)])) t--;
  int64_t m = std::max<int64_t>(t - line.Start, 0);

  std::vector<cluster> clusters(static_cast<size_t>(m));
  float minX = std::numeric_limits<float>::infinity();
  float used = line.padding;
  int64_t last = -1;
  for (size_t i = 0; i < line.Glyphs.size(); i++) {
    const Glyph& g = line.Glyphs[i];
    int64_t p = g.Cluster - line.Start;
    // Glyphs of the trimmed runes count neither towards the used width nor as stretch points.
    if (p < 0 || p >= m) continue;
    minX = std::min(minX, g.X);
    used += g.Advance;
    last = std::max(last, p);
    cluster& c = clusters[static_cast<size_t>(p)];
    if (!c.has) {
      c = {.x0 = g.X, .x1 = g.X + g.Advance, .wide = i, .has = true};
      continue;
    }
    c.x0 = std::min(c.x0, g.X);
    if (g.X + g.Advance >= c.x1) {
      c.x1 = g.X + g.Advance;
      c.wide = i;
    }
  }
  float extra = width - used;
  // Up to here the line is unchanged.
  if (!(extra > 0.001f)) return {false, 0};

  std::vector<float> centres;
  std::vector<size_t> widest;
  for (int64_t p = 0; p < m; p++) {
    const cluster& c = clusters[static_cast<size_t>(p)];
    // Space after the last cluster in text order would not separate anything, so it is no stretch
    // point.
    if (!c.has || p == last || !stretches(runes[static_cast<size_t>(line.Start + p)])) continue;
    centres.push_back((c.x0 + c.x1) * 0.5f);
    widest.push_back(c.wide);
  }
  if (centres.empty()) return {false, 0};

  // With width 75, 70 used and two inner spaces, k is 2.5.
  float k = extra / static_cast<float>(centres.size());
  std::vector<float> sorted = centres;
  std::sort(sorted.begin(), sorted.end());
  for (Glyph& g : line.Glyphs) {
    int64_t p = g.Cluster - line.Start;
    float centre = g.X + g.Advance * 0.5f;
    if (p >= 0 && p < m && clusters[static_cast<size_t>(p)].has) {
      const cluster& c = clusters[static_cast<size_t>(p)];
      centre = (c.x0 + c.x1) * 0.5f;
    }
    // Only centres strictly to the left count, so a stretch point is not moved by its own share.
    // Glyphs of one cluster use one centre and move together.
    auto before = std::lower_bound(sorted.begin(), sorted.end(), centre) - sorted.begin();
    g.X += k * static_cast<float>(before);
  }
  // The space goes into the advance of the cluster's rightmost-reaching glyph, so advances still
  // match the new positions.
  for (size_t i : widest) line.Glyphs[i].Advance += k;
  line.Width += extra;
  return {true, minX};
}

}  // namespace orvo::text::detail
