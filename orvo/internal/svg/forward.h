#pragma once

// Forward declarations of the SVG package, so that headers can name its types
// without including them.

#include "base/forward.h"

namespace orvo::svg {

class Doc;
struct Image;
using Color = base::StraightRGBA8;
struct Extent;
struct SyntaxError;

}  // namespace orvo::svg
