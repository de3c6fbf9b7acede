/*
 * Flips rectangles between the two y axes by way of the primary screen's height. The overloads
 * without a height query AppKit on each call; the others are plain arithmetic.
 */
#include "orvo/internal/darwin/backend/coords.h"

#include <cmath>

#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {

// 2.5 becomes 3 and -2.5 becomes -3; the value must fit an int.
int roundHalfAway(double v) { return static_cast<int>(std::round(v)); }

double primaryScreenHeight() {
  return withPool([] {
    std::vector<Id> screens = arrayItems(send(classNamed("NSScreen"), "screens"));
    if (screens.empty()) return 0.0;
    return sendTyped<NSRect()>(screens.front(), "frame").Size.Height;
  });
}

platform::Rect rectFromMac(NSRect r, double h) {
  // With h 900, an AppKit rectangle at y 100 and 200 high gets y = 900 - 100 - 200 = 600.
  return {roundHalfAway(r.Origin.X), roundHalfAway(h - r.Origin.Y - r.Size.Height),
          roundHalfAway(r.Size.Width), roundHalfAway(r.Size.Height)};
}

platform::Rect rectFromMac(NSRect r) { return rectFromMac(r, primaryScreenHeight()); }

NSRect rectToMac(platform::Rect r, double h) {
  // The same flip backwards: 900 - 600 - 200 = 100.
  return {{double(r.X), h - r.Y - r.Height}, {double(r.Width), double(r.Height)}};
}

NSRect rectToMac(platform::Rect r) { return rectToMac(r, primaryScreenHeight()); }

}  // namespace orvo::darwin::backend
