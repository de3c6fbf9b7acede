// The window classes and the window delegate, through which AppKit reports
// to a window record.

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/menus/tray.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/backend/windows/window_drag.h"
#include "orvo/internal/darwin/backend/windows/window_style.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_convert.h"

namespace orvo::darwin::backend {
namespace {

// The live window behind a delegate; null for an unknown or closed one.
std::shared_ptr<window> byDelegate(Id self) {
  // The shared pointer handed back keeps the record alive for the whole callback, even when a
  // handler called from it closes the window and other owners let go.
  Backend* b = current();
  if (b == nullptr) return nullptr;
  std::shared_ptr<window> w = b->windowByDelegate(self);
  return w != nullptr && !w->closed ? w : nullptr;
}

// ---- OrVoWindow, OrVoPanel, OrVoFlyout ----

void orderWindow(Id self, Sel cmd, std::int64_t place, std::int64_t other) {
  // This one function serves both classes, and super has to be resolved from the class the method
  // was registered on. OrVoPanel derives from NSPanel, so the kind test tells the two apart.
  const char* cls =
      sendBool(self, "isKindOfClass:", classNamed("NSPanel")) ? "OrVoPanel" : "OrVoWindow";
  sendSuper(self, cls, cmd, place, other);
  // Whoever brought the window forward, its children follow; ordering out
  // leaves them to Hide and hideChildren.
  Backend* b = current();
  // Place 0 is NSWindowOut. Ordering done while orderingChildren is set schedules no further pass
  // over the children.
  if (b == nullptr || place == 0 || b->orderingChildren) return;
  if (std::shared_ptr<window> w = b->windowByNSWindow(self)) w->orderChildrenLater();
}

// AppKit by default refuses key and main status to a window without a title bar or resize bar.
// Answering true lets a frameless one take the keyboard.
bool canBecome(Id, Sel) { return true; }
bool cannotBecome(Id, Sel) { return false; }
// Takes the place of the panel's own answer to Escape and Command-period, so neither key does
// anything through this selector.
void ignoreCancel(Id, Sel, Id) {}

// Reads the options each time AppKit asks, and answers false when there is no backend, no record
// or no flyout options.
bool flyoutCanBecomeKey(Id self, Sel) {
  Backend* b = current();
  std::shared_ptr<window> w = b == nullptr ? nullptr : b->windowByNSWindow(self);
  return w != nullptr && w->opts.Flyout && w->opts.Flyout->Focusable;
}

// ---- OrVoWindowDelegate ----

bool shouldClose(Id self, Sel, Id) {
  std::shared_ptr<window> w = byDelegate(self);
  // A window without a live record may close; otherwise the handler decides and can refuse.
  return w == nullptr || w->h.ShouldClose();
}

void willClose(Id self, Sel, Id) {
  std::shared_ptr<window> w = byDelegate(self);
  if (w == nullptr) return;
  // The record is cleaned up before the handler hears of the close, and w keeps it alive through
  // both calls.
  w->cleanup();
  w->h.Closed();
}

void didBecomeKey(Id self, Sel, Id) {
  std::shared_ptr<window> w = byDelegate(self);
  if (w == nullptr) return;
  w->orderChildrenLater();
  // The surface learns of the key change before the handler runs; didResignKey keeps the same
  // order.
  surfaceKeyChanged(*w, true);
  w->h.Focused();
}

void didResignKey(Id self, Sel, Id) {
  std::shared_ptr<window> w = byDelegate(self);
  if (w == nullptr) return;
  surfaceKeyChanged(*w, false);
  w->h.Blurred();
  // Whether focus went somewhere that dismisses the flyout is known once
  // AppKit has made the new window key.
  if (w->isFlyout() && !w->popover && !w->closed &&
      (w->flyout.Tray == nullptr || !trayPressed(w->flyout.Tray.get()))) {
    // The post runs after this callback has returned, when the record may be gone, so it holds a
    // weak reference. The closed test above matters because the Blurred handler may have closed
    // the window.
    std::weak_ptr<window> weak = w;
    w->b.post([weak] {
      if (std::shared_ptr<window> live = weak.lock()) live->dismissFlyout();
    });
  }
}

// Tells the drag code that AppKit is moving the window itself, which ends a drag handed over by
// startDrag.
void willMove(Id self, Sel, Id) {
  if (std::shared_ptr<window> w = byDelegate(self)) windowWillMove(*w);
}

void didResize(Id self, Sel, Id) {
  std::shared_ptr<window> w = byDelegate(self);
  if (w == nullptr) return;
  w->layoutTrafficLights();
  // AppKit has no notification for zooming, so the change is found by comparing with the stored
  // state. A zoom that arrives as several resizes is reported once.
  bool now = w->IsMaximized();
  if (now != w->maximized) {
    // Stored before the handler runs, so a resize made from inside the handler does not report the
    // same change again.
    w->maximized = now;
    if (now) {
      w->h.Maximized();
    } else {
      w->h.Unmaximized();
    }
  }
  // The Maximized or Unmaximized handler may have closed the window, in which case no Resized
  // follows.
  if (!w->closed) w->h.Resized();
}

void didMove(Id self, Sel, Id) {
  if (std::shared_ptr<window> w = byDelegate(self)) w->h.Moved();
}

// Only drawn content paces its frames by whether the window is on screen.
void didChangeOcclusionState(Id self, Sel, Id) {
  std::shared_ptr<window> w = byDelegate(self);
  if (w == nullptr || w->surf == nullptr) return;
  platform::SurfaceEvent e;
  e.Kind = w->surf->Occluded() ? platform::EventHidden : platform::EventShown;
  w->surf->sendEvent(e);
}

void didMiniaturize(Id self, Sel, Id) {
  std::shared_ptr<window> w = byDelegate(self);
  if (w == nullptr) return;
  // The children go before the program is told; didDeminiaturize asks for them to be ordered in
  // again.
  w->hideChildren();
  w->h.Minimized();
}

void didDeminiaturize(Id self, Sel, Id) {
  std::shared_ptr<window> w = byDelegate(self);
  if (w == nullptr) return;
  w->orderChildrenLater();
  w->h.Restored();
}

// AppKit accepts toolbar hiding only together with full screen and an auto-hiding menu bar, so the
// bit is added just when both are proposed. For example 1024 + 4 = 1028 becomes 3076, with 2048
// added. Without a toolbar the proposal stands.
Word fullScreenOptions(Id self, Sel, Id, Word proposed) {
  std::shared_ptr<window> w = byDelegate(self);
  if (w == nullptr || send(w->win, "toolbar") == 0) return proposed;
  constexpr Word kFullScreen = 1 << 10, kAutoHideMenuBar = 1 << 2, kAutoHideToolbar = 1 << 11;
  if ((proposed & kFullScreen) != 0 && (proposed & kAutoHideMenuBar) != 0) {
    return proposed | kAutoHideToolbar;
  }
  return proposed;
}

// A frameless window has no title bar whose change could be reported, so it is ruled out even when
// its options hide the title bar.
bool customTitleBar(const window& w) { return !w.opts.Frameless && hiddenTitleBar(w.opts); }

// A full-screen window's children must follow it into its Space, which only
// AppKit's own child windows do.
void willEnterFullScreen(Id self, Sel, Id) {
  std::shared_ptr<window> w = byDelegate(self);
  if (w == nullptr) return;
  // Done on the will notification, ahead of the transition, so that the children are attached when
  // the window changes Space.
  w->childrenAttached = true;
  w->attachChildren();
}

// After a failed entry AppKit sends no windowDidExitFullScreen:, so what willEnterFullScreen set
// up is handed to leftFullScreen from here.
void didFailToEnterFullScreen(Id self, Sel, Id) {
  if (std::shared_ptr<window> w = byDelegate(self)) w->leftFullScreen();
}

void didEnterFullScreen(Id self, Sel, Id) {
  std::shared_ptr<window> w = byDelegate(self);
  if (w == nullptr) return;
  w->h.EnteredFullScreen();
  // The EnteredFullScreen handler may have closed the window, hence the second look at closed;
  // didExitFullScreen does the same.
  if (customTitleBar(*w) && !w->closed) w->h.TitleBarChanged();
}

void didExitFullScreen(Id self, Sel, Id) {
  std::shared_ptr<window> w = byDelegate(self);
  if (w == nullptr) return;
  // Children and title bar buttons are put in order first, so the LeftFullScreen handler finds the
  // window settled.
  w->leftFullScreen();
  w->layoutTrafficLights();
  w->h.LeftFullScreen();
  if (customTitleBar(*w) && !w->closed) w->h.TitleBarChanged();
}

void observeValue(Id self, Sel, Id keyPath, Id, Id, Word) {
  std::shared_ptr<window> w = byDelegate(self);
  if (w == nullptr) return;
  std::string path = goString(keyPath);
  // The web side gets the first look at each key path; of the rest, just the appearance matters
  // here.
  if (webObserved(*w, path) || path != "effectiveAppearance") return;
  std::weak_ptr<window> weak = w;
  // The buttons are laid out in a later task, after AppKit has finished the change it is
  // reporting. The window may be gone by then, hence the weak reference.
  w->b.post([weak] {
    if (std::shared_ptr<window> live = weak.lock()) live->layoutTrafficLights();
  });
}

std::vector<objcMethod> windowMethods(bool panel) {
  // The encoding spells out void, self, selector and two 64-bit integers: the ordering mode and
  // the other window's number.
  std::vector<objcMethod> methods = {
      method("orderWindow:relativeTo:", &orderWindow, "v@:qq"),
      method("canBecomeKeyWindow", &canBecome),
      method("canBecomeMainWindow", panel ? &cannotBecome : &canBecome),
  };
  if (panel) methods.push_back(method("cancelOperation:", &ignoreCancel));
  for (objcMethod& m : embeddedKeyViewMethods(panel)) {
    methods.push_back(std::move(m));
  }
  return methods;
}

// One delegate object also serves WebKit and popovers, so their methods are appended to the same
// class, and the protocol list in registerWindowClasses has to cover them too.
std::vector<objcMethod> delegateMethods() {
  std::vector<objcMethod> methods = {
      method("windowShouldClose:", &shouldClose),
      method("windowWillClose:", &willClose),
      method("windowDidBecomeKey:", &didBecomeKey),
      method("windowWillMove:", &willMove),
      method("windowDidResignKey:", &didResignKey),
      method("windowDidResize:", &didResize),
      method("windowDidMove:", &didMove),
      method("windowDidChangeOcclusionState:", &didChangeOcclusionState),
      method("windowDidMiniaturize:", &didMiniaturize),
      method("windowDidDeminiaturize:", &didDeminiaturize),
      method("window:willUseFullScreenPresentationOptions:", &fullScreenOptions, "Q@:@Q"),
      method("windowWillEnterFullScreen:", &willEnterFullScreen),
      method("windowDidFailToEnterFullScreen:", &didFailToEnterFullScreen),
      method("windowDidEnterFullScreen:", &didEnterFullScreen),
      method("windowDidExitFullScreen:", &didExitFullScreen),
      method("observeValueForKeyPath:ofObject:change:context:", &observeValue, "v@:@@@^v"),
  };
  for (objcMethod& m : webDelegateMethods()) methods.push_back(std::move(m));
  for (objcMethod& m : popoverDelegateMethods()) methods.push_back(std::move(m));
  return methods;
}

}  // namespace

void registerWindowClasses() {
  // The names OrVoWindow and OrVoPanel are repeated in orderWindow, which resolves super through
  // them, so a rename has to touch both places.
  classDef("OrVoWindow", "NSWindow", {}, windowMethods(/*panel=*/false));
  classDef("OrVoPanel", "NSPanel", {}, windowMethods(/*panel=*/true));
  // A flyout has no orderWindow: override, so ordering it schedules no pass over children. It may
  // become key if its options say so, but not main.
  classDef("OrVoFlyout", "NSPanel", {},
           {method("canBecomeKeyWindow", &flyoutCanBecomeKey),
            method("canBecomeMainWindow", &cannotBecome)});
  registerClipViewClass();
  classDef("OrVoWindowDelegate", "NSObject",
           {"NSWindowDelegate", "WKNavigationDelegate", "WKUIDelegate", "WKScriptMessageHandler",
            "WKDownloadDelegate", "NSPopoverDelegate"},
           delegateMethods());
}

}  // namespace orvo::darwin::backend
