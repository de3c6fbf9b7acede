// Making a native window, its content, showing and hiding, closing and the
// teardown.

#include "orvo/internal/darwin/backend/windows/window.h"

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/coords.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/webview/context_menu.h"
#include "orvo/internal/darwin/backend/windows/print_jobs.h"
#include "orvo/internal/darwin/backend/windows/window_drag.h"
#include "orvo/internal/darwin/backend/windows/window_style.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {

// Channels run from 0 to 255 and AppKit wants 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2. The
// divisor is a double because integer division would turn every value below 255 into 0.
Id nsColor(platform::Color c) {
  return sendTyped<Id(double, double, double, double)>(
      classNamed("NSColor"), "colorWithSRGBRed:green:blue:alpha:", c.R / 255.0, c.G / 255.0,
      c.B / 255.0, c.A / 255.0);
}

// Keeps references to the backend and the handler, so both must outlive the record, but its own
// copy of the options. No native object is made here: create() calls shared_from_this(), which
// needs a shared_ptr to own the record already.
window::window(Backend& backend, platform::WindowHandler& handler,
               const platform::WindowOptions& options)
    : b(backend), h(handler), opts(options), trafficLights(options.TrafficLightPosition) {}

window::~window() = default;

base::Result<std::shared_ptr<platform::Window>> Backend::NewWindow(
    const platform::WindowOptions& options, platform::WindowHandler& handler) {
  auto w = std::make_shared<window>(*this, handler, options);
  // Only a window of this backend can be a parent; any other is ignored.
  if (auto* p = dynamic_cast<window*>(options.Parent.get())) w->parent = p->shared_from_this();
  // The parent is set before this call because create() reads it for the collection behaviour and
  // the level.
  withPool([&] { w->create(); });
  return std::static_pointer_cast<platform::Window>(w);
}

// Builds in dependency order: native window, delegate, style, content, position, registration, and
// last the full-screen or zoom request. A flyout takes its own path and runs none of the steps
// below.
void window::create() {
  if (isFlyout()) {
    createFlyout();
    return;
  }
  std::uint64_t mask = styleMaskFor(opts);
  double width = opts.Width, height = opts.Height;
  // Width and Height mean the outer frame unless UseContentSize is set, while the initialiser
  // takes a content size. If the title bar takes 28 points, an 800 by 600 frame gives 800 by 572
  // here.
  if (!opts.UseContentSize) {
    NSRect content = sendTyped<NSRect(NSRect, Word)>(
        classNamed("NSWindow"),
        "contentRectForFrameRect:styleMask:", NSRect{{0, 0}, {width, height}}, mask);
    width = content.Size.Width;
    height = content.Size.Height;
  }
  Owned made = alloc(opts.Panel ? "OrVoPanel" : "OrVoWindow");
  // An init method consumes the reference from alloc and may answer another object, so made gives
  // its reference up. win then holds the resulting reference as a plain Id until cleanup()
  // autoreleases it.
  win = sendTyped<Id(NSRect, Word, Word, bool)>(
      made.take(), "initWithContentRect:styleMask:backing:defer:", NSRect{{0, 0}, {width, height}},
      mask, Word{2}, false);
  // The record owns its reference and cleanup() gives it up. If AppKit also released the window on
  // closing, it would be released once too often.
  send(win, "setReleasedWhenClosed:", boolArg(false));
  delegate = alloc("OrVoWindowDelegate");
  // A window does not retain its delegate; the record's delegate field keeps it alive until the
  // teardown.
  send(win, "setDelegate:", delegate.get());
  send(win, "setTitle:", nsString(opts.Title));
  send(win, "setTabbingMode:", std::int64_t{2});
  bool fullSize = fullSizeContent(opts);
  if (fullSize) {
    send(win, "setTitlebarAppearsTransparent:", boolArg(true));
    send(win, "setTitleVisibility:", std::int64_t{1});
  }
  if (opts.Frameless || (fullSize && opts.HideWindowButtons)) {
    for (Word i = 0; i < 3; ++i) {
      send(send(win, "standardWindowButton:", i), "setHidden:", boolArg(true));
    }
  }
  // An empty toolbar makes the title bar taller, which insets the window buttons. The window
  // retains the toolbar, so the local reference is released straight after.
  if (opts.TitleBarStyle == "hiddenInset" && !opts.Frameless) {
    Id toolbar = send(send(classNamed("NSToolbar"), "alloc"),
                      "initWithIdentifier:", nsString("orvo.titlebar"));
    send(toolbar, "setShowsBaselineSeparator:", boolArg(false));
    send(win, "setToolbar:", toolbar);
    release(toolbar);
  }
  if (opts.MinSize.Width > 0 || opts.MinSize.Height > 0) SetMinimumSize(opts.MinSize);
  if (opts.MaxSize.Width > 0 || opts.MaxSize.Height > 0) SetMaximumSize(opts.MaxSize);
  send(win, "setMovable:", boolArg(opts.Movable));
  if (!opts.Maximizable) SetMaximizable(false);
  if (opts.Panel) send(win, "setHidesOnDeactivate:", boolArg(false));
  bool parentIsFlyout = parent != nullptr && parent->opts.Flyout.has_value();
  send(win, "setCollectionBehavior:", collectionBehaviourFor(opts, parentIsFlyout));
  onTop = opts.AlwaysOnTop;
  applyLevel();
  fillWindow(width, height);
  // Must follow fillWindow(), which makes the view whose layer is rounded and sets the window
  // colour that is read back for that layer.
  if (opts.Frameless) roundContent(opts.CornerRadius);
  if (opts.Center) {
    send(win, "center");
  } else {
    // width and height now hold the content size, so the outer size is read back from the window
    // before the requested top-left position is converted to AppKit coordinates.
    NSRect frame = sendTyped<NSRect()>(win, "frame");
    platform::Rect at{opts.X, opts.Y, roundHalfAway(frame.Size.Width),
                      roundHalfAway(frame.Size.Height)};
    sendTyped<void(NSRect, bool)>(win, "setFrame:display:", rectToMac(at), false);
  }
  if (trafficLights) {
    layoutTrafficLights();
    // cleanup() removes this observer under the same test of trafficLights, so whether the field
    // is set must not change in between, or adding and removing no longer match.
    send(win, "addObserver:forKeyPath:options:context:", delegate.get(),
         nsString("effectiveAppearance"), Word{0}, Word{0});
  }
  auto self = shared_from_this();
  // This registry holds the record strongly, so an open window lives on even if the caller drops
  // its pointer. cleanup() erases the entry.
  b.byDelegate[delegate.get()] = self;
  if (web) b.byWebView[web.get()] = self;
  b.byNSWindow[win] = self;
  // Comes after registration so that delegate calls caused by the transition can find the record.
  // Full screen wins when both options are set.
  if (opts.FullScreen) {
    send(win, "toggleFullScreen:", Id{0});
  } else if (opts.Maximized) {
    send(win, "zoom:", Id{0});
  }
}

void window::fillWindow(double width, double height) {
  send(win, "setHasShadow:", boolArg(opts.HasShadow));
  if (opts.Opacity < 1) sendTyped<void(double)>(win, "setAlphaValue:", opts.Opacity);
  // Transparent wins over BackgroundColor when both are given.
  if (opts.Transparent) {
    send(win, "setOpaque:", boolArg(false));
    send(win, "setBackgroundColor:", send(classNamed("NSColor"), "clearColor"));
  } else if (opts.BackgroundColor) {
    send(win, "setBackgroundColor:", nsColor(*opts.BackgroundColor));
  }
  createContent(width, height);
  send(win, "setContentView:", view.get());
  if (!opts.Vibrancy.empty()) SetVibrancy(opts.Vibrancy);
  if (opts.VibrancyTint) {
    tint = opts.VibrancyTint;
    applyTint();
  }
}

// The content is a plain view whose only subview is the drawn surface or the
// web view.
void window::createContent(double width, double height) {
  view = Owned::adopt(sendTyped<Id(NSRect)>(send(classNamed("NSView"), "alloc"),
                                            "initWithFrame:", NSRect{{0, 0}, {width, height}}));
  // Drawn and web content exclude each other: with a surface, web stays empty, which is why other
  // methods test web before using it.
  if (opts.Surface) {
    surf = createSurface(*this, width, height);
    send(view.get(), "addSubview:", surf->view.get());
    return;
  }
  createWebView(0, 0, width, height);
  send(view.get(), "addSubview:", web.get());
}

// Null for a window with web content.
platform::Surface* window::Surface() { return surf.get(); }

// Clips the content through its layer. The window itself must turn clear, or its square background
// would show behind the corners, so the background colour moves from the window to the layer. A
// radius of zero or less changes nothing.
void window::roundContent(int r) {
  if (r <= 0) return;
  radius = r;
  send(view.get(), "setWantsLayer:", boolArg(true));
  Id layer = send(view.get(), "layer");
  sendTyped<void(double)>(layer, "setCornerRadius:", double(r));
  send(layer, "setCornerCurve:", nsString("continuous"));
  send(layer, "setMasksToBounds:", boolArg(true));
  if (!opts.Transparent) {
    if (opts.BackgroundColor) {
      // Reads the colour from the window, so it has to run before the window's background is set
      // to clear below.
      send(layer, "setBackgroundColor:", send(send(win, "backgroundColor"), "CGColor"));
    } else {
      // With no colour of its own, the window is marked so that refreshSystemBackings() fills it
      // again later.
      systemBacking = true;
      fillSystemBacking();
    }
    send(win, "setOpaque:", boolArg(false));
    send(win, "setBackgroundColor:", send(classNamed("NSColor"), "clearColor"));
  }
  roundEffect();
  // The shadow follows the window's visible shape, which has just changed from square to rounded.
  send(win, "invalidateShadow");
}

void window::roundEffect() {
  if (!effect || radius <= 0) return;
  // A glass effect has a corner radius of its own; other effect views are clipped through their
  // layer.
  if (glass) {
    sendTyped<void(double)>(effect.get(), "setCornerRadius:", double(radius));
    return;
  }
  send(effect.get(), "setWantsLayer:", boolArg(true));
  Id layer = send(effect.get(), "layer");
  sendTyped<void(double)>(layer, "setCornerRadius:", double(radius));
  send(layer, "setCornerCurve:", nsString("continuous"));
  send(layer, "setMasksToBounds:", boolArg(true));
}

// windowBackgroundColor is dynamic, but its CGColor is fixed at the moment of conversion, under
// the current drawing appearance. The application's appearance is therefore made current for the
// conversion and the former one put back. The layer does not follow later changes, so this must
// run again after each.
void window::fillSystemBacking() {
  if (!view) return;
  withPool([&] {
    Id saved = send(classNamed("NSAppearance"), "currentDrawingAppearance");
    bool settable = respondsTo(classNamed("NSAppearance"), "setCurrentDrawingAppearance:");
    if (settable) {
      send(classNamed("NSAppearance"),
           "setCurrentDrawingAppearance:", send(b.app, "effectiveAppearance"));
    }
    Id colour = send(send(classNamed("NSColor"), "windowBackgroundColor"), "CGColor");
    send(send(view.get(), "layer"), "setBackgroundColor:", colour);
    if (settable) send(classNamed("NSAppearance"), "setCurrentDrawingAppearance:", saved);
  });
}

void Backend::refreshSystemBackings() {
  for (const auto& [delegateId, w] : byDelegate) {
    if (w->systemBacking && !w->closed) w->fillSystemBacking();
  }
}

void window::Show() {
  if (closed) return;
  if (isFlyout()) {
    if (popover) {
      showPopover();
    } else {
      showFlyout(flyout.Focusable);
    }
    return;
  }
  if (overFlyout()) {
    showOverFlyout(/*activate=*/true);
    return;
  }
  // Only a modal window with a parent, not yet shown as a sheet, goes on to begin one. A modal
  // window without a parent is shown like an ordinary window, and a second Show() does not begin
  // the sheet again.
  if (parent == nullptr || !opts.Modal || sheet) {
    showAboveParent(/*activate=*/true);
    if (!opts.Panel) send(b.app, "activateIgnoringOtherApps:", boolArg(true));
    return;
  }
  sheet = true;
  send(parent->win, "beginSheet:completionHandler:", win, Id{0});
}

// Unlike Show(), this starts no sheet and does not activate the application; a modal window over
// an ordinary parent is just placed above it.
void window::ShowInactive() {
  if (closed) return;
  if (isFlyout()) {
    if (popover) {
      showPopover();
    } else {
      showFlyout(/*activate=*/false);
    }
    return;
  }
  if (overFlyout()) {
    showOverFlyout(/*activate=*/false);
    return;
  }
  showAboveParent(/*activate=*/false);
}

void window::Hide() {
  if (closed) return;
  if (sheet) {
    sheet = false;
    send(parent->win, "endSheet:", win);
    return;
  }
  // An explicit hide cancels the mark that would bring the window back together with its parent.
  hiddenWithParent = false;
  if (isFlyout()) {
    if (popover) {
      hidePopover();
    } else {
      hideFlyout();
    }
    return;
  }
  if (overFlyout()) leaveFlyout();
  detach();
  send(win, "orderOut:", Id{0});
  hideChildren();
}

// One method serves both roles of the record: with a host it is an embedded web view and has no
// window to close. A sheet is ended on its parent before the window closes.
void window::Close() {
  if (host != nullptr) {
    closeWebView();
    return;
  }
  if (closed) return;
  if (popover) {
    withPool([&] { closePopover(); });
    return;
  }
  if (isFlyout()) hideFlyout();
  if (sheet) {
    sheet = false;
    send(parent->win, "endSheet:", win);
  }
  // AppKit answers with windowWillClose:, which runs the teardown.
  withPool([&] { send(win, "close"); });
}

void window::cleanup() {
  if (closed) return;
  auto self = shared_from_this();  // the registries let go below
  forgetContextWindow(this);
  // Each one leaves webViews as it closes.
  while (!webViews.empty()) webViews.back()->Close();
  if (overFlyout()) leaveFlyout();
  // Set before the remaining steps, so a nested call to cleanup() returns at once.
  closed = true;
  releaseChildren();
  stopPage();
  if (trafficLights) {
    send(win, "removeObserver:forKeyPath:", delegate.get(), nsString("effectiveAppearance"));
  }
  if (web) {
    withPool([&] {
      // The content controller retains its message handlers, so they are removed by the names they
      // were added under, or they would stay alive with it.
      send(ucc.get(), "removeScriptMessageHandlerForName:", nsString("orvo"));
      if (opts.PictureInPicture) {
        send(ucc.get(), "removeScriptMessageHandlerForName:", nsString("orvoPictureInPicture"));
      }
      send(ucc.get(), "removeAllUserScripts");
    });
    send(web.get(), "stopLoading");
    send(web.get(), "setNavigationDelegate:", Id{0});
    send(web.get(), "setUIDelegate:", Id{0});
  }
  if (popover) {
    cleanupPopover();
  } else {
    send(win, "setDelegate:", Id{0});
    // A modal window over a flyout is not one of the flyout's children.
    if (!overFlyout() && parent != nullptr && !parent->closed) {
      send(parent->win, "removeChildWindow:", win);
    }
    b.byNSWindow.erase(win);
  }
  // Both entries are keyed by the object's Id, so they go before web is reset and the delegate is
  // given up.
  b.byDelegate.erase(delegate.get());
  if (web) b.byWebView.erase(web.get());
  ucc.reset();
  // Runs the waiting completions right here, with closed already true. The jobs stay registered
  // until finishPrintJob() takes them out.
  failPrintJobs(this);
  forgetDrag(*this);
  // The surface is destroyed but surf is not reset, so Surface() still answers the same pointer on
  // a closed record.
  if (surf != nullptr) surf->destroy();
  effect.reset();
  web.reset();
  view.reset();
  // AppKit is still inside windowWillClose: on both (a popover's window is
  // the popover's own).
  send(delegate.take(), "autorelease");
  if (win != 0) send(win, "autorelease");
}

// Makes the title bar container as high as a button plus Y above and below it, which centres the
// buttons. With Y 12 and buttons 14 high the strip is 38, and in a window 600 high it starts at
// 562, as AppKit counts from the bottom.
void window::layoutTrafficLights() {
  if (!trafficLights || closed) return;
  if ((static_cast<Word>(send(win, "styleMask")) & kStyleFullScreen) != 0) return;
  Id close = send(win, "standardWindowButton:", Word{0});
  if (close == 0) return;
  Id container = send(send(close, "superview"), "superview");
  if (container == 0) return;
  NSRect closeFrame = sendTyped<NSRect()>(close, "frame");
  double strip = 2.0 * trafficLights->Y + closeFrame.Size.Height;
  NSRect windowFrame = sendTyped<NSRect()>(win, "frame");
  NSRect c = sendTyped<NSRect()>(container, "frame");
  sendTyped<void(NSRect)>(
      container,
      "setFrame:", NSRect{{c.Origin.X, windowFrame.Size.Height - strip}, {c.Size.Width, strip}});
  Id mini = send(win, "standardWindowButton:", Word{1});
  // The spacing is measured between two buttons before either is moved, and a shift keeps it, so
  // repeated layouts agree. With close at 20, miniaturise at 40 and X 16, the buttons land at 16,
  // 36 and 56.
  double spacing = sendTyped<NSRect()>(mini, "frame").Origin.X - closeFrame.Origin.X;
  for (Word i = 0; i < 3; ++i) {
    Id button = send(win, "standardWindowButton:", i);
    NSRect f = sendTyped<NSRect()>(button, "frame");
    f.Origin = {trafficLights->X + double(i) * spacing, double(trafficLights->Y)};
    sendTyped<void(NSRect)>(button, "setFrame:", f);
  }
}

}  // namespace orvo::darwin::backend
