#pragma once

// Reads an SVG transform list ("translate(10 5) rotate(45)") into one matrix.
// The first transform in the list is the outermost. Anything malformed (an
// unknown name, a wrong count, a missing parenthesis) makes the whole list the
// identity, not the product read so far; so does an empty text.

#include <string_view>

#include "orvo/internal/vec/geometry.h"

namespace orvo::vec {

matrix parseTransform(std::string_view text);

}  // namespace orvo::vec
