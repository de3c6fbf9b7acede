#pragma once

// Reads SVG path data (the `d` attribute): every command of the grammar in
// both cases, implicit repetition, relative coordinates, smooth curves and
// elliptical arcs. Reading stops at the first thing that does not fit, and
// whatever was read before it stays in the path and is drawn.

#include <cstdint>
#include <string_view>

#include "orvo/internal/vec/path.h"

namespace orvo::vec {

// The path read from text. *stop (when not null) receives the byte offset
// where reading stopped (the offending character, or where a missing argument
// was expected), or -1 when the whole text was read.
path parsePathAt(std::string_view text, int64_t* stop);

}  // namespace orvo::vec
