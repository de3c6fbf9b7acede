#pragma once

// Highlighted ranges of a text field: the caller gives them anew every build
// (search hits, mentions, misspellings), each with a text colour, a font
// weight or both; later given ranges win where they overlap. The field merges
// them into disjoint runs and turns the runs into the style spans it shapes
// and paints with.
//
// Thread contract: plain values; the merge runs on the UI thread.

#include <vector>

#include "orvo/ui/style/color.h"

namespace orvo::ui {

struct TextRange {
  int Start = 0;    // runes
  int End = 0;      // runes, exclusive
  ui::Color Color;  // alpha 0: no colour
  int Weight = 0;   // 0: unchanged

  bool operator==(const TextRange&) const = default;
};

// The ranges as disjoint runs in text order: where several cover a point
// the run takes the colour of the latest coloured one and the weight of the
// latest weighted one; neighbouring runs alike are joined. Points no range
// covers make no run.
std::vector<TextRange> sortRanges(const std::vector<TextRange>& given);

}  // namespace orvo::ui
