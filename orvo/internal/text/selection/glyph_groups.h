#pragma once

// A glyph group is the unit of caret and selection geometry: a run of
// consecutive glyphs of a line with the same Cluster and the same Runes. Its
// extent runs from the least X to the greatest X + Advance of its glyphs; its
// direction is its first glyph's. Groups whose Runes is 0 or less stand for no
// rune and are skipped. Not for use outside orvo::text.

#include <algorithm>
#include <cstdint>

#include "orvo/internal/text/layout.h"

namespace orvo::text::detail {

struct glyphGroup {
  int64_t start = 0;  // Cluster
  int64_t runes = 0;  // Runes, at least 1
  float minX = 0;
  float maxX = 0;
  bool rtl = false;
};

// Calls f(group) for each group of the line with Runes of 1 or more, in glyph
// order.
template <class F>
void forEachGroup(const Line& line, F f) {
  const std::vector<Glyph>& gs = line.Glyphs;
  for (size_t i = 0; i < gs.size();) {
    size_t j = i + 1;
    while (j < gs.size() && gs[j].Cluster == gs[i].Cluster && gs[j].Runes == gs[i].Runes) j++;
    if (gs[i].Runes >= 1) {
      glyphGroup g{.start = gs[i].Cluster,
                   .runes = gs[i].Runes,
                   .minX = gs[i].X,
                   .maxX = gs[i].X + gs[i].Advance,
                   .rtl = gs[i].RTL};
      for (size_t k = i + 1; k < j; k++) {
        g.minX = std::min(g.minX, gs[k].X);
        g.maxX = std::max(g.maxX, gs[k].X + gs[k].Advance);
      }
      f(g);
    }
    i = j;
  }
}

}  // namespace orvo::text::detail
