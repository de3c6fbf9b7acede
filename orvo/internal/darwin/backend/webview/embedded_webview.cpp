// Web views embedded in a drawn window: each is a window record with a host,
// sharing the host's NSWindow. Its page sits in two flipped containers inside
// the host's content view, directly below the surface view, so drawn content
// covers it wherever the surface paints: the clip is the visible rectangle and
// the pane is where the page lies, its bounds the page's layout size so that
// the page is scaled when the two differ. The pane's layer rounds the corners.
//
// Thread contract: main thread only.

#include <algorithm>
#include <cmath>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {
namespace {

// An OrVoClipView, layer-backed and masking to its bounds; owned.
Owned newContainer() {
  Owned v = Owned::adopt(
      sendTyped<Id(NSRect)>(send(classNamed("OrVoClipView"), "alloc"), "initWithFrame:", NSRect{}));
  send(v.get(), "setWantsLayer:", boolArg(true));
  send(send(v.get(), "layer"), "setMasksToBounds:", boolArg(true));
  return v;
}

void clearMask(window& v) {
  if (!v.mask) return;
  send(send(v.pane.get(), "layer"), "setMask:", Id{0});
  v.mask.reset();
}

// The Core Graphics path functions, bound on first use.
struct PathFns {
  Id (*create)() = nullptr;
  void (*moveTo)(Id, const void*, double, double) = nullptr;
  void (*arcTo)(Id, const void*, double, double, double, double, double) = nullptr;
  void (*close)(Id) = nullptr;
  void (*release)(Id) = nullptr;
};

const PathFns& pathFns() {
  static const PathFns fns = [] {
    PathFns f;
    void* cg = mustDlopen("/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics");
    bindSymbol(f.create, cg, "CGPathCreateMutable");
    bindSymbol(f.moveTo, cg, "CGPathMoveToPoint");
    bindSymbol(f.arcTo, cg, "CGPathAddArcToPoint");
    bindSymbol(f.close, cg, "CGPathCloseSubpath");
    bindSymbol(f.release, cg, "CGPathRelease");
    return f;
  }();
  return fns;
}

NSPoint midpoint(NSPoint a, NSPoint b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }

// Uneven radii: a shape layer, made once per web view, masks the pane with
// a path through the converted corners; only its path changes afterwards.
void maskPane(window& v, Id layer, NSPoint (&at)[4], const platform::CornerRadii& radii, double k) {
  NSRect lb = sendTyped<NSRect()>(layer, "bounds");
  for (NSPoint& p : at) p = {p.X + lb.Origin.X, p.Y + lb.Origin.Y};
  const PathFns& f = pathFns();
  Id path = f.create();
  NSPoint start = midpoint(at[3], at[0]);
  f.moveTo(path, nullptr, start.X, start.Y);
  for (std::size_t i = 0; i < 4; ++i) {
    NSPoint towards = midpoint(at[i], at[(i + 1) % 4]);
    double r = radii[i] > 0 ? radii[i] * k : 0;
    f.arcTo(path, nullptr, at[i].X, at[i].Y, towards.X, towards.Y, r);
  }
  f.close(path);
  Id transaction = classNamed("CATransaction");
  send(transaction, "begin");
  send(transaction, "setDisableActions:", boolArg(true));
  if (!v.mask) {
    v.mask = Owned::adopt(send(classNamed("CAShapeLayer"), "new"));
    send(layer, "setMask:", v.mask.get());
  }
  sendTyped<void(NSRect)>(v.mask.get(), "setFrame:", lb);
  send(v.mask.get(), "setPath:", path);
  send(transaction, "commit");
  f.release(path);
}

// The layer corner a converted page corner landed on, from its diagonal
// opposite: min-x min-y 1, max-x min-y 2, min-x max-y 4, max-x max-y 8.
Word layerCorner(NSPoint p, NSPoint opposite) {
  bool maxX = p.X > opposite.X;
  bool maxY = p.Y > opposite.Y;
  return Word{1} << ((maxX ? 1 : 0) + (maxY ? 2 : 0));
}

// Rounds the pane's corners for a page of w by h; radii in page units,
// top-left, top-right, bottom-right, bottom-left.
void roundPane(window& v, double w, double h, const platform::CornerRadii& radii) {
  Id layer = send(v.pane.get(), "layer");
  bool none = std::all_of(radii.begin(), radii.end(), [](double r) { return !(r > 0); });
  // A page without width has no corner scale: it is left unrounded.
  if (none || !(w > 0)) {
    sendTyped<void(double)>(layer, "setCornerRadius:", 0.0);
    clearMask(v);
    return;
  }
  NSPoint page[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  NSPoint at[4];
  for (int i = 0; i < 4; ++i) {
    at[i] = sendTyped<NSPoint(NSPoint)>(v.pane.get(), "convertPointToLayer:", page[i]);
  }
  double k = std::abs(at[1].X - at[0].X) / w;
  double largest = 0;
  bool uniform = true;
  for (double r : radii) {
    if (!(r > 0)) continue;
    if (largest > 0 && r != largest) uniform = false;
    largest = std::max(largest, r);
  }
  if (!uniform) {
    sendTyped<void(double)>(layer, "setCornerRadius:", 0.0);
    maskPane(v, layer, at, radii, k);
    return;
  }
  clearMask(v);
  sendTyped<void(double)>(layer, "setCornerRadius:", largest * k);
  send(layer, "setCornerCurve:", nsString("continuous"));
  Word corners = 0;
  for (int i = 0; i < 4; ++i) {
    if (radii[std::size_t(i)] > 0) corners |= layerCorner(at[i], at[(i + 2) % 4]);
  }
  send(layer, "setMaskedCorners:", corners);
}

// Puts the clips in back-to-front order directly below the surface view;
// a steady order costs one walk over the content view's subviews. Whether
// it moved them.
bool stackWebViews(window& host, const std::vector<window*>& shown) {
  if (shown.size() < 2) return false;
  Id content = host.view.get();
  Id subviews = send(content, "subviews");
  std::size_t next = 0;
  Word n = static_cast<Word>(sendInt(subviews, "count"));
  for (Word i = 0; i < n && next < shown.size(); ++i) {
    if (send(subviews, "objectAtIndex:", i) == shown[next]->clip.get()) ++next;
  }
  if (next == shown.size()) return false;
  Id responder = send(host.win, "firstResponder");
  Id surfaceView = host.surf->view.get();
  for (window* v : shown) {
    Id c = retain(v->clip.get());
    send(c, "removeFromSuperview");
    send(content, "addSubview:positioned:relativeTo:", c, std::int64_t{-1}, surfaceView);
    release(c);
  }
  if (responder != 0 && send(host.win, "firstResponder") != responder) {
    send(host.win, "makeFirstResponder:", responder);
  }
  return true;
}

constexpr std::string_view kClipClass = "OrVoClipView";

// An embedded web view whose host is live and drawn; null otherwise.
window* liveEmbedded(const std::shared_ptr<window>& v) {
  if (v == nullptr || v->host == nullptr || v->closed || v->host->closed) return nullptr;
  return v->host->surf != nullptr ? v.get() : nullptr;
}

// The embedded web view whose clip or pane a view is.
window* embeddedOfContainer(Id view) {
  Backend* b = current();
  if (b == nullptr) return nullptr;
  for (const auto& [key, v] : b->byDelegate) {
    if (v->host != nullptr && (v->clip.get() == view || v->pane.get() == view)) {
      return liveEmbedded(v);
    }
  }
  return nullptr;
}

// The registered web view a view lies in (the view or a superview).
std::shared_ptr<window> webViewOf(Id view) {
  Backend* b = current();
  if (b == nullptr) return nullptr;
  for (Id v = view; v != 0; v = send(v, "superview")) {
    if (auto w = b->windowByWebView(v)) return w;
    if (!respondsTo(v, "superview")) break;
  }
  return nullptr;
}

platform::SurfaceEvent webViewEvent(platform::SurfaceEventKind kind, window& v) {
  platform::SurfaceEvent e;
  e.Kind = kind;
  e.WebView = &v;
  return e;
}

// A press on the page goes to the drawing first, as a press on the web view's
// element, then to the page.
void embeddedPress(Id self, Sel cmd, Id event, int button) {
  Backend* b = current();
  if (window* v = b == nullptr ? nullptr : liveEmbedded(b->windowByWebView(self))) {
    surface& s = *v->host->surf;
    NSPoint at = s.location(event);
    platform::SurfaceEvent e;
    e.Kind = platform::EventWebViewPress;
    e.X = at.X;
    e.Y = at.Y;
    e.Button = button;
    e.Mods = eventMods(event);
    s.sendEvent(e);
  }
  sendSuperTyped<void(Id)>(self, "OrVoWebView", cmd, event);
}

// The page's hover ends as if the pointer had left the window: a
// mouse-exited far outside any content, which only the page sees.
void leavePage(Id self, window& v, Id event) {
  constexpr Word kMouseExited = 9;
  withPool([&] {
    Id exit = sendTyped<Id(Word, NSPoint, Word, double, std::int64_t, Id, std::int64_t,
                           std::int64_t, Id)>(
        classNamed("NSEvent"),
        "enterExitEventWithType:location:modifierFlags:timestamp:windowNumber:context:"
        "eventNumber:trackingNumber:userData:",
        kMouseExited, NSPoint{-100000, -100000}, Word{0}, sendTyped<double()>(event, "timestamp"),
        sendInt(v.win, "windowNumber"), Id{0}, std::int64_t{0}, std::int64_t{0}, Id{0});
    sendSuperTyped<void(Id)>(self, "OrVoWebView", sel("mouseExited:"), exit);
  });
}

// Moves over a part of the page that drawn content covers belong to the
// drawing: the page must neither hover nor set the cursor there.
void embeddedPointer(Id self, Sel cmd, Id event) {
  Backend* b = current();
  std::shared_ptr<window> v = b == nullptr ? nullptr : b->windowByWebView(self);
  if (v != nullptr && v->host != nullptr && v->host->surf != nullptr) {
    surface& s = *v->host->surf;
    NSPoint at = s.location(event);
    if (s.webViewAt(at.X, at.Y) != v.get()) {
      if (v->pointerIn) {
        v->pointerIn = false;
        leavePage(self, *v, event);
      }
      return;
    }
    v->pointerIn = true;
  }
  sendSuperTyped<void(Id)>(self, "OrVoWebView", cmd, event);
}

// Focus leaves the page by Tab when AppKit looks past its last element.
bool tabOut(Id view, bool backwards) {
  window* v = liveEmbedded(webViewOf(view));
  if (v == nullptr) return false;
  surface& s = *v->host->surf;
  send(v->win, "makeFirstResponder:", s.view.get());
  platform::SurfaceEvent e = webViewEvent(platform::EventWebViewTabOut, *v);
  e.Key = platform::KeyTab;
  e.Mods = backwards ? platform::ModShift : platform::ModNone;
  s.sendEvent(e);
  return true;
}

// A key the page left alone, other than Tab, goes to the drawing.
void unhandledKey(Id self, Sel cmd, Id event) {
  window* v = embeddedOfContainer(self);
  if (v == nullptr || keyOfEvent(event) == platform::KeyTab) {
    sendSuperTyped<void(Id)>(self, kClipClass, cmd, event);
    return;
  }
  platform::SurfaceEvent e = webViewEvent(platform::EventWebViewKey, *v);
  e.Key = keyOfEvent(event);
  e.PhysicalKey = physicalKeyOfEvent(event);
  e.Mods = eventMods(event);
  e.Repeat = sendBool(event, "isARepeat");
  v->host->surf->sendEvent(e);
}

void unhandledCommand(Id self, Sel cmd, Id) {
  window* v = embeddedOfContainer(self);
  if (v == nullptr) {
    Id next = send(self, "nextResponder");
    if (next != 0) sendTyped<void(Sel)>(next, "doCommandBySelector:", cmd);
    return;
  }
  platform::SurfaceEvent e = webViewEvent(platform::EventWebViewKey, *v);
  e.Key = platform::KeyEscape;
  v->host->surf->sendEvent(e);
}

}  // namespace

std::vector<objcMethod> embeddedPressMethods() {
  using Self = Id;
  return {
      method("mouseDown:", [](Self self, Sel cmd, Id e) { embeddedPress(self, cmd, e, 0); }),
      method("rightMouseDown:", [](Self self, Sel cmd, Id e) { embeddedPress(self, cmd, e, 1); }),
      method("otherMouseDown:", [](Self self, Sel cmd, Id e) { embeddedPress(self, cmd, e, 2); })};
}

std::vector<objcMethod> embeddedPointerMethods() {
  return {method("mouseMoved:", &embeddedPointer), method("mouseEntered:", &embeddedPointer),
          method("cursorUpdate:", &embeddedPointer)};
}

std::vector<objcMethod> embeddedKeyViewMethods(bool panel) {
  using Self = Id;
  if (panel) {
    return {method("selectKeyViewFollowingView:",
                   [](Self self, Sel cmd, Id view) {
                     if (!tabOut(view, false))
                       sendSuperTyped<void(Id)>(self, "OrVoPanel", cmd, view);
                   }),
            method("selectKeyViewPrecedingView:", [](Self self, Sel cmd, Id view) {
              if (!tabOut(view, true)) sendSuperTyped<void(Id)>(self, "OrVoPanel", cmd, view);
            })};
  }
  return {method("selectKeyViewFollowingView:",
                 [](Self self, Sel cmd, Id view) {
                   if (!tabOut(view, false))
                     sendSuperTyped<void(Id)>(self, "OrVoWindow", cmd, view);
                 }),
          method("selectKeyViewPrecedingView:", [](Self self, Sel cmd, Id view) {
            if (!tabOut(view, true)) sendSuperTyped<void(Id)>(self, "OrVoWindow", cmd, view);
          })};
}

objcMethod embeddedAccessParentMethod() {
  return method("accessibilityParent", [](Id self, Sel cmd) -> Id {
    Backend* b = current();
    std::shared_ptr<window> v = b == nullptr ? nullptr : b->windowByWebView(self);
    if (v != nullptr && v->accessParent != 0) return v->accessParent;
    return sendSuperTyped<Id()>(self, "OrVoWebView", cmd);
  });
}

void registerClipViewClass() {
  using Self = Id;
  classDef("OrVoClipView", "NSView", {},
           {method("isFlipped", [](Self, Sel) { return true; }), method("keyDown:", &unhandledKey),
            method("cancelOperation:", &unhandledCommand),
            // Invisible to accessibility: the surface's tree reaches the page.
            method("accessibilityChildren",
                   [](Self, Sel) -> Id { return send(classNamed("NSArray"), "array"); })});
}

base::Result<std::shared_ptr<platform::WebView>> surface::NewWebView(
    const platform::WindowOptions& options, platform::WindowHandler& handler) {
  auto v = std::make_shared<window>(w.b, handler, options);
  v->win = w.win;
  v->host = w.shared_from_this();
  withPool([&] {
    v->delegate = Owned::adopt(send(send(classNamed("OrVoWindowDelegate"), "alloc"), "init"));
    v->createWebView(0, 0, 0, 0);
    send(v->web.get(), "setAutoresizingMask:", Word{0});
    v->clip = newContainer();
    send(v->clip.get(), "setAutoresizingMask:", Word{8});
    send(v->clip.get(), "setHidden:", boolArg(true));
    v->pane = newContainer();
    if (options.BackgroundColor && !options.Transparent) {
      send(send(v->pane.get(), "layer"),
           "setBackgroundColor:", send(nsColor(*options.BackgroundColor), "CGColor"));
    }
    send(v->pane.get(), "addSubview:", v->web.get());
    send(v->clip.get(), "addSubview:", v->pane.get());
    send(w.view.get(), "addSubview:positioned:relativeTo:", v->clip.get(), std::int64_t{-1},
         view.get());
  });
  w.b.byDelegate[v->delegate.get()] = v;
  w.b.byWebView[v->web.get()] = v;
  w.webViews.push_back(v);
  return std::shared_ptr<platform::WebView>(v);
}

void surface::PlaceWebViews(const std::vector<platform::WebViewPlacement>& placements) {
  if (w.closed) return;
  placed = placements;
  double height = sendTyped<NSRect()>(w.view.get(), "bounds").Size.Height;
  std::vector<window*> shown;
  withPool([&] {
    for (const platform::WebViewPlacement& p : placements) {
      auto* v = dynamic_cast<window*>(p.WebView);
      if (v == nullptr || v->host.get() != &w || v->closed) continue;
      auto [pw, ph] = p.Size();
      sendTyped<void(NSRect)>(
          v->clip.get(),
          "setFrame:", NSRect{{p.Clip.X, height - p.Clip.Y - p.Clip.H}, {p.Clip.W, p.Clip.H}});
      sendTyped<void(NSRect)>(
          v->pane.get(), "setFrame:",
          NSRect{{p.Frame.X - p.Clip.X, p.Frame.Y - p.Clip.Y}, {p.Frame.W, p.Frame.H}});
      sendTyped<void(NSSize)>(v->pane.get(), "setBoundsSize:", NSSize{pw, ph});
      sendTyped<void(NSRect)>(v->web.get(), "setFrame:", NSRect{{0, 0}, {pw, ph}});
      roundPane(*v, pw, ph, p.Radii);
      if (sendBool(v->clip.get(), "isHidden")) send(v->clip.get(), "setHidden:", boolArg(false));
      shown.push_back(v);
    }
    for (const std::shared_ptr<window>& v : w.webViews) {
      if (v->closed || std::find(shown.begin(), shown.end(), v.get()) != shown.end()) continue;
      if (sendBool(v->clip.get(), "isHidden")) continue;
      if (v->hasKeyboard()) send(w.win, "makeFirstResponder:", view.get());
      send(v->clip.get(), "setHidden:", boolArg(true));
    }
    // The glass views go back above the web views they were moved below.
    if (stackWebViews(w, shown)) stackGlass(glassShown, /*force=*/true);
  });
}

window* surface::webViewAt(double x, double y) {
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    if (!it->At(x, y)) continue;
    auto* v = dynamic_cast<window*>(it->WebView);
    if (v != nullptr && v->host.get() == &w && !v->closed) return v;
  }
  return nullptr;
}

void window::TabInto(platform::TabDirection direction) {
  if (closed || host == nullptr || host->surf == nullptr) return;
  Id surfaceView = host->surf->view.get();
  withPool([&] {
    if (direction == platform::TabDirection::kFirst) {
      send(surfaceView, "setNextKeyView:", web.get());
      send(win, "selectKeyViewFollowingView:", surfaceView);
    } else {
      send(web.get(), "setNextKeyView:", surfaceView);
      send(win, "selectKeyViewPrecedingView:", surfaceView);
    }
  });
}

bool window::hasKeyboard() {
  if (!web) return false;
  Id responder = send(win, "firstResponder");
  for (Id r = responder; r != 0; r = send(r, "superview")) {
    if (r == web.get()) return true;
    if (!respondsTo(r, "superview")) break;
  }
  return false;
}

void window::closeWebView() {
  if (closed) return;
  closed = true;
  auto self = shared_from_this();  // the registries let go below
  withPool([&] {
    if (host->surf != nullptr && !host->closed && hasKeyboard()) {
      send(win, "makeFirstResponder:", host->surf->view.get());
    }
    stopPage();
    send(ucc.get(), "removeScriptMessageHandlerForName:", nsString("orvo"));
    if (opts.PictureInPicture) {
      send(ucc.get(), "removeScriptMessageHandlerForName:", nsString("orvoPictureInPicture"));
    }
    send(ucc.get(), "removeAllUserScripts");
    send(web.get(), "stopLoading");
    send(web.get(), "setNavigationDelegate:", Id{0});
    send(web.get(), "setUIDelegate:", Id{0});
    send(clip.get(), "removeFromSuperview");
    b.byDelegate.erase(delegate.get());
    b.byWebView.erase(web.get());
    lastMouseDown.reset();
    ucc.reset();
    web.reset();
    mask.reset();
    pane.reset();
    clip.reset();
    send(delegate.take(), "autorelease");
  });
  std::erase_if(host->webViews, [&](const std::shared_ptr<window>& v) { return v.get() == this; });
  if (host->surf != nullptr) {
    std::erase_if(host->surf->placed, [&](const platform::WebViewPlacement& p) {
      return p.WebView == static_cast<platform::WebView*>(this);
    });
  }
}

}  // namespace orvo::darwin::backend
