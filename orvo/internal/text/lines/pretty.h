#pragma once

// Refinements of a paragraph's line breaking: balanced lines (the narrowest
// wrap width that keeps the line count) and pretty lines (no single word on
// the last line), both by bisection of the wrap width, plus the ellipsis that
// ends a truncated text.
//
// Thread contract: run with the System lock held. Not for use outside
// orvo::text.

#include <cstdint>
#include <span>
#include <vector>

#include "orvo/internal/text/engine_types.h"
#include "orvo/internal/text/params.h"

namespace orvo::text {
class hyphens;
}

namespace orvo::text::detail {

struct SystemData;

std::vector<shapedLine> balance(SystemData& d, std::span<const char32_t> runes,
                                std::span<const Span> spans, bool rtl, hyphens* h,
                                std::vector<shapedLine> lines, float width, float indent,
                                const Params& p);

std::vector<shapedLine> prettyLines(SystemData& d, std::span<const char32_t> runes, const Params& p,
                                    std::span<const Span> spans, float width, float indent,
                                    bool rtl, const hyphens* h, std::vector<shapedLine> lines);

// Words (maximal stretches of runes that do not hang) in [start, end),
// counting at most 2.
int lineWords(std::span<const char32_t> runes, int64_t start, int64_t end);

class shapedStore;

// The last shown line of a truncated paragraph: the rest of the paragraph from
// first, cut at the last grapheme cluster that fits in room beside the mark,
// followed by the mark (whose glyphs carry cluster -1).
shapedLine ellipsize(SystemData& d, std::span<const char32_t> runes, std::span<const Span> spans,
                     int64_t first, bool rtl, float room, const Params& p, shapedStore& store);

}  // namespace orvo::text::detail
