#pragma once

// Conversions between the framework's screen coordinates (integer points from
// the top-left of the primary screen, y down) and AppKit's (floating-point
// points from the bottom-left of the primary screen, y up). The primary
// screen is the first of NSScreen's screens; its height is 0 without one.
//
// Thread contract: main thread (they ask AppKit for the screens).

#include "orvo/internal/darwin/objc_types.h"
#include "orvo/internal/platform/geometry.h"

namespace orvo::darwin::backend {

// Rounds to the nearest integer, halves away from zero.
int roundHalfAway(double v);

double primaryScreenHeight();

// With H the primary screen's height: {round(x), round(H - y - height),
// round(width), round(height)}.
platform::Rect rectFromMac(NSRect r);
platform::Rect rectFromMac(NSRect r, double screenHeight);
// (X, H - Y - Height, Width, Height), unrounded.
NSRect rectToMac(platform::Rect r);
NSRect rectToMac(platform::Rect r, double screenHeight);

}  // namespace orvo::darwin::backend
