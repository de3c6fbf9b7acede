#pragma once

// Edits of a rope. Each returns a new root and leaves the old one untouched;
// an edit costs two splits, one build of the inserted text and two joins, so
// everything outside the edited range is shared with the old root.
// Thread contract: pure functions over immutable nodes.

#include <string_view>

#include "orvo/internal/rope/forward.h"

namespace orvo::rope {

// root with the bytes [start, end) replaced by text. Both offsets are clamped
// to the text; an end before start inserts at start without removing.
Rope ReplaceBytes(const Rope& root, int start, int end, std::string_view text);
// root with the runes between start and end (in either order, clamped to the
// rune count) replaced by text; Replace(r, count, count, s) appends s.
Rope Replace(const Rope& root, int start, int end, std::string_view text);

}  // namespace orvo::rope
