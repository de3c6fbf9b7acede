// Flyouts and popovers on the stand-in: placement beside the anchor, the
// presses and focus changes that dismiss them, a modal window over a flyout,
// and popovers shown, hidden, held and closed by AppKit.

#include "standin/appkit/popover.h"

#include <gtest/gtest.h>

#include "orvo/internal/darwin/backend/menus/tray.h"
#include "orvo/internal/darwin/backend/surface/surface_test_support.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/platform/tray.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/input.h"
#include "standin/appkit/status_bar.h"
#include "standin/darwin/message.h"
#include "standin/darwin/object.h"

namespace orvo::darwin::backend {
namespace {

using standin::appkit::EventObject;
using testing::newWindow;
using testing::RecordingWindowHandler;
using testing::SurfaceFixture;
using testing::theBackend;

// Ignores all tray events; the tests look at the tray's button and bounds instead.
class NoTrayEvents final : public platform::TrayHandler {
 public:
  void AppearanceChanged() override {}
  void Clicked() override {}
  void RightClicked() override {}
};

// The parent is the fixture's drawn window at (100, 100), 400 by 300, whose
// content starts below a 28-point title bar; the primary screen is 1440 by
// 900 with a work area from y 25 down.
class FlyoutTest : public ::testing::Test, public SurfaceFixture {
 protected:
  void TearDown() override {
    // The windows close before the tray that some of them point at is destroyed. Closing one that
    // a test has already closed is harmless.
    for (auto& [f, h] : made_) f->Close();
    if (tray_) tray_->Destroy();
    standin::appkit::SetPressedMouseButtons(0);
    pass();
  }

  // Creates the flyout without showing it. Without a parent, the anchor is read as screen
  // coordinates.
  std::shared_ptr<window> flyout(platform::Flyout f, int width, int height,
                                 RecordingWindowHandler& h, bool withParent = true) {
    platform::WindowOptions o;
    o.Title = "Flyout";
    o.Width = width;
    o.Height = height;
    o.Surface = true;
    o.Opacity = 1;
    o.Flyout = f;
    if (withParent) o.Parent = w;
    auto made = newWindow(o, h);
    made_.push_back({made, &h});
    return made;
  }

  std::shared_ptr<window> modalOver(const std::shared_ptr<window>& f, RecordingWindowHandler& h) {
    platform::WindowOptions o;
    o.Title = "Modal";
    o.Width = 200;
    o.Height = 100;
    o.Surface = true;
    o.Opacity = 1;
    o.Modal = true;
    o.Parent = f;
    o.Movable = o.Closable = true;
    auto made = newWindow(o, h);
    made_.push_back({made, &h});
    return made;
  }

  // Made on first use and then reused, so repeated calls within a test give the same tray.
  std::shared_ptr<platform::Tray> tray() {
    if (!tray_) tray_ = *theBackend().NewTray(trayEvents_);
    return tray_;
  }

  static void pressElsewhere() {
    // The event names no window (0) and is delivered as a press in another application, which only
    // the global monitor or a transient popover reacts to.
    EventObject& e = standin::appkit::NewInputEvent(standin::appkit::kLeftMouseDown, 0);
    standin::appkit::DeliverElsewhere(e.AsId());
    standin::darwin::Release(e.AsId());
  }

  // Handlers outlive the windows that report to them, which close at teardown.
  RecordingWindowHandler& recorder() {
    // Each handler is allocated on its own, so the reference stays valid when the vector grows.
    return *handlers_.emplace_back(std::make_unique<RecordingWindowHandler>());
  }

  std::vector<std::unique_ptr<RecordingWindowHandler>> handlers_;
  std::vector<std::pair<std::shared_ptr<window>, RecordingWindowHandler*>> made_;
  NoTrayEvents trayEvents_;
  std::shared_ptr<platform::Tray> tray_;
};

// Leaves Side at its default, so the cases below start from that side and see it flip.
platform::Flyout below(platform::Rect anchor, int gap = 0, bool focusable = true) {
  platform::Flyout f;
  f.Anchor = anchor;
  f.Gap = gap;
  f.Focusable = focusable;
  return f;
}

TEST_F(FlyoutTest, PanelFlyoutsGoBesideTheAnchorFlipOrArePushedInside) {
  struct Case {
    const char* name;
    platform::Rect anchor;
    platform::Size size;
    bool withParent;
    platform::Rect want;
  };
  // With a gap of 4: below gives y = 100 + 20 + 4 = 124. At 800 the bottom would be 974, past 900,
  // so it flips to 800 - 4 - 150 = 646. A height of 600 fits on neither side and ends at 900 - 600
  // = 300. A height of 1000 is cut to the 875 available from y 25. In the parent, y = 128 + 10 +
  // 20 + 4 = 162.
  const Case cases[] = {
      {"below", {100, 100, 50, 20}, {200, 100}, false, {100, 124, 200, 100}},
      {"flips above near the bottom", {100, 800, 50, 20}, {200, 150}, false, {100, 646, 200, 150}},
      {"fits neither: pushed up", {100, 400, 50, 20}, {200, 600}, false, {100, 300, 200, 600}},
      {"taller than the work area: cut",
       {100, 400, 50, 20},
       {200, 1000},
       false,
       {100, 25, 200, 875}},
      // The anchor lies in the parent's content, which starts at (100, 128).
      {"in the parent", {10, 10, 50, 20}, {200, 100}, true, {110, 162, 200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWindowHandler& h = recorder();
    auto f = flyout(below(c.anchor, 4), c.size.Width, c.size.Height, h, c.withParent);
    // The flyout has not been shown yet: creation alone places it.
    EXPECT_EQ(f->Bounds(), c.want);
    EXPECT_EQ(sendInt(f->win, "collectionBehavior"), 328);
    f->Close();
  }
}

TEST_F(FlyoutTest, TrayFlyoutsFloatAtMenuLevelAndCentreWhenTheItemIsOffScreen) {
  platform::Flyout f = below({}, 0);
  f.Tray = tray();
  RecordingWindowHandler& h = recorder();
  auto fly = flyout(f, 300, 200, h, /*withParent=*/false);
  EXPECT_EQ(sendInt(fly->win, "level"), 101);
  // Below the item at the right end of the menu bar, pushed left and down
  // into the work area.
  EXPECT_EQ(fly->Bounds(), (platform::Rect{1440 - 300, 25, 300, 200}));

  // An empty rectangle gives the item zero size, which placePanelFlyout takes as off screen.
  standin::appkit::MoveStatusItemWindow(standin::appkit::StatusItems().back(), {});
  fly->PlaceFlyout(f, {300, 200});
  // x = (1440 - 300) / 2 = 570; y is the top of the work area plus half of the 875 - 200 = 675
  // points left over, rounded down.
  EXPECT_EQ(fly->Bounds(), (platform::Rect{570, 25 + 675 / 2, 300, 200}));
  // A window that is not a flyout is left where it is.
  platform::Rect parentAt = w->Bounds();
  w->PlaceFlyout(f, {10, 10});
  EXPECT_EQ(w->Bounds(), parentAt);
}

TEST_F(FlyoutTest, ATrayFlyoutWithNoDisplayKnownKeepsItsSize) {
  platform::Flyout f = below({}, 0);
  f.Tray = tray();
  RecordingWindowHandler& h = recorder();
  auto fly = flyout(f, 300, 200, h, /*withParent=*/false);
  standin::appkit::MoveStatusItemWindow(standin::appkit::StatusItems().back(), {});
  const std::vector<standin::appkit::ScreenInfo> screens = standin::appkit::Screens();
  standin::appkit::SetScreens({});
  fly->PlaceFlyout(f, {300, 200});
  // Read while the screen list is still empty; the screens are put back before any check, so a
  // failure does not leave later tests without a display.
  const platform::Rect placed = fly->Bounds();
  standin::appkit::SetScreens(screens);
  EXPECT_EQ(placed.Width, 300);
  EXPECT_EQ(placed.Height, 200);
}

TEST_F(FlyoutTest, APressOnTheOpenerClosesTheFlyoutAndNoneOfItReachesTheWindow) {
  // Both answers of the handler are tried, since the press must be swallowed even when the flyout
  // refuses to close.
  for (bool agrees : {true, false}) {
    SCOPED_TRACE(agrees);
    w->Show();
    RecordingWindowHandler& h = recorder();
    h.allowClose = agrees;
    auto f = flyout(below({10, 10, 40, 20}), 100, 80, h);
    f->Show();
    EXPECT_EQ(send(f->win, "parentWindow"), w->win);
    // Discards the events that showing the two windows caused.
    takeKinds();
    // (20, 15) lies in the anchor {10, 10, 40, 20}. The drag and the release belong to the same
    // press and must vanish with it.
    deliver(event(standin::appkit::kLeftMouseDown, 20, 15));
    deliver(event(standin::appkit::kLeftMouseDragged, 25, 18));
    deliver(event(standin::appkit::kLeftMouseUp, 25, 18));
    // Of the press, nothing; the window, key again once the flyout is
    // gone, has its focus back.
    EXPECT_EQ(takeKinds(), agrees ? std::vector<int>{platform::EventFocus} : std::vector<int>{});
    EXPECT_EQ(h.count("ShouldClose"), 1);
    EXPECT_EQ(f->closed, agrees);
    // A press beside the anchor reaches the window.
    deliver(event(standin::appkit::kLeftMouseDown, 200, 200));
    deliver(event(standin::appkit::kLeftMouseUp, 200, 200));
    EXPECT_FALSE(takeKinds().empty());
    f->Close();
  }
}

TEST_F(FlyoutTest, APressInAnotherApplicationClosesFocusablePanelFlyoutsThatAgree) {
  RecordingWindowHandler& agreeing = recorder();
  RecordingWindowHandler& refusing = recorder();
  RecordingWindowHandler& unfocusable = recorder();
  RecordingWindowHandler& onTray = recorder();
  refusing.allowClose = false;
  // Four flyouts, each with one difference: a agrees, r refuses, u takes no focus, and t belongs
  // to the tray item being pressed.
  auto a = flyout(below({0, 0, 10, 10}), 50, 50, agreeing);
  auto r = flyout(below({20, 0, 10, 10}), 50, 50, refusing);
  auto u = flyout(below({40, 0, 10, 10}, 0, /*focusable=*/false), 50, 50, unfocusable);
  platform::Flyout onItem = below({});
  onItem.Tray = tray();
  auto t = flyout(onItem, 50, 50, onTray, /*withParent=*/false);
  for (auto& f : {a, r, u, t}) f->Show();

  // The tray's own item is being pressed: its flyout stays.
  platform::Rect item = onItem.Tray->Bounds();
  standin::appkit::SetPressedMouseButtons(1);
  // The mouse location has its origin at the bottom left of the 900-point screen, hence the flip
  // of the item's y.
  standin::appkit::SetMouseLocation({item.X + 5.0, 900.0 - item.Y - 5.0});
  pressElsewhere();
  EXPECT_TRUE(a->closed);
  EXPECT_FALSE(r->closed);
  EXPECT_EQ(refusing.count("ShouldClose"), 1);
  EXPECT_FALSE(u->closed);
  EXPECT_FALSE(t->closed);
  // The tray flyout was left out before its handler was asked, unlike the one that refused.
  EXPECT_EQ(onTray.count("ShouldClose"), 0);

  // With no button held over the item, the same press elsewhere now closes the tray flyout too.
  standin::appkit::SetPressedMouseButtons(0);
  pressElsewhere();
  EXPECT_TRUE(t->closed);
}

TEST_F(FlyoutTest, ATrayIsPressedByTheCurrentPressOnItsButtonOrAButtonHeldOverIt) {
  struct Case {
    const char* name;
    double eventX;    // a left mouse-down in the status window at this x; < 0: none
    bool heldOnItem;  // a mouse button is down with the pointer over the item
    bool pressed;
  };
  // The two ways a press is recognised are tried apart: by the current event, where x = 5 is on
  // the button and x = 40 beside it, and by a held mouse button.
  const Case cases[] = {
      {"press on the button", 5, false, true},
      {"press in the window beside the button", 40, false, false},
      {"button held over the item", -1, true, true},
      {"nothing", -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Rect bounds = tray()->Bounds();
    Id statusItem = standin::appkit::StatusItems().back();
    Id button = send(statusItem, "button");
    Id event = 0;
    if (c.eventX >= 0) {
      // The status window is not an NSWindow: the event names it as the
      // status item's click does.
      EventObject& e = standin::appkit::NewInputEvent(standin::appkit::kLeftMouseDown, 0);
      e.window = standin::darwin::Retained(send(button, "window"));
      e.location = {c.eventX, 5};
      event = e.AsId();
    }
    Id saved = standin::appkit::ExchangeCurrentEvent(event);
    standin::appkit::SetPressedMouseButtons(c.heldOnItem ? 1 : 0);
    // The pointer is over the item in every case, so the button state alone separates the last two
    // rows.
    standin::appkit::SetMouseLocation({bounds.X + 5.0, 900.0 - bounds.Y - 5.0});
    EXPECT_EQ(trayPressed(tray().get()), c.pressed);
    standin::appkit::ExchangeCurrentEvent(saved);
    if (event != 0) standin::darwin::Release(event);
  }
  standin::appkit::SetPressedMouseButtons(0);
}

TEST_F(FlyoutTest, FocusLostToItsOwnFamilyKeepsTheFlyoutAndElsewhereClosesIt) {
  w->Show();
  RecordingWindowHandler& h = recorder();
  RecordingWindowHandler& modalEvents = recorder();
  RecordingWindowHandler& other = recorder();
  auto f = flyout(below({0, 0, 10, 10}), 100, 100, h);
  f->Show();
  ASSERT_TRUE(f->IsFocused());
  auto m = modalOver(f, modalEvents);
  m->Show();
  pass();
  // The modal window's parent is the flyout, so the focus stayed in the family.
  EXPECT_FALSE(f->closed);
  // Hiding the modal window goes through leaveFlyout, which gives the focus back to the focusable
  // flyout.
  m->Hide();
  EXPECT_TRUE(f->IsFocused());  // back from the modal window it left

  platform::WindowOptions o;
  o.Title = "Unrelated";
  o.Width = o.Height = 100;
  o.Surface = true;
  o.Opacity = 1;
  auto unrelated = newWindow(o, other);
  // This window was made without the helpers, so it is added by hand to be closed at teardown.
  made_.push_back({unrelated, &other});
  // It has no parent link to the flyout, so focus going there counts as lost.
  unrelated->Show();
  pass();
  EXPECT_TRUE(f->closed);
  EXPECT_EQ(h.count("Closed"), 1);
}

TEST_F(FlyoutTest, AModalWindowOverAFlyoutTakesItsLevelAndItsInput) {
  platform::Flyout onItem = below({});
  onItem.Tray = tray();
  RecordingWindowHandler& h = recorder();
  RecordingWindowHandler& modalEvents = recorder();
  auto f = flyout(onItem, 100, 100, h, /*withParent=*/false);
  f->Show();
  auto m = modalOver(f, modalEvents);
  // Shown without activation, so the flyout keeps the focus until the press below moves it.
  m->ShowInactive();
  // The modal window takes at least the tray flyout's level of 101; otherwise it would open
  // beneath it.
  EXPECT_GE(sendInt(m->win, "level"), 101);
  EXPECT_EQ(send(m->win, "parentWindow"), f->win);
  h.surfaceEvents.clear();
  // The key comes first and is merely dropped. The press is dropped as well, but also makes the
  // modal window key.
  for (standin::darwin::Word type : {standin::appkit::kKeyDown, standin::appkit::kLeftMouseDown}) {
    EventObject& e = standin::appkit::NewInputEvent(type, f->win);
    standin::appkit::DeliverInput(e.AsId());
    standin::darwin::Release(e.AsId());
  }
  // Neither the key nor the press reached the flyout; the modal window the
  // press brought forward took its focus.
  ASSERT_EQ(h.surfaceEvents.size(), 1u);
  EXPECT_EQ(h.surfaceEvents[0].Kind, platform::EventBlur);
  EXPECT_TRUE(m->IsFocused());
}

TEST_F(FlyoutTest, HidingAKeyFlyoutMakesItsParentKey) {
  w->Show();
  RecordingWindowHandler& h = recorder();
  auto f = flyout(below({0, 0, 10, 10}), 100, 100, h);
  f->Show();
  ASSERT_TRUE(f->IsFocused());
  f->Hide();
  EXPECT_FALSE(f->IsVisible());
  // Hiding detaches the panel from its parent, so a later show can attach it again.
  EXPECT_EQ(send(f->win, "parentWindow"), 0u);
  EXPECT_TRUE(w->IsFocused());
  EXPECT_FALSE(f->closed);
}

// ---- Popovers ----

platform::Flyout popoverAt(platform::Rect anchor, bool focusable = true) {
  platform::Flyout f = below(anchor, 0, focusable);
  f.Popover = true;
  return f;
}

// Reads the rectangle that AppKit was given, in the coordinates of the anchor's view.
NSRect positioningRect(const window& f) {
  return sendTyped<NSRect()>(f.popover.get(), "positioningRect");
}

TEST_F(FlyoutTest, PopoversPointAtTheAnchorAndAZeroAnchorIsOneByOne) {
  w->Show();
  struct Case {
    platform::Rect anchor;
    NSRect want;  // in the parent's content view, bottom-left origin (272 high)
  };
  // y is flipped within 272 points: 272 - 20 - 30 = 222. The empty anchor counts as 1 by 1, so 272
  // - 20 - 1 = 251.
  const Case cases[] = {
      {{10, 20, 40, 30}, {{10, 222}, {40, 30}}},
      {{10, 20, 0, 0}, {{10, 251}, {1, 1}}},
  };
  for (const Case& c : cases) {
    RecordingWindowHandler& h = recorder();
    auto f = flyout(popoverAt(c.anchor), 120, 80, h);
    // A popover has no window until it is shown; win is filled in by adoptPopoverWindow.
    EXPECT_EQ(f->win, 0u);
    f->Show();
    ASSERT_TRUE(sendBool(f->popover.get(), "isShown"));
    EXPECT_EQ(positioningRect(*f), c.want);
    EXPECT_NE(f->win, 0u);
    // Events name the popover's window, so the backend must be able to find the flyout by it.
    EXPECT_EQ(theBackend().windowByNSWindow(f->win), f);
    f->Close();
    EXPECT_EQ(h.count("Closed"), 1);
    EXPECT_TRUE(standin::appkit::ShownPopovers().empty());
  }
}

TEST_F(FlyoutTest, ATransientPopoverClosedByAppKitReportsClosedOnceAndUnhighlights) {
  RecordingWindowHandler& h = recorder();
  platform::Flyout f = popoverAt({});
  f.Tray = tray();
  auto p = flyout(f, 120, 80, h, /*withParent=*/false);
  p->Show();
  Id button = standin::appkit::StatusItems().back();
  button = send(button, "button");
  EXPECT_TRUE(sendBool(button, "isHighlighted"));
  // The popover is transient, so AppKit closes it here: it asks through popoverShouldClose and
  // then reports popoverDidClose, which cleans up and sends Closed.
  pressElsewhere();
  EXPECT_TRUE(p->closed);
  EXPECT_EQ(h.count("ShouldClose"), 1);
  EXPECT_EQ(h.count("Closed"), 1);
  EXPECT_FALSE(sendBool(button, "isHighlighted"));
  // Closing again must not send a second Closed.
  p->Close();
  EXPECT_EQ(h.count("Closed"), 1);
}

TEST_F(FlyoutTest, HideAndShowKeepThePopoversRecord) {
  w->Show();
  RecordingWindowHandler& h = recorder();
  auto p = flyout(popoverAt({10, 10, 20, 20}), 120, 80, h);
  p->Show();
  // Kept to show that the second Show reuses this popover and does not build a new one.
  Id popover = p->popover.get();
  p->Hide();
  EXPECT_FALSE(sendBool(popover, "isShown"));
  EXPECT_FALSE(p->IsVisible());
  EXPECT_FALSE(p->closed);
  // The record survives the hide but the window does not; the next Show has to register a window
  // again.
  EXPECT_EQ(p->win, 0u);
  EXPECT_EQ(h.count("Closed"), 0);
  p->Show();
  EXPECT_TRUE(sendBool(popover, "isShown"));
  EXPECT_EQ(p->popover.get(), popover);
  EXPECT_EQ(theBackend().windowByNSWindow(p->win), p);
}

TEST_F(FlyoutTest, AHeldPopoverSurvivesItsModalWindowAndClosesAtTheNextPressOutside) {
  w->Show();
  RecordingWindowHandler& h = recorder();
  RecordingWindowHandler& modalEvents = recorder();
  auto p = flyout(popoverAt({10, 10, 20, 20}), 120, 80, h);
  p->Show();
  auto m = modalOver(p, modalEvents);
  m->Show();
  EXPECT_TRUE(p->popoverHeld);
  // 0 is the application-defined behaviour: AppKit will not close the popover while the modal
  // window is in use.
  EXPECT_EQ(sendInt(p->popover.get(), "behavior"), 0);
  pressElsewhere();  // the modal window is still up
  EXPECT_FALSE(p->closed);
  // Closing the modal window does not end the hold, so the popover now depends on the press
  // monitors.
  m->Close();
  // A press inside the popover keeps it.
  EventObject& inside = standin::appkit::NewInputEvent(standin::appkit::kLeftMouseDown, p->win);
  // A press within the application goes through the local monitor, which passes the pressed window
  // as the one to spare.
  standin::appkit::DeliverInput(inside.AsId());
  standin::darwin::Release(inside.AsId());
  EXPECT_FALSE(p->closed);
  // Nothing is spared for a press in another application, and no modal window is left, so the held
  // popover closes.
  pressElsewhere();
  EXPECT_TRUE(p->closed);
  EXPECT_EQ(h.count("Closed"), 1);
}

TEST_F(FlyoutTest, PlacingAShownTrayPopoverChangesOnlyItsSize) {
  RecordingWindowHandler& h = recorder();
  platform::Flyout f = popoverAt({});
  f.Tray = tray();
  auto p = flyout(f, 120, 80, h, /*withParent=*/false);
  p->Show();
  NSRect pointedAt = positioningRect(*p);
  // The tray decides where the popover points, so this new anchor must have no effect.
  f.Anchor = {300, 300, 50, 50};
  p->PlaceFlyout(f, {150, 90});
  EXPECT_EQ(positioningRect(*p), pointedAt);
  NSSize size = sendTyped<NSSize()>(p->popover.get(), "contentSize");
  EXPECT_EQ(size.Width, 150);
  EXPECT_EQ(size.Height, 90);
}

}  // namespace
}  // namespace orvo::darwin::backend
