// Pointer input and cursors of the surface view, with events delivered
// through the stand-in's AppKit as the window server would.

#include <gtest/gtest.h>

#include "orvo/internal/darwin/backend/surface/surface_test_support.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "standin/appkit/input.h"
#include "standin/darwin/object.h"

namespace orvo::darwin::backend {
namespace {

using standin::appkit::EventObject;
using testing::SurfaceFixture;
namespace ak = standin::appkit;

// Sends synthetic mouse, scroll, gesture and tablet events to the surface view and checks the
// SurfaceEvents that come out, then the cursor shown as the pointer enters and leaves. Tests fill
// in the fields of an event from the fixture, deliver it and mostly look at the newest record
// through last. A press on an unfocused surface also records a focus event, so tests that compare
// whole lists focus the view or empty the record first.
class PointerTest : public ::testing::Test, public SurfaceFixture {
 protected:
  // Needs at least one recorded event, since back() on an empty list is undefined.
  const platform::SurfaceEvent& last() { return handler.surfaceEvents.back(); }
  // Presses and releases at one spot with the same button and flags; only the press carries a
  // click count.
  void click(standin::darwin::Word down, standin::darwin::Word up, std::int64_t button,
             standin::darwin::Word flags = 0) {
    EventObject& d = event(down, 10, 20);
    d.buttonNumber = button;
    d.clickCount = 1;
    d.modifierFlags = flags;
    deliver(d);
    EventObject& u = event(up, 10, 20);
    u.buttonNumber = button;
    u.modifierFlags = flags;
    deliver(u);
  }
};

TEST_F(PointerTest, PressesCarryPositionButtonClicksAndFocusTheSurface) {
  EventObject& d = event(ak::kLeftMouseDown, 30.5, 40);
  d.clickCount = 2;
  d.modifierFlags = ak::kFlagShift | ak::kFlagCommand;
  deliver(d);
  ASSERT_EQ(handler.surfaceEvents.size(), 2u);  // focus, then the press
  EXPECT_EQ(handler.surfaceEvents[0].Kind, platform::EventFocus);
  const platform::SurfaceEvent& e = last();
  EXPECT_EQ(e.Kind, platform::EventPointerDown);
  EXPECT_EQ(e.X, 30.5);
  EXPECT_EQ(e.Y, 40);
  EXPECT_EQ(e.Button, 0);
  EXPECT_EQ(e.Clicks, 2);
  EXPECT_EQ(e.Mods, platform::ModShift | platform::ModSuper);
  EXPECT_EQ(e.Pointer, platform::PointerMouse);
  // The press also moves keyboard focus to the view, and the window keeps that very event object
  // as its last mouse down.
  EXPECT_EQ(send(w->win, "firstResponder"), s->view.get());
  EXPECT_EQ(w->lastMouseDown.get(), d.AsId());
}

TEST_F(PointerTest, ControlClickIsSecondaryThroughDragAndRelease) {
  EventObject& d = event(ak::kLeftMouseDown, 5, 5);
  d.modifierFlags = ak::kFlagControl;
  deliver(d);
  EXPECT_EQ(last().Button, 1);
  EventObject& drag = event(ak::kLeftMouseDragged, 6, 6);  // Control released meanwhile
  deliver(drag);
  EXPECT_EQ(last().Kind, platform::EventPointerMove);
  EXPECT_EQ(last().Button, 1);
  deliver(event(ak::kLeftMouseUp, 6, 6));
  EXPECT_EQ(last().Kind, platform::EventPointerUp);
  EXPECT_EQ(last().Button, 1);
  // A plain click after the Control-click is primary again, so the release did end the secondary
  // state.
  click(ak::kLeftMouseDown, ak::kLeftMouseUp, 0);
  EXPECT_EQ(last().Button, 0);
}

TEST_F(PointerTest, ButtonsBeyondTheSecondAndSideButtons) {
  struct Case {
    std::int64_t number;
    std::vector<int> kinds;
    int buttonOrKey;
  };
  const Case cases[] = {
      {2, {platform::EventPointerDown, platform::EventPointerUp}, 2},
      {5, {platform::EventPointerDown, platform::EventPointerUp}, 2},
      {3, {platform::EventKeyDown, platform::EventKeyUp}, platform::KeyBack},
      {4, {platform::EventKeyDown, platform::EventKeyUp}, platform::KeyForward},
  };
  // Focusing the view up front keeps a focus event out of the first row's list.
  send(w->win, "makeFirstResponder:", s->view.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    takeKinds();
    EventObject& d = event(ak::kOtherMouseDown, 1, 1);
    d.buttonNumber = c.number;
    deliver(d);
    // Buttons 3 and 4 arrive as keys and the others as buttons, so the expected number is compared
    // with a different field for each.
    int seen = c.number >= 3 && c.number <= 4 ? int(last().Key) : last().Button;
    EXPECT_EQ(seen, c.buttonOrKey);
    EventObject& drag = event(ak::kOtherMouseDragged, 2, 2);
    drag.buttonNumber = c.number;
    deliver(drag);
    EventObject& u = event(ak::kOtherMouseUp, 2, 2);
    u.buttonNumber = c.number;
    deliver(u);
    std::vector<int> kinds = takeKinds();
    // Ordinary buttons do report the drag, which is not compared here. For side buttons the list
    // is left whole, so a stray move would fail the test.
    if (c.number != 3 && c.number != 4) std::erase(kinds, int(platform::EventPointerMove));
    EXPECT_EQ(kinds, c.kinds);  // side buttons: no drag event either
  }
}

TEST_F(PointerTest, WheelLinesArePointsAndTrackpadDeltasStayPrecise) {
  EventObject& wheel = event(ak::kScrollWheel, 50, 60);
  // One line of -1 times 40 points with the sign flipped is the 40 expected below.
  wheel.scrollingDeltaY = -1;
  deliver(wheel);
  EXPECT_EQ(last().Kind, platform::EventScroll);
  EXPECT_EQ(last().DY, 40);
  EXPECT_FALSE(last().Precise);
  EXPECT_EQ(last().X, 50);
  EventObject& pad = event(ak::kScrollWheel, 50, 60);
  pad.scrollingDeltaY = -3.5;
  pad.scrollingDeltaX = 2;
  pad.precise = true;
  // Any phase other than zero marks the scroll as momentum.
  pad.momentumPhase = 4;
  deliver(pad);
  // Precise deltas are already points, so only their signs change.
  EXPECT_EQ(last().DY, 3.5);
  EXPECT_EQ(last().DX, -2);
  EXPECT_TRUE(last().Precise);
  EXPECT_TRUE(last().Momentum);
}

TEST_F(PointerTest, PinchAndSwipe) {
  EventObject& pinch = event(ak::kMagnify, 10, 10);
  pinch.magnification = 0.1;
  deliver(pinch);
  EXPECT_EQ(last().Kind, platform::EventMagnify);
  EXPECT_DOUBLE_EQ(last().Scale, 1.1);
  for (double dx : {1.0, -1.0}) {
    takeKinds();
    EventObject& swipe = event(ak::kSwipe, 10, 10);
    swipe.deltaX = dx;
    deliver(swipe);
    ASSERT_EQ(handler.surfaceEvents.size(), 2u);
    EXPECT_EQ(handler.surfaceEvents[0].Kind, platform::EventKeyDown);
    EXPECT_EQ(handler.surfaceEvents[1].Kind, platform::EventKeyUp);
    // A deltaX above zero goes back and one below goes forward, each as a complete key press.
    EXPECT_EQ(handler.surfaceEvents[1].Key, dx > 0 ? platform::KeyBack : platform::KeyForward);
  }
  takeKinds();
  EventObject& vertical = event(ak::kSwipe, 10, 10);
  // deltaX stays zero, so the swipe is dropped before anything is sent.
  vertical.deltaY = 1;
  deliver(vertical);
  EXPECT_TRUE(handler.surfaceEvents.empty());
}

TEST_F(PointerTest, TabletPointsAndDevices) {
  ak::SetMouseLocation({100 + 20, 100 + 5});  // window origin plus a point
  EventObject& pen = event(ak::kTabletPoint, 0, 0);
  pen.pressure = 0.5;
  pen.window = 0;
  // The event has no window, so the selector is sent straight to the view instead of going through
  // deliver.
  send(s->view.get(), "tabletPoint:", pen.AsId());
  EXPECT_EQ(last().Pointer, platform::PointerPen);
  EXPECT_EQ(last().Pressure, 0.5);
  // The event itself says 0; 20 is the pointer's screen position of 120 less the window's origin
  // of 100.
  EXPECT_EQ(last().X, 20);
  EventObject& touch = event(ak::kMouseMoved, 3, 3);
  touch.subtype = 3;
  deliver(touch);
  EXPECT_EQ(last().Pointer, platform::PointerTouch);
  // Pressure is read only for tablet points, so a touch leaves it at zero.
  EXPECT_EQ(last().Pressure, 0);
}

TEST_F(PointerTest, CursorAppliesInsideAndFallsBack) {
  Id before = ak::CurrentCursor();
  s->SetCursor(platform::CursorText);
  EXPECT_EQ(ak::CurrentCursor(), before);  // outside: only stored
  deliver(event(ak::kMouseMoved, 5, 5));   // enters
  // Asks for the current cursor at each call, so it can be used again after every change.
  auto shown = [] { return goString(send(ak::CurrentCursor(), "name")); };
  EXPECT_EQ(shown(), "IBeamCursor");
  struct Case {
    platform::Cursor cursor;
    const char* name;
  };
  // Three rows end at the arrow. The last is a number cast to the enum, which shows that an
  // unknown cursor resets the shape instead of leaving the previous one.
  const Case cases[] = {
      {platform::CursorColumnResize, "resizeLeftRightCursor"},
      {platform::CursorHelp, "arrowCursor"},
      {platform::CursorWait, "busyButClickableCursor"},
      {platform::CursorCell, "crosshairCursor"},
      {platform::CursorZoomIn, "_zoomInCursor"},
      {platform::CursorResizeNWSE, "arrowCursor"},
      {platform::Cursor(200), "arrowCursor"},
  };
  for (const Case& c : cases) {
    s->SetCursor(c.cursor);
    EXPECT_EQ(shown(), c.name) << int(c.cursor);
  }
  s->SetCursor(platform::CursorNone);
  Id hidden = ak::CurrentCursor();
  // Hiding the pointer works by setting a cursor object with an image of its own.
  EXPECT_NE(standin::darwin::ObjectAt(hidden).Get<Word>("image"), 0u);
  s->SetCursor(platform::CursorNone);
  EXPECT_EQ(ak::CurrentCursor(), hidden);  // made once
  deliver(event(ak::kMouseExited, 5, 5));
  EXPECT_EQ(last().Kind, platform::EventPointerLeave);
  // The pointer is outside again, so the new cursor is only stored and the current one stays.
  s->SetCursor(platform::CursorPointer);
  EXPECT_EQ(ak::CurrentCursor(), hidden);
}

}  // namespace
}  // namespace orvo::darwin::backend
