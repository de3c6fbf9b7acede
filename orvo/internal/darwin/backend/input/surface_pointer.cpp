// Pointer input of the surface view: buttons, movement, tablet points, enter
// and exit, scrolling, magnification and swipes, as SurfaceEvents.

#include <cmath>

#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/backend/windows/window_drag.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {
namespace {

// Translates AppKit's pointer events into platform::SurfaceEvents and passes them to sendEvent.
// Buttons, drags and moves go through mouse, which hands the two side buttons to sideButton; swipe
// uses the same method, so both reach the content as Back and Forward keys. Two pieces of state
// last between calls: secondaryClick, from a primary press to its release, and inside, from
// entered to exited.
constexpr int kPrimary = 0, kSecondary = 1;

// The pointer device by the event's subtype: tablet point, tablet
// proximity, touch, or a mouse.
void fillDevice(platform::SurfaceEvent& e, Id event) {
  // The subtype is a 16-bit value, so only the low bits of the returned word count.
  switch (static_cast<std::int16_t>(send(event, "subtype"))) {
    case 1:
      e.Pointer = platform::PointerPen;
      e.Pressure = sendTyped<float()>(event, "pressure");
      break;
    case 2:
      e.Pointer = platform::PointerPen;
      break;
    case 3:
      e.Pointer = platform::PointerTouch;
      break;
    default:
      e.Pointer = platform::PointerMouse;
      break;
  }
}

}  // namespace

NSPoint surface::location(Id event) {
  NSPoint inWindow = sendTyped<NSPoint()>(event, "locationInWindow");
  // A nil source view means that the point is in window coordinates.
  return sendTyped<NSPoint(NSPoint, Id)>(view.get(), "convertPoint:fromView:", inWindow, Id{0});
}

void surface::mouse(platform::SurfaceEventKind kind, Id event, int group) {
  platform::Modifiers mods = eventMods(event);
  int button = 0;
  if (group != kPrimary && group != kSecondary) {
    std::int64_t number = sendInt(event, "buttonNumber");
    if (number == 3 || number == 4) {
      sideButton(kind, number == 3, mods);
      return;
    }
    // Higher numbers share the middle button's value: 5 becomes 2.
    button = int(std::min<std::int64_t>(number, 2));
  }
  if (group == kPrimary && kind == platform::EventPointerDown) {
    // Decided once at the press and then kept, so a drag and release still report button 1 after
    // Control is let go.
    secondaryClick = (mods & platform::ModCtrl) != 0 || sendInt(event, "buttonNumber") == 1;
  }
  if (group == kPrimary) button = secondaryClick ? 1 : 0;
  if (group == kSecondary) button = 1;
  if (kind == platform::EventPointerDown) {
    if (button == 0) pressedLeft(w, event);
    // Focus moves before the press is sent, so the content sees EventFocus ahead of
    // EventPointerDown.
    send(w.win, "makeFirstResponder:", view.get());
  }
  NSPoint p = location(event);
  platform::SurfaceEvent e;
  e.Kind = kind;
  e.X = p.X;
  e.Y = p.Y;
  e.Button = button;
  e.Clicks = int(sendInt(event, "clickCount"));
  e.Mods = mods;
  fillDevice(e, event);
  sendEvent(e);
  // Cleared only after the release has gone out with the right button.
  if (group == kPrimary && kind == platform::EventPointerUp) secondaryClick = false;
}

// A drag with a side button has no key equivalent and sends nothing.
void surface::sideButton(platform::SurfaceEventKind kind, bool back, platform::Modifiers mods) {
  platform::SurfaceEvent e;
  if (kind == platform::EventPointerDown) {
    e.Kind = platform::EventKeyDown;
  } else if (kind == platform::EventPointerUp) {
    e.Kind = platform::EventKeyUp;
  } else {
    return;
  }
  e.Key = back ? platform::KeyBack : platform::KeyForward;
  e.Mods = mods;
  sendEvent(e);
}

void surface::tabletPoint(Id event) {
  // The position comes from the current pointer location, not the event, and goes from screen to
  // window to view. The window converts rectangles, hence the one of zero size.
  NSPoint screen = sendTyped<NSPoint()>(classNamed("NSEvent"), "mouseLocation");
  NSRect inWindow = sendTyped<NSRect(NSRect)>(w.win, "convertRectFromScreen:", NSRect{screen, {}});
  NSPoint p =
      sendTyped<NSPoint(NSPoint, Id)>(view.get(), "convertPoint:fromView:", inWindow.Origin, Id{0});
  platform::SurfaceEvent e;
  e.Kind = platform::EventPointerMove;
  e.X = p.X;
  e.Y = p.Y;
  e.Pointer = platform::PointerPen;
  e.Pressure = sendTyped<float()>(event, "pressure");
  e.Mods = eventMods(event);
  sendEvent(e);
}

void surface::entered() {
  // Set before applyCursor, since a cursor is only shown while the pointer is inside.
  inside = true;
  applyCursor();
}

void surface::exited() {
  inside = false;
  platform::SurfaceEvent e;
  e.Kind = platform::EventPointerLeave;
  sendEvent(e);
}

void surface::scrollWheel(Id event) {
  NSPoint p = location(event);
  platform::SurfaceEvent e;
  e.Kind = platform::EventScroll;
  e.X = p.X;
  e.Y = p.Y;
  e.Precise = sendBool(event, "hasPreciseScrollingDeltas");
  double dx = sendTyped<double()>(event, "scrollingDeltaX");
  double dy = sendTyped<double()>(event, "scrollingDeltaY");
  // A wheel reports lines; a line is 40 points.
  double factor = e.Precise ? 1 : 40;
  // The signs are flipped: one wheel line of -1 gives DY 40, a precise -3.5 gives 3.5.
  e.DX = -dx * factor;
  e.DY = -dy * factor;
  e.Momentum = send(event, "momentumPhase") != 0;
  e.Mods = eventMods(event);
  sendEvent(e);
}

void surface::magnify(Id event) {
  NSPoint p = location(event);
  platform::SurfaceEvent e;
  e.Kind = platform::EventMagnify;
  e.X = p.X;
  e.Y = p.Y;
  // AppKit reports the change, the content gets a factor: 0.1 becomes 1.1.
  e.Scale = 1 + sendTyped<double()>(event, "magnification");
  e.Mods = eventMods(event);
  sendEvent(e);
}

void surface::swipe(Id event) {
  double dx = sendTyped<double()>(event, "deltaX");
  // A vertical swipe has no deltaX. NaN is dropped as well, as it would otherwise compare as not
  // above zero and go Forward.
  if (dx == 0 || std::isnan(dx)) return;
  platform::Modifiers mods = eventMods(event);
  sideButton(platform::EventPointerDown, dx > 0, mods);
  sideButton(platform::EventPointerUp, dx > 0, mods);
}

}  // namespace orvo::darwin::backend
