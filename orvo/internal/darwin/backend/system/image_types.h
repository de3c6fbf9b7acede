#pragma once

// AppKit's bitmap file types as representationUsingType:properties: takes
// them, shared by every file that turns a picture into PNG.

#include "orvo/internal/darwin/objc_types.h"

namespace orvo::darwin::backend {

// NSBitmapImageFileTypePNG.
inline constexpr Word kPNGFileType = 4;

}  // namespace orvo::darwin::backend
