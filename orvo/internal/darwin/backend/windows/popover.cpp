// Flyouts and popovers: floating panels placed beside an anchor in their
// parent or the status item, AppKit popovers pointing at it, a modal window
// over a flyout, and the dismissal of flyouts by focus loss, by presses
// outside the application and by presses on their own anchor.

#include <algorithm>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/coords.h"
#include "orvo/internal/darwin/backend/menus/tray.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/system/screen.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_block.h"
#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/platform/flyout.h"
#include "orvo/internal/platform/tray.h"

namespace orvo::darwin::backend {
namespace {

constexpr Word kNonActivatingPanel = 128;
// The sum of three collection flags: 8 (transient) + 64 (ignores cycle) + 256 (full-screen
// auxiliary) = 328.
constexpr Word kFlyoutBehaviour = 328;  // transient, not cycled, full-screen auxiliary
constexpr std::int64_t kPopUpMenuLevel = 101;
constexpr std::int64_t kPopoverTransient = 1;
// With this behaviour AppKit does not close the popover by itself; the monitors below have to.
constexpr std::int64_t kPopoverApplicationDefined = 0;
constexpr std::int64_t kAbove = 1;

// The AppKit edge of each side: below, above, right, left.
constexpr Word kPopoverEdge[4] = {1, 3, 2, 0};

// Mouse down and up, moved, dragged, keys, scroll wheel, other buttons.
constexpr Word kModalInputMask = 0xe400cfe;
// Bits 1, 3 and 25, the same event types that isMouseDown accepts. The two must change together.
constexpr Word kMouseDownMask = 0x200000a;
// Bits 1 to 4, 6, 7 and 25 to 27: down, up and dragged for the left, right and other buttons,
// matching the three predicates below.
constexpr Word kAnchorPressMask = 0xe0000de;

// For each button the up type is the down type plus one (1 and 2, 3 and 4, 25 and 26);
// watchAnchorPresses relies on this.
bool isMouseDown(Word type) { return type == 1 || type == 3 || type == 25; }
bool isMouseUp(Word type) { return type == 2 || type == 4 || type == 26; }
bool isMouseDrag(Word type) { return type == 6 || type == 7 || type == 27; }

bool trayOfFlyoutPressed(const window& w) {
  return w.flyout.Tray != nullptr && trayPressed(w.flyout.Tray.get());
}

// A popover has no window before it is shown and after it closes, so win may be 0 here.
bool visible(Id win) { return win != 0 && sendBool(win, "isVisible"); }

// The rectangle is in the view's own coordinates, as NSPopover expects, not in those of the
// screen.
struct popoverAnchor {
  Id view = 0;
  Word edge = 0;
  NSRect rect;
};

// Where the popover points; none when there is nothing to point at.
std::optional<popoverAnchor> anchorOf(const window& w) {
  popoverAnchor a;
  // A side outside the table falls back to entry 0, below the anchor.
  a.edge = kPopoverEdge[w.flyout.Side < 4 ? w.flyout.Side : 0];
  if (w.flyout.Tray != nullptr) {
    a.view = trayButton(w.flyout.Tray.get());
    if (a.view == 0) return std::nullopt;
    a.rect = sendTyped<NSRect()>(a.view, "bounds");
    return a;
  }
  if (!w.hasLiveParent() || !w.parent->view) return std::nullopt;
  a.view = w.parent->view.get();
  const platform::Rect& r = w.flyout.Anchor;
  // A popover needs an area to point at, so an empty anchor grows to one by one. In a view 272
  // high, the anchor {10, 20, 0, 0} becomes y = 272 - 20 - 1 = 251 with size 1 by 1.
  double width = std::max(r.Width, 1), height = std::max(r.Height, 1);
  double viewHeight = sendTyped<NSRect()>(a.view, "bounds").Size.Height;
  a.rect = {{double(r.X), viewHeight - r.Y - height}, {width, height}};
  return a;
}

// Whether the chain of parent links from w reaches f.
bool descendsFrom(const window* w, const window* f) {
  // The test starts at the parent of w, so a window does not descend from itself. Indirect
  // children count, such as a dialog opened from a flyout's modal window.
  for (const window* at = w; at != nullptr; at = at->parent.get()) {
    if (at->parent.get() == f) return true;
  }
  return false;
}

// Returns owning copies, so callers can run handlers and close windows while walking the list
// without iterating over byDelegate itself.
std::vector<std::shared_ptr<window>> liveWindows(Backend& b) {
  std::vector<std::shared_ptr<window>> all;
  for (const auto& [id, w] : b.byDelegate) {
    if (!w->closed) all.push_back(w);
  }
  return all;
}

// Asks each window's handler and closes those that agree; each may already
// have closed while an earlier one did.
void closeAgreeing(const std::vector<std::shared_ptr<window>>& ws) {
  for (const auto& w : ws) {
    if (!w->closed && w->h.ShouldClose()) w->Close();
  }
}

// ---- Popover delegate methods of OrVoWindowDelegate ----

std::shared_ptr<window> delegatesWindow(Id self) {
  Backend* b = current();
  return b == nullptr ? nullptr : b->windowByDelegate(self);
}

// AppKit asks this before it closes the popover. A window that is unknown or already closed has no
// say, so the close goes ahead.
bool popoverShouldClose(Id self, Sel, Id) {
  std::shared_ptr<window> w = delegatesWindow(self);
  if (w == nullptr || w->closed) return true;
  return w->h.ShouldClose();
}

void popoverDidClose(Id self, Sel, Id) {
  std::shared_ptr<window> w = delegatesWindow(self);
  // A window that is closed has done its cleanup already; going on would report Closed a second
  // time.
  if (w == nullptr || w->closed) return;
  w->popoverClosed();
}

}  // namespace

std::vector<objcMethod> popoverDelegateMethods() {
  return {method("popoverShouldClose:", &popoverShouldClose),
          method("popoverDidClose:", &popoverDidClose)};
}

// ---- Flyouts ----

void window::createFlyout() {
  // opts.Flyout must be set, as it is read unchecked. The flyout and its size are stored first
  // because the placement and popover code work from these fields, not from opts.
  flyout = *opts.Flyout;
  flyoutSize = {opts.Width, opts.Height};
  double width = opts.Width, height = opts.Height;
  if (flyout.Popover) {
    createPopover(width, height);
    return;
  }
  Owned made = alloc("OrVoFlyout");
  win = sendTyped<Id(NSRect, Word, Word, bool)>(
      made.take(), "initWithContentRect:styleMask:backing:defer:", NSRect{{0, 0}, {width, height}},
      kNonActivatingPanel, Word{2}, false);
  // win is a plain Id, so AppKit must not release the window on close while it is still used here.
  send(win, "setReleasedWhenClosed:", boolArg(false));
  delegate = alloc("OrVoWindowDelegate");
  send(win, "setDelegate:", delegate.get());
  send(win, "setTitle:", nsString(opts.Title));
  // A panel may hide when the application loses activation; that is switched off so that dismissal
  // stays with the code here, which asks the handler first.
  send(win, "setHidesOnDeactivate:", boolArg(false));
  send(win, "setCollectionBehavior:", kFlyoutBehaviour);
  if (flyout.Tray != nullptr) send(win, "setLevel:", kPopUpMenuLevel);
  fillWindow(width, height);
  roundContent(flyout.Radius);
  auto self = shared_from_this();
  // These maps lead from AppKit objects back to the window. The monitors and delegate callbacks
  // find it only through them, and byDelegate is also the list that liveWindows and modalChild
  // walk.
  b.byDelegate[delegate.get()] = self;
  if (web) b.byWebView[web.get()] = self;
  b.byNSWindow[win] = self;
  PlaceFlyout(flyout, flyoutSize);
}

// The new values are stored even when the popover is not shown, so the next showPopover uses the
// latest size and anchor. Other windows, and closed ones, are left alone.
void window::PlaceFlyout(const platform::Flyout& f, platform::Size size) {
  if (!isFlyout() || closed) return;
  flyout = f;
  flyoutSize = size;
  if (popover) {
    placePopover();
  } else {
    placePanelFlyout();
  }
}

// Computes in coordinates whose y grows downwards; rectToMac converts just before the frame is
// set.
void window::placePanelFlyout() {
  std::vector<platform::Display> displays = b.Screen()->Displays();
  platform::Rect frame;
  if (flyout.Tray != nullptr) {
    platform::Rect item = flyout.Tray->Bounds();
    if (item.Width == 0 || item.Height == 0) {
      // The status item is not on screen: the flyout goes to the middle of
      // the primary display rather than beside nothing.
      platform::Rect work;
      auto primary = std::find_if(displays.begin(), displays.end(),
                                  [](const platform::Display& d) { return d.Primary; });
      if (primary != displays.end()) {
        work = primary->WorkArea;
      } else if (!displays.empty()) {
        work = displays.front().WorkArea;
      }
      if (work.Width <= 0 || work.Height <= 0) {
        // No display known: fitted into an empty area the flyout would
        // shrink to nothing.
        frame = {work.X, work.Y, flyoutSize.Width, flyoutSize.Height};
      } else {
        // Cut to the work area first, then centred. In a work area {0, 25, 1440, 875}, a 300 by
        // 200 flyout lands at x = 1140 / 2 = 570 and y = 25 + 675 / 2 = 362.
        int width = std::min(work.Width, flyoutSize.Width);
        int height = std::min(work.Height, flyoutSize.Height);
        frame = {work.X + (work.Width - width) / 2, work.Y + (work.Height - height) / 2, width,
                 height};
      }
      sendTyped<void(NSRect, bool)>(win, "setFrame:display:", rectToMac(frame), true);
      return;
    }
    frame = item;
  } else {
    frame = flyout.Anchor;
    // With a live parent the anchor is relative to its content: {10, 10} in content that starts at
    // (100, 128) is (110, 138) on screen. Without one it is taken as screen coordinates.
    if (hasLiveParent()) {
      platform::Rect content = parent->ContentBounds();
      frame.X += content.X;
      frame.Y += content.Y;
    }
  }
  // The work area is chosen from the anchor, so the flyout stays on the display of what it belongs
  // to.
  platform::Rect work = platform::WorkAreaFor(frame, displays);
  frame = flyout.Place(frame, flyoutSize, work).Frame;
  sendTyped<void(NSRect, bool)>(win, "setFrame:display:", rectToMac(frame), true);
}

void window::showFlyout(bool activate) {
  if (activate) {
    // The monitors are needed only once a flyout has been shown with activation; one shown
    // inactive does not install them.
    b.watchOutsideClicks();
    send(win, "makeKeyAndOrderFront:", Id{0});
  } else {
    send(win, "orderFront:", Id{0});
  }
  // While shown, a panel flyout moves with its parent.
  if (hasLiveParent() && send(win, "parentWindow") == 0) {
    // The parentWindow check above keeps a repeated show from attaching the panel twice.
    send(parent->win, "addChildWindow:ordered:", win, kAbove);
  }
}

void window::hideFlyout() {
  // Read before the window goes off screen, since afterwards it is no longer key. The parent is
  // made key only if this flyout held the focus, so hiding does not steal it from another window.
  bool wasKey = sendBool(win, "isKeyWindow");
  if (hasLiveParent()) {
    send(parent->win, "removeChildWindow:", win);
    if (wasKey && visible(parent->win)) send(parent->win, "makeKeyWindow");
  }
  send(win, "orderOut:", Id{0});
}

// The parent must be set, and is the flyout. Both this and leaveFlyout read it unchecked.
void window::showOverFlyout(bool activate) {
  b.watchModalInput();
  applyLevel();
  // The modal window never goes below the flyout it belongs to.
  std::int64_t under = sendInt(parent->win, "level");
  // Comes after applyLevel so that the flyout's level wins: over a tray flyout at 101, a modal
  // window at a lower level is raised to 101.
  if (sendInt(win, "level") < under) send(win, "setLevel:", under);
  // Has to come before the modal window takes the focus, because AppKit may close a transient
  // popover on interaction outside it.
  parent->holdPopover();
  if (activate) {
    send(b.app.load(), "activateIgnoringOtherApps:", boolArg(true));
    send(win, "makeKeyAndOrderFront:", Id{0});
  } else {
    send(win, "orderFrontRegardless");
  }
  // The flyout is checked again, because it may have closed or gone off screen while the modal
  // window was being activated.
  if (!parent->closed && visible(parent->win) && send(win, "parentWindow") == 0) {
    send(parent->win, "addChildWindow:ordered:", win, kAbove);
  }
}

// Undoes showOverFlyout: detaches the modal window and, if it was key, passes the focus back. A
// focusable flyout gets it; one that takes no focus passes it on to its own visible parent.
void window::leaveFlyout() {
  bool wasKey = sendBool(win, "isKeyWindow");
  window& f = *parent;
  if (f.closed || f.win == 0) return;
  send(f.win, "removeChildWindow:", win);
  bool shown = f.popover ? sendBool(f.popover.get(), "isShown") : visible(f.win);
  if (!wasKey || !shown) return;
  if (f.flyout.Focusable) {
    send(f.win, "makeKeyWindow");
  } else if (f.hasLiveParent() && visible(f.parent->win)) {
    send(f.parent->win, "makeKeyWindow");
  }
}

void window::dismissFlyout() {
  // While a modal window is up over the flyout, losing focus is expected and must not close it.
  if (closed || !flyout.Focusable || !visible(win) || modalChild() != nullptr) return;
  Id key = send(b.app.load(), "keyWindow");
  if (key != 0 && key == win) return;
  if (std::shared_ptr<window> owner = b.windowByNSWindow(key)) {
    // Focus that moved to a window opened from this flyout, at any depth, still counts as inside
    // it.
    if (descendsFrom(owner.get(), this)) return;
  }
  if (h.ShouldClose()) Close();
}

// Looks at direct children only and needs them visible, so a modal window that is hidden no longer
// protects the flyout from dismissal.
std::shared_ptr<window> window::modalChild() const {
  for (const auto& [id, w] : b.byDelegate) {
    if (w->parent.get() == this && w->opts.Modal && !w->closed && visible(w->win)) return w;
  }
  return nullptr;
}

// ---- Popovers ----

void window::createPopover(double width, double height) {
  delegate = alloc("OrVoWindowDelegate");
  createContent(width, height);
  // 18 is 2 + 16, flexible width and height, so the content follows the popover's size.
  send(view.get(), "setAutoresizingMask:", Word{18});
  popoverController = alloc("NSViewController");
  send(popoverController.get(), "setView:", view.get());
  popover = alloc("NSPopover");
  send(popover.get(), "setContentViewController:", popoverController.get());
  sendTyped<void(NSSize)>(popover.get(), "setContentSize:", NSSize{width, height});
  // A focusable popover is closed by AppKit on outside interaction; any other stays until it is
  // closed from code.
  send(popover.get(),
       "setBehavior:", flyout.Focusable ? kPopoverTransient : kPopoverApplicationDefined);
  send(popover.get(), "setDelegate:", delegate.get());
  auto self = shared_from_this();
  b.byDelegate[delegate.get()] = self;
  if (web) b.byWebView[web.get()] = self;
  if (win != 0) b.byNSWindow[win] = self;
}

void window::showPopover() {
  std::optional<popoverAnchor> a = anchorOf(*this);
  // Does nothing without an anchor, for example when the parent is gone, or when the popover is
  // shown already.
  if (!a || sendBool(popover.get(), "isShown")) return;
  // Cleared so that a later close by AppKit is not mistaken for a hide by popoverClosed.
  popoverClosing = false;
  // Showing again ends a hold left by an earlier modal window. Only focusable popovers are ever
  // held, so transient is the behaviour to go back to.
  if (popoverHeld) {
    popoverHeld = false;
    send(popover.get(), "setBehavior:", kPopoverTransient);
  }
  if (flyout.Tray != nullptr) send(b.app.load(), "activateIgnoringOtherApps:", boolArg(true));
  sendTyped<void(NSSize)>(popover.get(), "setContentSize:",
                          NSSize{double(flyoutSize.Width), double(flyoutSize.Height)});
  sendTyped<void(NSRect, Id, Word)>(
      popover.get(), "showRelativeToRect:ofView:preferredEdge:", a->rect, a->view, a->edge);
  // The popover's window can be looked up only after it is shown, so this must follow the call
  // above.
  adoptPopoverWindow();
  highlightTray(true);
}

// The popover may come back in a different window. The old entry is erased before the new one is
// added, so events do not resolve through a stale window.
void window::adoptPopoverWindow() {
  Id now = send(view.get(), "window");
  if (now == 0 || now == win) return;
  if (win != 0) b.byNSWindow.erase(win);
  win = now;
  b.byNSWindow[win] = shared_from_this();
  if (surf != nullptr) send(win, "makeFirstResponder:", surf->view.get());
}

void window::placePopover() {
  // Nothing is lost while hidden: PlaceFlyout has stored the values and showPopover applies them.
  if (!sendBool(popover.get(), "isShown")) return;
  sendTyped<void(NSSize)>(popover.get(), "setContentSize:",
                          NSSize{double(flyoutSize.Width), double(flyoutSize.Height)});
  // A tray popover keeps pointing where it opened.
  if (flyout.Tray != nullptr) return;
  if (std::optional<popoverAnchor> a = anchorOf(*this)) {
    sendTyped<void(NSRect)>(popover.get(), "setPositioningRect:", a->rect);
  }
}

void window::hidePopover() {
  if (!sendBool(popover.get(), "isShown")) return;
  bool wasKey = win != 0 && sendBool(win, "isKeyWindow");
  // Must be set before the close: popoverDidClose then reaches popoverClosed, which sees the flag
  // and treats this as a hide, not as the end of the flyout.
  popoverClosing = true;
  send(popover.get(), "close");
  if (wasKey && hasLiveParent() && visible(parent->win)) send(parent->win, "makeKeyWindow");
}

void window::closePopover() {
  // Without animation, the close is not left running while cleanup drops the popover. hidePopover
  // makes popoverClosed return early, so Closed is reported just once, below.
  send(popover.get(), "setAnimates:", boolArg(false));
  hidePopover();
  cleanup();
  h.Closed();
}

void window::cleanupPopover() {
  if (win != 0) b.byNSWindow.erase(win);
  win = 0;
  // The delegate goes first, so the close below cannot call back into popoverClosed during
  // cleanup. That is also why the tray highlight is removed here by hand.
  send(popover.get(), "setDelegate:", Id{0});
  if (sendBool(popover.get(), "isShown")) {
    highlightTray(false);
    send(popover.get(), "setAnimates:", boolArg(false));
    send(popover.get(), "close");
  }
  send(popover.get(), "setContentViewController:", Id{0});
  popover.reset();
  popoverController.reset();
}

// Runs after every close that the delegate hears of. The window entry goes in both cases; the flag
// then tells a hide, which keeps the popover for the next show, from a close by AppKit, which ends
// the flyout.
void window::popoverClosed() {
  highlightTray(false);
  if (win != 0) b.byNSWindow.erase(win);
  win = 0;
  if (popoverClosing) {
    popoverClosing = false;
    return;
  }
  // AppKit closed a transient popover by itself: the flyout is gone for good.
  auto self = shared_from_this();
  // self, taken above, keeps this object alive while cleanup drops references to it, so that h can
  // still be called.
  cleanup();
  h.Closed();
}

void window::highlightTray(bool on) {
  if (flyout.Tray == nullptr) return;
  if (Id button = trayButton(flyout.Tray.get())) send(button, "highlight:", boolArg(on));
}

// Called when a modal window opens over the popover. AppKit no longer closes it from then on, so
// the press monitors take over, and the hold outlasts the modal window until the popover is shown
// again.
void window::holdPopover() {
  if (!popover || closed || !flyout.Focusable || popoverHeld) return;
  popoverHeld = true;
  send(popover.get(), "setBehavior:", kPopoverApplicationDefined);
  b.watchOutsideClicks();
}

// ---- The backend's monitors ----

void Backend::watchModalInput() {
  // One monitor serves the whole backend, so the block captures nothing and looks up the current
  // state at each event.
  if (modalInputMonitor) return;
  Id block = newBlock<Id(Id)>([](Id event) -> Id {
    Backend* b = current();
    std::shared_ptr<window> f = b == nullptr ? nullptr : b->windowByNSWindow(send(event, "window"));
    if (f == nullptr || f->closed || !f->isFlyout()) return event;
    std::shared_ptr<window> modal = f->modalChild();
    if (modal == nullptr) return event;
    // Only a press brings the modal window forward; keys, moves and scrolling over the flyout are
    // dropped silently.
    if (isMouseDown(static_cast<Word>(send(event, "type")))) {
      send(b->app.load(), "activateIgnoringOtherApps:", boolArg(true));
      send(modal->win, "makeKeyAndOrderFront:", Id{0});
    }
    // Returning 0 from a local monitor discards the event, so the flyout does not see it.
    return 0;
  });
  modalInputMonitor = Owned::retained(
      send(classNamed("NSEvent"), "addLocalMonitorForEventsMatchingMask:handler:", kModalInputMask,
           block));
  releaseBlock(block);
}

void Backend::watchOutsideClicks() {
  if (outsideClickMonitor) return;
  // A global monitor sees events bound for other applications and cannot change them, so the block
  // returns nothing. Presses inside this application are covered by watchAnchorPresses.
  Id block = newBlock<void(Id)>([](Id) {
    Backend* b = current();
    if (b == nullptr) return;
    std::vector<std::shared_ptr<window>> closing;
    for (const auto& w : liveWindows(*b)) {
      // Popovers are left out, since AppKit closes the transient ones and closeHeldPopovers the
      // held ones. A flyout whose own tray item is being pressed stays, leaving that press to the
      // item.
      if (w->isFlyout() && !w->popover && w->flyout.Focusable && visible(w->win) &&
          w->modalChild() == nullptr && !trayOfFlyoutPressed(*w)) {
        closing.push_back(w);
      }
    }
    // Closing waits until the scan is over, because a handler may close other windows on the list.
    closeAgreeing(closing);
    b->closeHeldPopovers(0);
  });
  outsideClickMonitor = Owned::retained(
      send(classNamed("NSEvent"), "addGlobalMonitorForEventsMatchingMask:handler:", kMouseDownMask,
           block));
  releaseBlock(block);
  watchAnchorPresses();
}

// Swallows a whole press, not just its start. After a swallowed down, swallowedUp holds the
// matching up type; drags are dropped while it is set, and that up is dropped and clears it. A
// left down (1) thus waits for type 2.
void Backend::watchAnchorPresses() {
  if (anchorPressMonitor) return;
  Id block = newBlock<Id(Id)>([](Id event) -> Id {
    Backend* b = current();
    if (b == nullptr) return event;
    Word type = static_cast<Word>(send(event, "type"));
    if (isMouseUp(type)) {
      if (type != b->swallowedUp) return event;
      b->swallowedUp = 0;
      return 0;
    }
    if (isMouseDrag(type)) return b->swallowedUp != 0 ? 0 : event;
    if (!isMouseDown(type)) return event;
    // A new press forgets an up that did not arrive, so later drags are not dropped by mistake.
    b->swallowedUp = 0;
    // Held popovers close first, whichever control was pressed, except the one in the pressed
    // window.
    b->closeHeldPopovers(send(event, "window"));
    std::shared_ptr<window> f = b->flyoutAnchoredAt(event);
    if (f == nullptr) return event;
    // The press would reach the control that opened the flyout and open it
    // again: it closes the flyout instead, and the rest of it goes nowhere.
    b->swallowedUp = type + 1;
    // The press is swallowed even if the handler refuses, so the opener does not act on it either
    // way.
    if (f->h.ShouldClose()) f->Close();
    return 0;
  });
  anchorPressMonitor = Owned::retained(
      send(classNamed("NSEvent"), "addLocalMonitorForEventsMatchingMask:handler:", kAnchorPressMask,
           block));
  releaseBlock(block);
}

// Finds the flyout whose opener was pressed by comparing the point with the anchors of the pressed
// window's direct flyouts.
std::shared_ptr<window> Backend::flyoutAnchoredAt(Id event) {
  std::shared_ptr<window> p = windowByNSWindow(send(event, "window"));
  if (p == nullptr || p->closed) return nullptr;
  NSRect frame = sendTyped<NSRect()>(p->win, "frame");
  NSRect content = sendTyped<NSRect(NSRect)>(p->win, "contentRectForFrameRect:", frame);
  NSPoint at = sendTyped<NSPoint()>(event, "locationInWindow");
  // Moves the point from window to content coordinates and flips y. In a 400 by 300 window with a
  // 28-point title bar, the content is 272 high, so an event at y = 257 gives 272 - 257 = 15.
  double x = at.X - (content.Origin.X - frame.Origin.X);
  double y = (content.Origin.Y - frame.Origin.Y) + content.Size.Height - at.Y;
  std::shared_ptr<window> found;
  std::int64_t foundNumber = 0;
  for (const auto& w : liveWindows(*this)) {
    if (w->parent != p || !w->isFlyout() || w->popover || !w->flyout.Focusable ||
        !visible(w->win)) {
      continue;
    }
    const platform::Rect& a = w->flyout.Anchor;
    // The right and bottom edges are excluded, so an anchor of zero width or height matches no
    // press.
    if (x < a.X || x >= a.X + a.Width || y < a.Y || y >= a.Y + a.Height) continue;
    // The first in window order, so that the answer is stable.
    std::int64_t number = sendInt(w->win, "windowNumber");
    if (found == nullptr || number < foundNumber) {
      found = w;
      foundNumber = number;
    }
  }
  return found;
}

// except is the window that was pressed, and 0 stands for a press outside the application, which
// spares no window.
void Backend::closeHeldPopovers(Id except) {
  std::vector<std::shared_ptr<window>> closing;
  for (const auto& w : liveWindows(*this)) {
    // A held popover stays while its modal window is visible. Windows that were not held are
    // skipped first, so popover is not read for panels.
    if (!w->popoverHeld || w->win == except || !sendBool(w->popover.get(), "isShown") ||
        w->modalChild() != nullptr || trayOfFlyoutPressed(*w)) {
      continue;
    }
    Id button = w->flyout.Tray != nullptr ? trayButton(w->flyout.Tray.get()) : 0;
    // A press in the status item's own window is left to the item.
    if (button != 0 && except != 0 && send(button, "window") == except) continue;
    closing.push_back(w);
  }
  closeAgreeing(closing);
}

}  // namespace orvo::darwin::backend
