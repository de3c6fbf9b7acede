// Dragging a window from a drawn drag region: AppKit's own drag from the
// remembered press, or the backend's moves once the pointer has travelled.

#include "orvo/internal/darwin/backend/windows/window_drag.h"

#include <gtest/gtest.h>

#include "orvo/internal/darwin/backend/surface/surface_test_support.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "standin/appkit/input.h"

namespace orvo::darwin::backend {
namespace {

using testing::SurfaceFixture;
namespace ak = standin::appkit;

class WindowDragTest : public ::testing::Test, public SurfaceFixture {
 protected:
  WindowDragTest() { w->Show(); }
  NSPoint origin() { return sendTyped<NSRect()>(w->win, "frame").Origin; }
  // The pointer at a point of the surface; the window's own moves shift
  // later events with it, as the pointer stays where it is on the screen.
  void press(double x, double y) { deliver(event(ak::kLeftMouseDown, x, y)); }
  void dragTo(double x, double y) {
    NSPoint o = origin();
    ak::EventObject& e = event(ak::kLeftMouseDragged, x - (o.X - start_.X), y + (o.Y - start_.Y));
    deliver(e);
  }
  void release() { deliver(event(ak::kLeftMouseUp, 0, 0)); }
  NSPoint start_;
};

TEST_F(WindowDragTest, StartBeforeAnyMoveHandsThePressToAppKit) {
  start_ = origin();
  press(50, 10);
  w->StartDrag();
  EXPECT_EQ(ak::WindowDragEvent(w->win), w->lastMouseDown.get());
  EXPECT_EQ(dragPhase(), 2);
  EXPECT_EQ(origin(), start_);
  // AppKit takes it: the window moves under it and the backend only watches.
  sendTyped<void(NSPoint)>(w->win, "setFrameOrigin:", NSPoint{start_.X + 1, start_.Y});
  dragTo(51, 10);
  EXPECT_EQ(dragPhase(), 4);
  release();
  EXPECT_EQ(dragPhase(), 0);
}

TEST_F(WindowDragTest, AfterTheFirstMovesTheWindowJumpsAndFollows) {
  start_ = origin();
  press(50, 10);
  dragTo(53, 14);  // 5 points away
  w->StartDrag();
  EXPECT_EQ(dragPhase(), 3);
  EXPECT_EQ(origin(), (NSPoint{start_.X + 3, start_.Y - 4}));
  dragTo(60, 20);
  EXPECT_EQ(origin(), (NSPoint{start_.X + 10, start_.Y - 10}));
  release();
  w->StartDrag();  // no new press: nothing
  EXPECT_EQ(dragPhase(), 0);
}

TEST_F(WindowDragTest, WhenAppKitDoesNotMoveTheWindowTheBackendDoesAfterThreePoints) {
  start_ = origin();
  press(50, 10);
  w->StartDrag();
  dragTo(52, 10);
  EXPECT_EQ(origin(), start_);
  dragTo(53, 10);
  EXPECT_EQ(dragPhase(), 3);
  EXPECT_EQ(origin(), (NSPoint{start_.X + 3, start_.Y}));
}

TEST_F(WindowDragTest, TheTopEdgeStopsBelowTheMenuBar) {
  start_ = origin();
  NSRect frame = sendTyped<NSRect()>(w->win, "frame");
  press(50, 10);
  dragTo(50, 9);
  w->StartDrag();
  dragTo(80, -120);  // the pointer in the menu bar, 8 points below the screen's top
  NSPoint o = origin();
  EXPECT_EQ(o.Y + frame.Size.Height, 875);  // the visible frame's top
  EXPECT_EQ(o.X, start_.X + 30);            // sideways is free
  dragTo(80, 400);                          // and downwards too
  EXPECT_EQ(origin().Y, start_.Y - 390);
  dragTo(80, -200);  // off the screen: nothing limits the move
  EXPECT_EQ(origin().Y, start_.Y + 210);
}

TEST_F(WindowDragTest, NothingStartsWithoutAPressOrOnAFixedWindow) {
  w->StartDrag();
  EXPECT_EQ(dragPhase(), 0);
  press(50, 10);
  w->SetMovable(false);
  w->StartDrag();
  EXPECT_EQ(dragPhase(), 1);
  w->SetMovable(true);
  Word mask = send(w->win, "styleMask");
  send(w->win, "setStyleMask:", mask | 0x4000);  // in full screen
  w->StartDrag();
  EXPECT_EQ(dragPhase(), 1);
  send(w->win, "setStyleMask:", mask);
}

}  // namespace
}  // namespace orvo::darwin::backend
