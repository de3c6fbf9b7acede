#pragma once

// Line breaking around the engine: the engine shapes and greedily wraps a
// paragraph; this adds what it does not know about: a narrower first line
// (the indent), soft-hyphen breaks that move to an earlier opportunity when
// the shown hyphen would overflow, and span padding counted into line widths.
//
// Thread contract: runs with the System lock held. Not for use outside
// orvo::text.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "orvo/internal/text/engine_types.h"
#include "orvo/internal/text/params.h"

namespace orvo::text {
class hyphens;
}

namespace orvo::text::detail {

struct SystemData;

// The shaped lines of one paragraph (offsets paragraph-relative). width 0 or
// less: one engine call, no wrapping. indent above 0 narrows the first line;
// h (may be null) is the paragraph's soft-hyphen state.
std::vector<shapedLine> breakLines(SystemData& d, std::span<const char32_t> runes,
                                   const Style& style, std::span<const Span> spans, bool rtl,
                                   float width, float indent, bool noBreakWords, hyphens* h);

// The advance of a shaped line without its trailing white space, and the span
// padding its glyphs add (each contiguous piece of one span padded on both
// sides).
std::pair<float, float> paddedWidth(int64_t start, int64_t end, std::span<const shapedRun> runs,
                                    std::span<const char32_t> runes, std::span<const Span> spans);

// Moves the glyphs of a built line apart by span padding and widens the line.
void padLine(Line& line, std::span<const Span> spans, int64_t paraStart);

}  // namespace orvo::text::detail
