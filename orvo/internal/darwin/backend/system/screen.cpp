/*
 * Reads the mouse position and the screens from AppKit and turns them into the framework's
 * coordinates. AppKit measures y upwards from the bottom of the primary screen, so both methods
 * flip it with that screen's height. Each runs in its own autorelease pool and returns plain
 * values.
 */
#include "orvo/internal/darwin/backend/system/screen.h"

#include "orvo/internal/darwin/backend/coords.h"
#include "orvo/internal/darwin/cf.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {

platform::Point screen::CursorPoint() {
  return withPool([] {
    NSPoint at = sendTyped<NSPoint()>(classNamed("NSEvent"), "mouseLocation");
    return platform::Point{roundHalfAway(at.X), roundHalfAway(primaryScreenHeight() - at.Y)};
  });
}

std::vector<platform::Display> screen::Displays() {
  return withPool([] {
    std::vector<platform::Display> out;
    std::vector<Id> screens = arrayItems(send(classNamed("NSScreen"), "screens"));
    // With no screen there is no first one to take the height from.
    if (screens.empty()) return out;
    // The primary height flips each screen, not the screen's own height, because they all share
    // one coordinate space.
    double h = sendTyped<NSRect()>(screens.front(), "frame").Size.Height;
    const CF& c = cf();
    for (Id s : screens) {
      Id number = send(send(s, "deviceDescription"), "objectForKey:", nsString("NSScreenNumber"));
      auto id = static_cast<std::uint32_t>(send(number, "unsignedIntValue"));
      platform::Display d;
      d.ID = id;
      d.Bounds = rectFromMac(sendTyped<NSRect()>(s, "frame"), h);
      d.WorkArea = rectFromMac(sendTyped<NSRect()>(s, "visibleFrame"), h);
      d.ScaleFactor = sendTyped<double()>(s, "backingScaleFactor");
      d.Rotation = roundHalfAway(c.CGDisplayRotation(id));
      d.Internal = c.CGDisplayIsBuiltin(id) != 0;
      // True for the first screen alone, as out is still empty then.
      d.Primary = out.empty();
      if (respondsTo(s, "localizedName")) d.Label = goString(send(s, "localizedName"));
      out.push_back(std::move(d));
    }
    return out;
  });
}

}  // namespace orvo::darwin::backend
