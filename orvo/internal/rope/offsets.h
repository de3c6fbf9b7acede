#pragma once

// Conversions between the offsets of a rope's text: runes (the text system's
// positions), bytes (the storage) and UTF-16 units (the platform's text
// input), plus prefix summaries and line starts. Each is one descent from the
// root and a scan of at most one leaf; leaves of ASCII (or, for UTF-16, of
// runes below U+10000) skip the scan.
// Thread contract: pure functions over immutable nodes.

#include "orvo/internal/rope/forward.h"
#include "orvo/internal/rope/summary.h"

namespace orvo::rope {

// Byte offset where rune r starts; r is clamped to [0, rune count].
int ByteOfRune(const Rope& root, int r);
// Rune offset of UTF-16 offset u. An offset between the two units of a
// surrogate pair maps to that rune; a negative u gives 0 and one past the end
// gives the rune count.
int RuneOfUnit(const Rope& root, int u);
// Summary of the first b bytes (zeros for b <= 0, the whole for b past the end).
Summary Prefix(const Rope& root, int b);
// Byte offset where line k starts, counting from 0. With fewer than k line
// feeds it is the byte length.
int LineStart(const Rope& root, int k);

}  // namespace orvo::rope
