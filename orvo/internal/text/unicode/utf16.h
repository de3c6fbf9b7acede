#pragma once

// Runes to UTF-16 for platform text interfaces, with a map back: the index
// gets the rune offset of every unit plus one final entry (the rune count),
// so that every unit boundary, the end included, maps to a rune offset.
// Thread contract: pure function.

#include <span>
#include <vector>

namespace orvo::text {

// Appends the UTF-16 of runes to units and the rune offset of each unit to
// index (surrogates and values beyond U+10FFFF become U+FFFD), then the rune
// count to index. Reuses the buffers' storage.
void appendUTF16(std::vector<char16_t>& units, std::vector<int>& index,
                 std::span<const char32_t> runes);

}  // namespace orvo::text
