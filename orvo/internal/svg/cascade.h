#pragma once

// The cascade: fills every element's declaration list, lowest precedence
// first: its presentation attributes, then the matching style-sheet rules by
// ascending specificity (document order among equals), then its style
// attribute. Later declarations of a property override earlier ones when the
// style is computed.

#include <cstddef>

namespace orvo::svg {

struct dom;

// Declarations that style-sheet rules may add across one document, so that a
// sheet of many rules matching many elements cannot exhaust memory.
inline constexpr size_t kMaxSheetDecls = 1 << 21;
// Rule candidates checked against elements across one document; past it no
// further style-sheet rules apply, so that many rules times many elements
// cannot take unbounded time.
inline constexpr size_t kMaxSheetMatches = 1 << 24;

void cascade(dom& tree);

}  // namespace orvo::svg
