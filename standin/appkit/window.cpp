// NSWindow and NSPanel.

#include "standin/appkit/window.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "standin/appkit/appkit.h"
#include "standin/appkit/application.h"
#include "standin/appkit/images.h"
#include "standin/appkit/install.h"
#include "standin/appkit/notification.h"
#include "standin/appkit/view.h"
#include "standin/appkit/window_server.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/block.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::CGPoint;
using darwin::CGSize;
using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Hold;
using darwin::ObjectAs;
using darwin::Send;

// Implements windows as runtime objects that work with or without an X display. Requests that
// change geometry go through applyFrame, which updates the stored frame, the title bar and content
// views, the X window and the delegate in turn. Showing and hiding go through orderWindow, and
// focus through becomeKey and resignKey. The XWindow functions at the end bring server events back
// into the same helpers, marked where needed so that a change is not echoed to X. DefineWindows
// binds all this to selectors, and many methods call each other by message so that overriding
// classes are heard.
std::mutex gWindowsMu;  // guards gWindows
std::vector<Id>& windowList() {
  // Allocated once and never deleted, so a window destroyed while the program exits still finds a
  // list to erase itself from. The list holds plain ids and takes no reference to the windows.
  static auto* windows = new std::vector<Id>();
  return *windows;
}
// Incremented before use, so the first window gets 1 and no window is numbered 0.
std::int64_t gNextNumber = 0;
Id gKey = 0;   // main thread only
// Changes less often than gKey: resignKey leaves it alone, and becomeKey sets it only if the
// window also answers yes to canBecomeMainWindow.
Id gMain = 0;  // main thread only
bool gTabbing = true;

// ---- Geometry ----

double titleBarOf(Word mask) {
  // The result is the height by which a frame exceeds its content. It is zero when content runs
  // under the bar or the window is full screen, so the frame and content conversions become the
  // identity for those masks.
  if ((mask & kStyleTitled) == 0 || (mask & kStyleFullSizeContent) != 0) return 0;
  if ((mask & kStyleFullScreen) != 0) return 0;
  return kTitleBarHeight;
}

// The origin is unchanged because y grows upwards and the bar sits at the top edge. A frame
// shorter than its bar gives a content height of 0, never a negative one.
CGRect contentForFrame(CGRect frame, Word mask) {
  double bar = titleBarOf(mask);
  return {frame.origin, {frame.size.width, std::max(0.0, frame.size.height - bar)}};
}

CGRect frameForContent(CGRect content, Word mask) {
  return {content.origin, {content.size.width, content.size.height + titleBarOf(mask)}};
}

// AppKit measures y upwards from the bottom of the primary screen, X downwards from its top. On a
// screen 1080 high, a frame at y 100 with height 300 gets the X top 1080 - 100 - 300 = 680.
// XWindowConfigured does the reverse.
XRect toX(CGRect r) {
  double top = PrimaryScreenHeight() - r.origin.y - r.size.height;
  return {int(std::lround(r.origin.x)), int(std::lround(top)), int(std::lround(r.size.width)),
          int(std::lround(r.size.height))};
}

// A limit of AppKit's (minSize, maxSize) in whole X pixels; a huge or zero
// one is no limit.
int xLimit(double v) { return v > 0 && v < 1e6 ? int(std::lround(v)) : 0; }

// The window's size limits as X size hints: minSize and maxSize while the
// user may resize it, its own size when it is fixed.
std::pair<XRect, XRect> xSizeLimits(WindowObject& w) {
  // Equal minimum and maximum pin a fixed window to its present size, so the hints must be pushed
  // again whenever that size changes; applyFrame does so.
  if ((w.styleMask & kStyleResizable) == 0) {
    XRect fixed = toX(w.frame);
    return {fixed, fixed};
  }
  CGSize min = w.Get<CGSize>("minSize"), max = w.Get<CGSize>("maxSize");
  return {XRect{0, 0, xLimit(min.width), xLimit(min.height)},
          XRect{0, 0, xLimit(max.width), xLimit(max.height)}};
}

// Packs the color as 0xRRGGBB, with a light gray for no color. Each channel is scaled, rounded and
// clamped: 0.5 becomes 127.5, then 128, or 0x80, and a component above 1 stays at 255 instead of
// spilling into its neighbour.
std::uint32_t rgb(Id color) {
  if (color == 0) return 0xececec;
  darwin::Object& c = darwin::ObjectAt(color);
  auto channel = [&](const char* name) {
    return std::uint32_t(std::clamp(std::lround(c.Get<double>(name) * 255), 0L, 255L));
  };
  return channel("redComponent") << 16 | channel("greenComponent") << 8 | channel("blueComponent");
}

// Uses the first screen in the list; with no screens the result is an empty rectangle at the
// origin.
CGRect visibleArea() {
  std::vector<ScreenInfo> screens = Screens();
  return screens.empty() ? CGRect{} : screens.front().visibleFrame;
}

CGRect screenArea() {
  std::vector<ScreenInfo> screens = Screens();
  return screens.empty() ? CGRect{} : screens.front().frame;
}

// Runs fn with the display when the window is shown on one.
template <class F>
void onX(const WindowObject& w, F fn) {
  // An x of 0 marks a window without an X counterpart, either because no display was there when it
  // was made or because it was closed. Callers can therefore update their own state first and call
  // this unconditionally.
  if (w.x == 0) return;
  if (X11Display* d = X11Display::Get()) fn(*d);
}

// ---- Notifications ----

void tellDelegate(WindowObject& w, const char* sel, const char* name) {
  // The notification goes straight to the delegate and is made only when the delegate implements
  // the selector. The reference from NewNotification belongs to this function, which drops it once
  // the call returns.
  Id delegate = w.Get<Word>("delegate");
  if (!darwin::Responds(delegate, sel)) return;
  Id note = NewNotification(name, w.AsId());
  Send<void>(delegate, sel, note);
  Send<void>(note, "release");
}

// AppKit reports the occlusion state after the window server composited the
// change; here the X server's reports stand for that, and offscreen windows
// follow their ordering at once.
Word occlusionOf(const WindowObject& w) {
  // For a window on X, being ordered in is not enough: it counts as visible only after
  // XWindowMapped has set xMapped, and stops counting while xCovered is set. An offscreen window
  // depends on the first three flags alone.
  bool shown = w.visible && !w.miniaturized && !w.closed;
  if (w.x != 0) shown = shown && w.xMapped && !w.xCovered;
  return shown ? kOcclusionVisible : 0;
}

void occlusionMayHaveChanged(WindowObject& w) {
  // Callers may run this after any change that could matter, since an unchanged state sends
  // nothing. The new value is stored before the delegate is told, so a delegate that asks for
  // occlusionState reads the new one.
  Word now = occlusionOf(w);
  if (now == w.occlusion) return;
  w.occlusion = now;
  tellDelegate(w, "windowDidChangeOcclusionState:", "NSWindowDidChangeOcclusionStateNotification");
}

void resignKey() {
  if (gKey == 0) return;
  // gKey is cleared before the message goes out, so the delegate already sees isKeyWindow as
  // false.
  Id old = gKey;
  gKey = 0;
  tellDelegate(ObjectAs<WindowObject>(old),
               "windowDidResignKey:", "NSWindowDidResignKeyNotification");
}

// fromX: the X server already gave the window the focus. Handing it back
// would answer a stale focus event: with two windows of this process, the
// focus changes still queued when a newer one was asked for would make them
// take the focus from each other for ever.
void becomeKey(WindowObject& w, bool fromX = false) {
  // A window that is already key returns here, so repeated focus events send no second
  // notification.
  if (gKey == w.AsId() || w.closed) return;
  // Asked by message, not by calling canBecomeKey, so that a subclass's override decides. The old
  // key window resigns only after the new one has agreed.
  if (!Send<bool>(w.AsId(), "canBecomeKeyWindow")) return;
  resignKey();
  gKey = w.AsId();
  if (Send<bool>(w.AsId(), "canBecomeMainWindow")) gMain = w.AsId();
  tellDelegate(w, "windowDidBecomeKey:", "NSWindowDidBecomeKeyNotification");
  if (!fromX) onX(w, [&](X11Display& d) { d.Focus(w.x); });
}

// The window manager keeps a user's resizing within the limits AppKit keeps
// it within.
void pushSizeLimits(WindowObject& w) {
  // Does nothing until the X window exists, which is why initWindow calls it after Create.
  auto [min, max] = xSizeLimits(w);
  onX(w, [&](X11Display& d) { d.SetSizeLimits(w.x, min, max); });
}

// The common path for frame changes from the program and from X. fromX suppresses the MoveResize,
// since the server already has that geometry. The style mask must be up to date before the call,
// because the content size is worked out from it.
void applyFrame(WindowObject& w, CGRect frame, bool fromX) {
  CGRect old = w.frame;
  // An unchanged frame stops here, so setting the same frame twice neither reaches X nor tells the
  // delegate.
  if (old == frame) return;
  w.frame = frame;
  if (w.titlebar != 0) {
    darwin::ObjectAt(w.titlebar)
        .SetValue("frame", CGRect{{0, frame.size.height - kTitleBarHeight},
                                  {frame.size.width, kTitleBarHeight}});
  }
  if (Id content = w.Get<Word>("contentView")) {
    CGRect inner = contentForFrame(frame, w.styleMask);
    Send<void>(content, "setFrame:", CGRect{{0, 0}, inner.size});
  }
  if (!fromX) onX(w, [&](X11Display& d) { d.MoveResize(w.x, toX(frame)); });
  // A fixed window's limits equal its size, so the old hints would contradict the new frame.
  // Resizable windows keep their limits through a resize.
  if (old.size != frame.size && (w.styleMask & kStyleResizable) == 0) pushSizeLimits(w);
  if (old.size != frame.size) tellDelegate(w, "windowDidResize:", "NSWindowDidResizeNotification");
  if (old.origin != frame.origin) tellDelegate(w, "windowDidMove:", "NSWindowDidMoveNotification");
}

// ---- Making ----

Id newView(const char* cls, CGRect frame) {
  // The caller owns the returned view and must release it.
  Id view = Send<Id>(darwin::GetRuntime().FindClass(cls)->AsId(), "alloc");
  return Send<Id>(view, "initWithFrame:", frame);
}

// The buttons and title bar are made whatever the style mask says; standardButton decides whether
// they are handed out. The window keeps its references to them until its destructor.
void makeButtons(WindowObject& w) {
  CGRect frame = w.frame;
  w.titlebar = newView(
      "NSView", {{0, frame.size.height - kTitleBarHeight}, {frame.size.width, kTitleBarHeight}});
  Id bar = newView("NSView", {{0, 0}, {frame.size.width, kTitleBarHeight}});
  Send<void>(w.titlebar, "addSubview:", bar);
  for (int i = 0; i < 3; ++i) {
    // The three buttons stand 20 apart, at x 7, 27 and 47.
    w.buttons[i] = newView("NSButton", {{7.0 + 20.0 * i, 6}, {14, 16}});
    Send<void>(bar, "addSubview:", w.buttons[i]);
  }
  // The title bar now has this view as a subview, so the local reference is given up.
  Send<void>(bar, "release");
}

// The mask and frame are set first because setContentView: sizes the view from them. The last two
// arguments, backing and defer, are ignored: where there is a display, the X window is created at
// once.
Id initWindow(WindowObject& w, CGRect content, Word mask, Word, bool) {
  w.styleMask = mask;
  w.frame = frameForContent(content, mask);
  w.number = ++gNextNumber;
  makeButtons(w);
  Id view = newView("NSView", {{0, 0}, content.size});
  Send<void>(w.AsId(), "setContentView:", view);
  // The contentView property retains the view, so the reference from newView is no longer needed.
  Send<void>(view, "release");
  {
    std::lock_guard lock(gWindowsMu);
    windowList().push_back(w.AsId());
  }
  if (X11Display* x = X11Display::Get()) w.x = x->Create(toX(w.frame), rgb(0), "");
  pushSizeLimits(w);
  return w.AsId();
}

CGRect classContentForFrame(ClassRec&, CGRect frame, Word mask) {
  return contentForFrame(frame, mask);
}
CGRect classFrameForContent(ClassRec&, CGRect content, Word mask) {
  return frameForContent(content, mask);
}
CGRect contentRect(WindowObject& w, CGRect frame) { return contentForFrame(frame, w.styleMask); }
CGRect frameRect(WindowObject& w, CGRect content) { return frameForContent(content, w.styleMask); }

void setAllowsTabbing(ClassRec&, bool allow) { gTabbing = allow; }
bool allowsTabbing(ClassRec&) { return gTabbing; }

// ---- Geometry and style ----

CGRect windowFrame(WindowObject& w) { return w.frame; }
void setWindowFrame(WindowObject& w, CGRect frame, bool) { applyFrame(w, frame, false); }
// The animate flag has no effect; the frame changes in one step, as with setFrame:display:.
void setFrameAnimate(WindowObject& w, CGRect frame, bool, bool) { applyFrame(w, frame, false); }

void setWindowFrameOrigin(WindowObject& w, CGPoint origin) {
  applyFrame(w, {origin, w.frame.size}, false);
}

Word styleMask(WindowObject& w) { return w.styleMask; }
void setStyleMask(WindowObject& w, Word mask) {
  bool resizable = (w.styleMask & kStyleResizable) != 0;
  // The new mask has to be stored before pushSizeLimits, which reads it to choose between the
  // fixed size and minSize with maxSize. The hints are pushed only when the resizable bit flips.
  w.styleMask = mask;
  if (resizable != ((mask & kStyleResizable) != 0)) pushSizeLimits(w);
}

void setMinSize(WindowObject& w, CGSize size) {
  w.SetValue("minSize", size);
  pushSizeLimits(w);
}

void setMaxSize(WindowObject& w, CGSize size) {
  w.SetValue("maxSize", size);
  pushSizeLimits(w);
}

void center(WindowObject& w) {
  CGRect area = visibleArea();
  CGRect f = w.frame;
  f.origin.x = std::floor(area.origin.x + (area.size.width - f.size.width) / 2);
  // Two thirds of the spare height goes below the window, so it sits above the middle. In an area
  // 1000 high starting at y 0, a window 400 high has 600 to spare and gets y 400, with 200 left
  // above it.
  f.origin.y = std::floor(area.origin.y + (area.size.height - f.size.height) * 2 / 3);
  applyFrame(w, f, false);
}

CGRect contentLayoutRect(WindowObject& w) {
  // Unlike contentForFrame, this takes the title bar off even when the content view extends
  // beneath it. With a toolbar the deduction is 52, so a frame 600 high leaves 548; in full screen
  // nothing is deducted.
  double bar = (w.styleMask & kStyleFullScreen) != 0 ? 0 : kTitleBarHeight;
  if (w.Get<Word>("toolbar") != 0 && bar > 0) bar = 52;
  return {{0, 0}, {w.frame.size.width, std::max(0.0, w.frame.size.height - bar)}};
}

Id standardButton(WindowObject& w, std::int64_t which) {
  // The range check also protects the three-element array. An untitled window answers 0 although
  // its buttons exist.
  if (which < 0 || which > 2 || (w.styleMask & kStyleTitled) == 0) return 0;
  return w.buttons[which];
}

void setTitle(WindowObject& w, Id title) {
  w.SetValue("title", title);
  onX(w, [&](X11Display& d) { d.SetTitle(w.x, darwin::TextOf(title)); });
}

void setBackgroundColor(WindowObject& w, Id color) {
  w.SetValue("backgroundColor", color);
  onX(w, [&](X11Display& d) { d.SetBackground(w.x, rgb(color)); });
}

void setContentView(WindowObject& w, Id view) {
  // The old view is detached while the property still holds it, since replacing the value may drop
  // its last reference. Passing 0 leaves the window without a content view.
  if (Id old = w.Get<Word>("contentView")) SetViewWindow(old, 0);
  w.SetValue("contentView", view);
  if (view == 0) return;
  SetViewWindow(view, w.AsId());
  CGRect inner = contentForFrame(w.frame, w.styleMask);
  Send<void>(view, "setFrame:", CGRect{{0, 0}, inner.size});
}

// As AppKit: the old responder may refuse to resign and the new one to
// become; a refusal leaves the window's first responder as it was.
bool makeFirstResponder(WindowObject& w, Id responder) {
  Id old = w.Get<Word>("firstResponder");
  if (old == responder) return true;
  if (old != 0 && darwin::Responds(old, "resignFirstResponder") &&
      !Send<bool>(old, "resignFirstResponder")) {
    return false;
  }
  // The slot is emptied before the new responder is asked. A refusal by the new responder thus
  // returns false with 0 stored, whereas a refusal to resign, above, returns with the old
  // responder still in place.
  w.SetValue("firstResponder", Word{0});
  if (responder != 0) {
    if (darwin::Responds(responder, "acceptsFirstResponder") &&
        !Send<bool>(responder, "acceptsFirstResponder")) {
      return false;
    }
    if (darwin::Responds(responder, "becomeFirstResponder") &&
        !Send<bool>(responder, "becomeFirstResponder")) {
      return false;
    }
  }
  w.SetValue("firstResponder", responder);
  return true;
}

// ---- The key-view loop ----

// The views of a tree, depth first.
void collectViews(Id view, std::vector<Id>& out) {
  // A view comes before its subviews, and siblings keep their order. With no content view the list
  // stays empty, so the searches that use it find nothing.
  if (view == 0) return;
  out.push_back(view);
  for (Id sub : darwin::ObjectAs<ViewObject>(view).subviews) collectViews(sub, out);
}

// Follows nextKeyView from a view to the first view that takes focus.
void selectKeyViewFollowing(WindowObject& w, Id view) {
  Id next = view == 0 ? 0 : darwin::ObjectAt(view).Get<Word>("nextKeyView");
  // The walk ends at a missing link or on coming back to the start. The guard covers a loop that
  // does not include the start, such as A to B to C to B, which would otherwise never end. If no
  // view accepts, the first responder stays as it was.
  for (int guard = 0; next != 0 && next != view && guard < 1000; ++guard) {
    if (Send<bool>(next, "acceptsFirstResponder")) {
      makeFirstResponder(w, next);
      return;
    }
    next = darwin::ObjectAt(next).Get<Word>("nextKeyView");
  }
}

// The view of the window whose nextKeyView is the given one.
void selectKeyViewPreceding(WindowObject& w, Id view) {
  // Links run only forwards, so the predecessor is found by searching the whole tree. It goes back
  // a single link: a predecessor that does not accept focus is not skipped in favour of the one
  // before it.
  std::vector<Id> views;
  collectViews(w.Get<Word>("contentView"), views);
  for (Id v : views) {
    if (v != view && darwin::ObjectAt(v).Get<Word>("nextKeyView") == view &&
        Send<bool>(v, "acceptsFirstResponder")) {
      makeFirstResponder(w, v);
      return;
    }
  }
}

// As AppKit: a window that first goes on screen while its first responder
// is still the window itself hands that role to its initialFirstResponder,
// or else to the first of its views that takes it. Without this, keys typed
// into a window nobody has clicked yet would reach no view.
void chooseFirstResponder(WindowObject& w) {
  // A responder set before the window was shown is kept; 0 means none has been chosen.
  if (w.Get<Word>("firstResponder") != 0) return;
  Id initial = darwin::Responds(w.AsId(), "initialFirstResponder")
                   ? Send<Id>(w.AsId(), "initialFirstResponder")
                   : 0;
  if (initial != 0) {
    makeFirstResponder(w, initial);
    return;
  }
  std::vector<Id> views;
  collectViews(w.Get<Word>("contentView"), views);
  for (Id v : views) {
    if (Send<bool>(v, "acceptsFirstResponder")) {
      makeFirstResponder(w, v);
      return;
    }
  }
}

// ---- Ordering, key and main ----

void orderWindow(WindowObject& w, std::int64_t place, std::int64_t relativeTo) {
  // The place argument chooses the action: 0 takes the window off screen, while orderFront passes
  // 1 and orderBack passes -1. A closed window can't be shown again.
  if (w.closed) return;
  if (place == 0) {
    if (!w.visible) return;
    w.visible = false;
    // Hiding the key window leaves no key window; another is not picked here. Main is cleared
    // without a notification.
    if (gKey == w.AsId()) resignKey();
    if (gMain == w.AsId()) gMain = 0;
    onX(w, [&](X11Display& d) { d.Unmap(w.x); });
    ServerOrderOut(w);
    occlusionMayHaveChanged(w);
    return;
  }
  // Only the first showing picks a responder, so hiding and showing a window again keeps whatever
  // focus it had.
  if (!w.shownOnce) {
    w.shownOnce = true;
    chooseFirstResponder(w);
  }
  w.visible = true;
  w.miniaturized = false;
  // An offscreen window reports itself visible here. One on X usually has to wait for
  // XWindowMapped, because xMapped is still false at this point.
  occlusionMayHaveChanged(w);
  // An unmapped X window keeps nothing drawn into it: the frame presented
  // while hidden goes up again now rather than on the Expose that follows,
  // which is late for a screenshot taken as the window shows.
  onX(w, [&](X11Display& d) {
    d.Map(w.x);
    RepaintWindow(w.AsId());
  });
  ServerOrderIn(w, place, relativeTo);
}

void orderFront(WindowObject& w, Id) {
  // Sent as a message so that a class overriding orderWindow:relativeTo: also sees windows ordered
  // through the shorter methods.
  Send<void>(w.AsId(), "orderWindow:relativeTo:", Word{1}, Word{0});
}
void orderFrontRegardless(WindowObject& w) { orderFront(w, 0); }
void orderBack(WindowObject& w, Id) {
  Send<void>(w.AsId(), "orderWindow:relativeTo:", std::int64_t{-1}, Word{0});
}
void orderOut(WindowObject& w, Id) {
  Send<void>(w.AsId(), "orderWindow:relativeTo:", Word{0}, Word{0});
}

void makeKeyAndOrderFront(WindowObject& w, Id sender) {
  // Ordering comes first because canBecomeMain requires a visible window. With the steps swapped,
  // a hidden window would become key without becoming main.
  orderFront(w, sender);
  becomeKey(w);
}

void makeKeyWindow(WindowObject& w) { becomeKey(w); }

bool isVisible(WindowObject& w) { return w.visible && !w.miniaturized; }
bool isKey(WindowObject& w) { return gKey == w.AsId(); }
bool isMain(WindowObject& w) { return gMain == w.AsId(); }
bool canBecomeKey(WindowObject& w) { return (w.styleMask & kStyleTitled) != 0; }
bool canBecomeMain(WindowObject& w) { return w.visible && (w.styleMask & kStyleTitled) != 0; }
// A panel can therefore take key status while the main window stays the one it was.
bool panelCanBecomeMain(WindowObject&) { return false; }
std::int64_t windowNumber(WindowObject& w) { return w.number; }
Word occlusionState(WindowObject& w) { return w.occlusion; }

// ---- Closing ----

void close(WindowObject& w) {
  if (w.closed) return;
  tellDelegate(w, "windowWillClose:", "NSWindowWillCloseNotification");
  // The window must be ordered out before closed is set, because orderWindow ignores closed
  // windows and would leave it visible and key.
  orderOut(w, 0);
  w.closed = true;
  ServerForget(w);
  onX(w, [&](X11Display& d) { d.Destroy(w.x); });
  // Clearing x keeps the destructor from destroying the X window a second time and makes later onX
  // calls do nothing.
  w.x = 0;
  // This must stay the last step: the release may destroy the window, after which w can't be
  // touched.
  if (w.Get<bool>("releasedWhenClosed")) Send<void>(w.AsId(), "release");
}

// The polite form of close: the delegate can refuse through windowShouldClose:, which close itself
// never asks. The final step is a message so that an overridden close runs.
void performClose(WindowObject& w, Id) {
  if (w.closed || (w.styleMask & 2) == 0) return;
  Id delegate = w.Get<Word>("delegate");
  if (darwin::Responds(delegate, "windowShouldClose:") &&
      !Send<bool>(delegate, "windowShouldClose:", w.AsId())) {
    return;
  }
  Send<void>(w.AsId(), "close");
}

// ---- States ----

void miniaturize(WindowObject& w, Id) {
  if (w.miniaturized) return;
  // The visible flag is left set. isVisible still answers false, but deminiaturize can tell a
  // window that was on screen from one that was ordered out meanwhile.
  w.miniaturized = true;
  if (gKey == w.AsId()) resignKey();
  onX(w, [&](X11Display& d) { d.Iconify(w.x); });
  occlusionMayHaveChanged(w);
  tellDelegate(w, "windowDidMiniaturize:", "NSWindowDidMiniaturizeNotification");
}

void deminiaturize(WindowObject& w, Id) {
  if (!w.miniaturized) return;
  w.miniaturized = false;
  // A window ordered out while miniaturized only loses the miniaturized flag and stays hidden.
  if (w.visible) {
    onX(w, [&](X11Display& d) {
      d.Map(w.x);
      RepaintWindow(w.AsId());
    });
    ServerOrderIn(w, 1, 0);
  }
  occlusionMayHaveChanged(w);
  tellDelegate(w, "windowDidDeminiaturize:", "NSWindowDidDeminiaturizeNotification");
}

bool isMiniaturized(WindowObject& w) { return w.miniaturized; }

// Zoomed means the frame is the screen's visible frame, as AppKit judges it.
bool isZoomed(WindowObject& w) { return w.frame == visibleArea(); }

void zoom(WindowObject& w, Id) {
  // Whether to zoom or restore is judged from the frame, not from a flag. If the user moves a
  // zoomed window, the next zoom saves that moved frame and zooms again.
  if (isZoomed(w)) {
    applyFrame(w, w.unzoomedFrame, false);
    return;
  }
  w.unzoomedFrame = w.frame;
  applyFrame(w, visibleArea(), false);
}

void toggleFullScreen(WindowObject& w, Id) {
  if ((w.styleMask & kStyleFullScreen) == 0) {
    // Bit 512 in collectionBehavior refuses full screen before the delegate hears anything. It is
    // checked only on the way in, so a window that is already full screen can always leave.
    if ((w.Get<Word>("collectionBehavior") & 512) != 0) return;
    tellDelegate(w, "windowWillEnterFullScreen:", "NSWindowWillEnterFullScreenNotification");
    // The frame is saved before it is replaced, and the mask is changed before applyFrame, so that
    // the content view is sized without a title bar. Leaving reverses both in the same order.
    w.windowedFrame = w.frame;
    w.styleMask |= kStyleFullScreen;
    applyFrame(w, screenArea(), false);
    tellDelegate(w, "windowDidEnterFullScreen:", "NSWindowDidEnterFullScreenNotification");
    return;
  }
  tellDelegate(w, "windowWillExitFullScreen:", "NSWindowWillExitFullScreenNotification");
  w.styleMask &= ~kStyleFullScreen;
  applyFrame(w, w.windowedFrame, false);
  tellDelegate(w, "windowDidExitFullScreen:", "NSWindowDidExitFullScreenNotification");
}

void invalidateShadow(WindowObject&) {}

// Windows follow the application's appearance.
Id effectiveAppearance(WindowObject&) {
  return Send<Id>(SharedApplication(), "effectiveAppearance");
}

// ---- Sheets ----

void beginSheet(WindowObject& parent, Id sheet, Id completion) {
  parent.SetValue("attachedSheet", sheet);
  darwin::ObjectAt(sheet).SetValue("sheetParent", parent.AsId());
  // The copy keeps the block alive after the caller's scope ends. The property retains it as well,
  // so the copy's own reference remains for endSheet to release.
  darwin::ObjectAt(sheet).SetValue("sheetCompletion",
                                   completion == 0 ? 0 : Send<Id>(completion, "copy"));
  makeKeyAndOrderFront(ObjectAs<WindowObject>(sheet), 0);
}

void endSheet(WindowObject& parent, Id sheet) {
  // A sheet that is not the attached one is ignored. The test for 0 is needed because a parent
  // without a sheet stores 0 too, which would match.
  if (parent.Get<Word>("attachedSheet") != sheet || sheet == 0) return;
  auto& s = ObjectAs<WindowObject>(sheet);
  Id completion = s.Get<Word>("sheetCompletion");
  // Both windows are unlinked and the sheet hidden before the handler runs, so the handler may
  // begin another sheet on the same parent. Clearing the property drops its reference, but the one
  // from copy keeps the block valid until the release below.
  s.SetValue("sheetCompletion", Word{0});
  s.SetValue("sheetParent", Word{0});
  parent.SetValue("attachedSheet", Word{0});
  orderOut(s, 0);
  if (completion != 0) {
    darwin::InvokeBlock<void(std::int64_t)>(completion, std::int64_t{-1000});
    Send<void>(completion, "release");
  }
}

WindowObject* byX(XWindow x) {
  // Searches a snapshot of the list, so the lock is not held while windows are examined. Events
  // that arrive late for a closed window match nothing, because its x is 0.
  for (Id id : AllWindows()) {
    auto& w = ObjectAs<WindowObject>(id);
    if (w.x == x) return &w;
  }
  return nullptr;
}

}  // namespace

WindowObject::~WindowObject() {
  // References the window still holds to views and a drag event are given up here.
  for (Id held : {mouseView, hoverView, dragEvent}) {
    if (held != 0) Send<void>(held, "release");
  }
  ServerForget(*this);
  onX(*this, [&](X11Display& d) { d.Destroy(x); });
  for (Id b : buttons) Send<void>(b, "release");
  Send<void>(titlebar, "release");
  if (gKey == AsId()) gKey = 0;
  if (gMain == AsId()) gMain = 0;
  // Taken only after the releases above. The mutex is not recursive, so a release that led to
  // AllWindows while it was held would deadlock.
  std::lock_guard lock(gWindowsMu);
  std::erase(windowList(), AsId());
}

std::vector<Id> AllWindows() {
  // Returns a copy made under the lock, so callers can iterate while windows come and go. The ids
  // are not retained.
  std::lock_guard lock(gWindowsMu);
  return windowList();
}

Id KeyWindow() { return gKey; }

void XWindowConfigured(XWindow window, XRect rect) {
  WindowObject* w = byX(window);
  if (w == nullptr) return;
  // Xvfb has no window manager to hold a resize within the size hints: the
  // stand-in holds it, as AppKit's live resize does, and tells X the size.
  auto [min, max] = xSizeLimits(*w);
  // An upper limit of 0 means none, and the lower limit wins over the upper. With limits 200 and
  // 500, a width of 700 becomes 500 and 150 becomes 200; with 200 and 0, 700 stays.
  auto within = [](int v, int lo, int hi) { return std::max(lo, hi > 0 ? std::min(v, hi) : v); };
  XRect held{rect.x, rect.y, within(rect.width, min.width, max.width),
             within(rect.height, min.height, max.height)};
  // The reverse of toX: on a screen 1080 high, an X top of 680 and a height of 300 give y 100.
  double bottom = PrimaryScreenHeight() - held.y - held.height;
  applyFrame(*w, CGRect{{double(held.x), bottom}, {double(held.width), double(held.height)}}, true);
  // X is answered only when the size had to be corrected, so an accepted resize sends nothing back
  // and can't start a loop.
  if (held.width != rect.width || held.height != rect.height) {
    onX(*w, [&](X11Display& d) { d.MoveResize(w->x, held); });
  }
}

void XWindowCloseRequested(XWindow window) {
  // Goes through performClose, so the delegate can refuse the window manager's request as well.
  if (WindowObject* w = byX(window)) performClose(*w, 0);
}

void XWindowExposed(XWindow window) {
  if (WindowObject* w = byX(window)) RepaintWindow(w->AsId());
}

void XWindowMapped(XWindow window, bool mapped) {
  WindowObject* w = byX(window);
  if (w == nullptr) return;
  w->xMapped = mapped;
  // A window mapped again starts uncovered until the server says otherwise.
  if (!mapped) w->xCovered = false;
  occlusionMayHaveChanged(*w);
}

void XWindowCovered(XWindow window, bool covered) {
  WindowObject* w = byX(window);
  if (w == nullptr) return;
  w->xCovered = covered;
  occlusionMayHaveChanged(*w);
}

void XWindowFocusChanged(XWindow window, bool focused) {
  WindowObject* w = byX(window);
  // A focus event can arrive after its window was ordered out; accepting it would make a hidden
  // window key.
  if (w == nullptr || !w->visible) return;
  if (focused) {
    becomeKey(*w, true);
  } else if (gKey == w->AsId()) {
    resignKey();
  }
}

void DefineWindows(darwin::Runtime& rt) {
  auto common = [](ClassBuilder<WindowObject>& b) {
    // Properties marked readOnly get no plain setter. Some, like title, minSize and contentView,
    // have a setter bound below that also updates X or the views; others, such as attachedSheet,
    // change only through SetValue in the functions above.
    b.Property<Word>({.name = "delegate"})
        .Property<Word>({.name = "title", .hold = Hold::Copy, .readOnly = true})
        .Property<Word>({.name = "collectionBehavior"})
        .Property<double>({.name = "alphaValue", .initial = 1})
        .Property<bool>({.name = "hasShadow", .initial = true})
        .Property<bool>({.name = "opaque", .initial = true, .getter = "isOpaque"})
        .Property<Word>({.name = "backgroundColor", .hold = Hold::Retain, .readOnly = true})
        .Property<bool>(
            {.name = "releasedWhenClosed", .initial = true, .getter = "isReleasedWhenClosed"})
        .Property<std::int64_t>({.name = "tabbingMode"})
        .Property<bool>({.name = "titlebarAppearsTransparent"})
        .Property<std::int64_t>({.name = "titleVisibility"})
        .Property<CGSize>({.name = "minSize", .readOnly = true})
        .Property<CGSize>({.name = "maxSize",
                           .initial = CGSize{3.4028234663852886e38, 3.4028234663852886e38},
                           .readOnly = true})
        .Method<&setMinSize>("setMinSize:")
        .Method<&setMaxSize>("setMaxSize:")
        .Property<bool>({.name = "movable", .initial = true, .getter = "isMovable"})
        .Property<bool>({.name = "hidesOnDeactivate"})
        .Property<Word>({.name = "toolbar", .hold = Hold::Retain})
        .Property<bool>({.name = "ignoresMouseEvents"})
        .Property<Word>({.name = "sharingType", .initial = 1})
        .Property<bool>({.name = "documentEdited", .getter = "isDocumentEdited"})
        .Property<Word>({.name = "representedURL", .hold = Hold::Retain})
        .Property<Word>({.name = "contentView", .hold = Hold::Retain, .readOnly = true})
        .Property<Word>({.name = "firstResponder", .readOnly = true})
        .Property<Word>({.name = "attachedSheet", .readOnly = true})
        .Property<Word>({.name = "sheetParent", .readOnly = true})
        .Property<Word>({.name = "sheetCompletion", .hold = Hold::Retain, .readOnly = true})
        .Method<&selectKeyViewFollowing>("selectKeyViewFollowingView:")
        .Method<&selectKeyViewPreceding>("selectKeyViewPrecedingView:")
        .Method<&initWindow>("initWithContentRect:styleMask:backing:defer:")
        .Method<&windowFrame>("frame")
        .Method<&setWindowFrame>("setFrame:display:")
        .Method<&setFrameAnimate>("setFrame:display:animate:")
        .Method<&setWindowFrameOrigin>("setFrameOrigin:")
        .Method<&contentRect>("contentRectForFrameRect:")
        .Method<&frameRect>("frameRectForContentRect:")
        .Method<&styleMask>("styleMask")
        .Method<&setStyleMask>("setStyleMask:")
        .Method<&center>("center")
        .Method<&contentLayoutRect>("contentLayoutRect")
        .Method<&standardButton>("standardWindowButton:")
        .Method<&setTitle>("setTitle:")
        .Method<&setBackgroundColor>("setBackgroundColor:")
        .Method<&setContentView>("setContentView:")
        .Method<&makeFirstResponder>("makeFirstResponder:")
        .Method<&orderWindow>("orderWindow:relativeTo:")
        .Method<&orderFront>("orderFront:")
        .Method<&orderFrontRegardless>("orderFrontRegardless")
        .Method<&orderBack>("orderBack:")
        .Method<&orderOut>("orderOut:")
        .Method<&makeKeyAndOrderFront>("makeKeyAndOrderFront:")
        .Method<&makeKeyWindow>("makeKeyWindow")
        .Method<&isVisible>("isVisible")
        .Method<&isKey>("isKeyWindow")
        .Method<&isMain>("isMainWindow")
        .Method<&windowNumber>("windowNumber")
        .Method<&occlusionState>("occlusionState")
        .Method<&close>("close")
        .Method<&performClose>("performClose:")
        .Method<&miniaturize>("miniaturize:")
        .Method<&miniaturize>("performMiniaturize:")
        .Method<&deminiaturize>("deminiaturize:")
        .Method<&isMiniaturized>("isMiniaturized")
        .Method<&zoom>("zoom:")
        .Method<&zoom>("performZoom:")
        .Method<&isZoomed>("isZoomed")
        .Method<&toggleFullScreen>("toggleFullScreen:")
        .Method<&invalidateShadow>("invalidateShadow")
        .Method<&effectiveAppearance>("effectiveAppearance")
        .Method<&beginSheet>("beginSheet:completionHandler:")
        .Method<&endSheet>("endSheet:")
        .ClassMethod<&classContentForFrame>("contentRectForFrameRect:styleMask:")
        .ClassMethod<&classFrameForContent>("frameRectForContentRect:styleMask:");
  };
  ClassBuilder<WindowObject> window(rt, "NSWindow", "NSResponder");
  common(window);
  window.Method<&canBecomeKey>("canBecomeKeyWindow")
      .Method<&canBecomeMain>("canBecomeMainWindow")
      .ClassMethod<&setAllowsTabbing>("setAllowsAutomaticWindowTabbing:")
      .ClassMethod<&allowsTabbing>("allowsAutomaticWindowTabbing");
  // Defined after NSWindow, its superclass, from which it inherits everything bound above except
  // the answer to canBecomeMainWindow.
  ClassBuilder<WindowObject>(rt, "NSPanel", "NSWindow")
      .Method<&panelCanBecomeMain>("canBecomeMainWindow");
}

}  // namespace standin::appkit
