// Window dragging: the remembered press, the drag monitor and the moves.

#include "orvo/internal/darwin/backend/windows/window_drag.h"

#include <cmath>

#include "orvo/internal/darwin/backend/coords.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/cf.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_block.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {
namespace {

// A press moves idle to pressed, and startDrag goes on to AppKit or straight to moving. Finished
// means something else moves the window; the next left press or release clears the record.
enum Phase : int { kIdle = 0, kPressed = 1, kAppKit = 2, kMoving = 3, kFinished = 4 };

struct Drag {
  Phase phase = kIdle;
  Id win = 0;
  NSPoint press;    // global, top-left origin
  NSPoint current;  // global, top-left origin
  // Window origins in AppKit's bottom-left coordinates, unlike the two points above: where the
  // window was at startDrag, and where moveWindow last put it.
  NSPoint startOrigin;
  NSPoint setOrigin;
};

// Main thread only.
Drag gDrag;
// Installed by the first press and kept from then on; in the idle phase it passes events straight
// through.
Id gMonitor = 0;

constexpr Word kLeftDown = 1, kLeftUp = 2, kLeftDragged = 6;

double distance(NSPoint a, NSPoint b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

NSPoint eventPoint(Id event) {
  // A CGEvent location already has a top-left origin. The fallback is flipped: on a primary screen
  // 900 high, y 880 becomes 20.
  if (Id cg = send(event, "CGEvent")) return cf().CGEventGetLocation(cg);
  NSPoint p = sendTyped<NSPoint()>(classNamed("NSEvent"), "mouseLocation");
  return {p.X, primaryScreenHeight() - p.Y};
}

// Moves the window by the pointer's travel, keeping its top edge below the
// top of the usable area of the screen under the pointer.
void moveWindow() {
  double x = gDrag.startOrigin.X + (gDrag.current.X - gDrag.press.X);
  // Pointer y grows downwards and window y upwards, so the travel is subtracted: from (50, 10) to
  // (53, 14) the window moves by +3 and -4.
  double y = gDrag.startOrigin.Y - (gDrag.current.Y - gDrag.press.Y);
  withPool([&] {
    Id screens = send(classNamed("NSScreen"), "screens");
    std::vector<Id> all = arrayItems(screens);
    if (!all.empty()) {
      NSRect primary = sendTyped<NSRect()>(all.front(), "frame");
      double top = primary.Origin.Y + primary.Size.Height;
      // The first screen is the primary one, whose top is the zero of the pointer's coordinates;
      // this turns the pointer back into AppKit's.
      double ay = top - gDrag.current.Y;
      for (Id screen : all) {
        NSRect f = sendTyped<NSRect()>(screen, "frame");
        if (gDrag.current.X < f.Origin.X || gDrag.current.X >= f.Origin.X + f.Size.Width) continue;
        if (ay < f.Origin.Y || ay >= f.Origin.Y + f.Size.Height) continue;
        NSRect visible = sendTyped<NSRect()>(screen, "visibleFrame");
        double limit = visible.Origin.Y + visible.Size.Height;
        double height = sendTyped<NSRect()>(gDrag.win, "frame").Size.Height;
        // Lowers the window only when its top would pass the limit. With no screen under the
        // pointer the move is not limited.
        if (y + height > limit) y = limit - height;
        break;
      }
    }
  });
  gDrag.setOrigin = {x, y};
  sendTyped<void(NSPoint)>(gDrag.win, "setFrameOrigin:", gDrag.setOrigin);
}

// One left mouse-dragged event of the drag's window; true to swallow it.
bool step(NSPoint point, NSPoint origin) {
  gDrag.current = point;
  switch (gDrag.phase) {
    case kPressed:
      return false;
    case kAppKit:
      // The window left its starting place without the backend, so AppKit is dragging it and the
      // backend stops moving it.
      if (!(origin == gDrag.startOrigin)) {
        gDrag.phase = kFinished;
        return true;
      }
      // AppKit has let three points of travel pass without moving the window, so the backend takes
      // over.
      if (distance(gDrag.current, gDrag.press) >= 3) {
        gDrag.phase = kMoving;
        moveWindow();
      }
      return true;
    case kMoving:
      // More than two points away from where moveWindow put it means someone else moved the
      // window; smaller differences are tolerated.
      if (distance(origin, gDrag.setOrigin) > 2) {
        gDrag.phase = kFinished;
        return true;
      }
      moveWindow();
      return true;
    case kFinished:
      return true;
    case kIdle:
      return false;
  }
  return false;
}

Id monitor(Id event) {
  if (gDrag.phase == kIdle) return event;
  Word type = static_cast<Word>(send(event, "type"));
  // A new press clears the old record as well. The monitor sees the event before the window does,
  // so pressedLeft then starts afresh.
  if (type == kLeftDown || type == kLeftUp) {
    gDrag = {};
    return event;
  }
  if (type != kLeftDragged || send(event, "window") != gDrag.win) return event;
  NSPoint origin = sendTyped<NSRect()>(gDrag.win, "frame").Origin;
  return step(eventPoint(event), origin) ? 0 : event;
}

}  // namespace

void pressedLeft(window& w, Id event) {
  if (gMonitor == 0) {
    Id block = newBlock<Id(Id)>(&monitor);
    // Mask 70 is 2 + 4 + 64, bits 1, 2 and 6: the three event types monitor tests for.
    gMonitor = retain(send(classNamed("NSEvent"),
                           "addLocalMonitorForEventsMatchingMask:handler:", Word{70}, block));
    releaseBlock(block);
  }
  w.lastMouseDown = Owned::retained(event);
  NSPoint p = eventPoint(event);
  gDrag = {};
  gDrag.phase = kPressed;
  gDrag.win = w.win;
  gDrag.press = gDrag.current = p;
}

void startDrag(window& w) {
  if (w.closed || !w.lastMouseDown || !sendBool(w.win, "isMovable")) return;
  // The 0x4000 bit marks a full-screen window, which must stay where it is.
  if ((static_cast<Word>(send(w.win, "styleMask")) & 0x4000) != 0) return;
  if (gDrag.phase != kPressed || gDrag.win != w.win) return;
  gDrag.startOrigin = sendTyped<NSRect()>(w.win, "frame").Origin;
  // The pointer has already travelled, so the window catches up at once instead of going through
  // AppKit.
  if (distance(gDrag.current, gDrag.press) >= 1) {
    gDrag.phase = kMoving;
    moveWindow();
    return;
  }
  // Set before the message, since AppKit may announce the move while still inside it and
  // windowWillMove reacts only in this phase.
  gDrag.phase = kAppKit;
  send(w.win, "performWindowDragWithEvent:", w.lastMouseDown.get());
}

void windowWillMove(window& w) {
  if (gDrag.phase == kAppKit && gDrag.win == w.win) gDrag.phase = kFinished;
}

void forgetDrag(window& w) {
  if (gDrag.win == w.win) gDrag = {};
  w.lastMouseDown.reset();
}

int dragPhase() { return gDrag.phase; }

}  // namespace orvo::darwin::backend
