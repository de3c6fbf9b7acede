#pragma once

// Comparisons the fast shaping paths check themselves with (core_text_numbers.cpp,
// core_text_wrap.cpp). Package-private.

#include <span>

#include "orvo/internal/text/engine_types.h"

namespace orvo::text::coretext {

// Whether two line lists agree: same lines, one run each with the same font,
// range and glyph count, and glyphs with equal ID, font, cluster, direction
// and y, and x and advance within 0.001.
bool sameLines(std::span<const shapedLine> a, std::span<const shapedLine> b);
// sameLines for exactly one line each.
bool sameNumber(std::span<const shapedLine> a, std::span<const shapedLine> b);
// Whether a word (its runes) is plain: after leading opening and trailing
// closing punctuation, only letters, digits and apostrophes, and not empty.
bool plainWord(std::span<const char32_t> word);

}  // namespace orvo::text::coretext
