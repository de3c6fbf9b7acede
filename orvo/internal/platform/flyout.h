#pragma once

// Where a flyout goes and which display's work area a window belongs to. All
// backends place flyouts the same way: the flyout sits on the asked side of its
// anchor, flips to the other side when only that fits, and is then clamped
// (and at last shrunk) into the work area. The Flyout methods themselves
// (Gravities, Place) are declared with the record in window_options.h.
//
// Thread contract: pure functions.

#include <vector>

#include "orvo/internal/platform/geometry.h"
#include "orvo/internal/platform/service_records.h"
#include "orvo/internal/platform/window_options.h"

namespace orvo::platform {

// The work area of the display whose work area overlaps rect the most (the
// first on a tie); with no overlap, of the display whose bounds lie nearest to
// rect's centre. The zero rectangle when there are no displays.
Rect WorkAreaFor(Rect rect, const std::vector<Display>& displays);

}  // namespace orvo::platform
