#pragma once

// Justification of a built line: extra space goes to the stretch points,
// spaces in Latin text and the gaps after ideographs in CJK text.
// Thread contract: pure functions over the given line. Not for use outside
// orvo::text.

#include <span>
#include <utility>

#include "orvo/internal/text/layout.h"

namespace orvo::text::detail {

// Stretches line to width (the room available to it); returns whether it did
// and the leftmost glyph x, which the caller puts on the start of the box.
std::pair<bool, float> justifyLine(Line& line, std::span<const char32_t> runes, float width);

// Whether justification may add space at this rune.
bool stretches(char32_t r);

}  // namespace orvo::text::detail
