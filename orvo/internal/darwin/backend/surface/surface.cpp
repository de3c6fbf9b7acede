// The surface record: making and tearing down the view, frame pacing, the
// software presentation path and the surface's queries.

#include "orvo/internal/darwin/backend/surface/surface.h"

#include <cmath>

#include "orvo/internal/darwin/backend/access/access.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/cf.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo::darwin::backend {
namespace {

constexpr std::string_view kCoreFoundation =
    "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation";
constexpr std::string_view kCoreGraphics =
    "/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics";
constexpr std::string_view kCarbon = "/System/Library/Frameworks/Carbon.framework/Carbon";

// Main thread only.
std::uint64_t gPassCount = 0;
bool gPassArmed = false;

void passEnded(Id, Word, void*) {
  ++gPassCount;
  gPassArmed = false;
}

// Once the frame of this run-loop pass is drawn, the pass count moves on
// when the pass ends, so a layer update later in the same pass draws nothing.
void armPass() {
  if (gPassArmed) return;
  const detail::SurfaceFns& f = detail::surfaceFns();
  Id observer = f.CFRunLoopObserverCreate(0, 160, 0, 2000001, &passEnded, nullptr);
  if (observer == 0) return;
  const CF& c = cf();
  f.CFRunLoopAddObserver(c.CFRunLoopGetMain(), observer, c.kCFRunLoopCommonModes);
  c.CFRelease(observer);
  gPassArmed = true;
}

}  // namespace

namespace detail {

const SurfaceFns& surfaceFns() {
  static const SurfaceFns fns = [] {
    SurfaceFns f;
    void* cg = mustDlopen(kCoreGraphics);
    void* cfLib = mustDlopen(kCoreFoundation);
    void* carbon = mustDlopen(kCarbon);
    bindSymbol(f.CGImageCreate, cg, "CGImageCreate");
    bindSymbol(f.CGImageRelease, cg, "CGImageRelease");
    bindSymbol(f.CGDataProviderCreateWithCFData, cg, "CGDataProviderCreateWithCFData");
    bindSymbol(f.CGDataProviderRelease, cg, "CGDataProviderRelease");
    bindSymbol(f.CFDataCreate, cfLib, "CFDataCreate");
    bindSymbol(f.CGEventGetIntegerValueField, cg, "CGEventGetIntegerValueField");
    bindSymbol(f.KBGetLayoutType, carbon, "KBGetLayoutType");
    bindSymbol(f.LMGetKbdType, carbon, "LMGetKbdType");
    bindSymbol(f.CFRunLoopObserverCreate, cfLib, "CFRunLoopObserverCreate");
    bindSymbol(f.CFRunLoopAddObserver, cfLib, "CFRunLoopAddObserver");
    bindSymbol(f.CFAbsoluteTimeGetCurrent, cfLib, "CFAbsoluteTimeGetCurrent");
    void* objc = mustDlopen("/usr/lib/libobjc.A.dylib");
    bindSymbol(f.object_getClass, objc, "object_getClass");
    bindSymbol(f.class_copyMethodList, objc, "class_copyMethodList");
    bindSymbol(f.method_getName, objc, "method_getName");
    bindSymbol(f.sel_getName, objc, "sel_getName");
    Id (*createWithName)(Id) = nullptr;
    bindSymbol(createWithName, cg, "CGColorSpaceCreateWithName");
    f.srgb = createWithName(constString(cg, "kCGColorSpaceSRGB"));
    return f;
  }();
  return fns;
}

std::uint64_t passCount() { return gPassCount; }

std::int64_t nowNanos() { return std::llround(surfaceFns().CFAbsoluteTimeGetCurrent() * 1e9); }

}  // namespace detail

surface::surface(window& owner) : w(owner) {}

surface::~surface() = default;

std::unique_ptr<surface> createSurface(window& w, double width, double height) {
  detail::surfaceFns();
  auto s = std::make_unique<surface>(w);
  withPool([&] {
    s->view =
        Owned::adopt(sendTyped<Id(NSRect)>(send(classNamed("OrVoSurfaceView"), "alloc"),
                                           "initWithFrame:", NSRect{{0, 0}, {width, height}}));
    send(s->view.get(), "setWantsLayer:", boolArg(true));
    send(s->view.get(), "setLayerContentsRedrawPolicy:", Word{2});
    send(s->view.get(), "setAutoresizingMask:", Word{18});
    send(send(s->view.get(), "layer"), "setContentsGravity:", nsString("resize"));
    s->tracking = Owned::adopt(sendTyped<Id(NSRect, Word, Id, Id)>(
        send(classNamed("NSTrackingArea"), "alloc"),
        "initWithRect:options:owner:userInfo:", NSRect{}, Word{583}, s->view.get(), Id{0}));
    send(s->view.get(), "addTrackingArea:", s->tracking.get());
    if (respondsTo(s->view.get(), "displayLinkWithTarget:selector:")) {
      s->link = Owned::retained(
          send(s->view.get(), "displayLinkWithTarget:selector:", s->view.get(), sel("orvoTick:")));
      send(s->link.get(), "setPaused:", boolArg(true));
      send(s->link.get(), "addToRunLoop:forMode:", send(classNamed("NSRunLoop"), "mainRunLoop"),
           cf().kCFRunLoopCommonModes);
    }
    Id types = nsArray(std::vector<Id>{nsString("public.file-url")});
    send(s->view.get(), "registerForDraggedTypes:", types);
  });
  w.b.bySurface[s->view.get()] = s.get();
  w.b.watchCommandKeyUps();
  return s;
}

surface* surfaceOf(Id view) {
  Backend* b = current();
  if (b == nullptr) return nullptr;
  auto it = b->bySurface.find(view);
  if (it == b->bySurface.end() || it->second->w.closed) return nullptr;
  return it->second;
}

void surface::destroy() {
  CancelDataDrag();
  forgetDataDrag();
  destroyAccess();
  destroyGlass();
  if (link) {
    send(link.get(), "invalidate");
    link.reset();
  }
  send(view.get(), "removeTrackingArea:", tracking.get());
  tracking.reset();
  w.b.bySurface.erase(view.get());
  view.reset();
}

bool surface::sendEvent(const platform::SurfaceEvent& e) {
  if (w.closed) return false;
  return w.h.SurfaceEvent(e);
}

void surface::frameNow(bool paced) {
  resized = false;
  framePass = gPassCount;
  armPass();
  lastFrame = detail::nowNanos();
  if (w.closed) {
    deferred = false;
    return;
  }
  platform::SurfaceEvent e;
  e.Kind = platform::EventFrame;
  e.Paced = paced;
  bool owed = sendEvent(e);
  deferred = paced && owed;
}

std::int64_t surface::refresh() {
  auto rate = static_cast<std::int64_t>(RefreshRate());
  if (rate <= 0) rate = 60;
  if (rate < 30) rate = 30;
  return 1'000'000'000 / rate;
}

void surface::RequestFrame() {
  if (w.closed) return;
  std::int64_t elapsed = detail::nowNanos() - lastFrame;
  std::int64_t period = refresh();
  if (link) {
    if (linkRunning) {
      due = true;
      return;
    }
    if (elapsed > 2 * period) {
      if (!Occluded() || !drawn) {
        drawSoon();
        return;
      }
    }
    linkRunning = true;
    due = true;
    send(link.get(), "setPaused:", boolArg(false));
    return;
  }
  if (timing) return;
  std::int64_t remaining = period - elapsed;
  if (remaining <= 0) {
    drawSoon();
    return;
  }
  timing = true;
  withPool([&] {
    Id timer = sendTyped<Id(double, Id, Sel, Id, bool)>(
        classNamed("NSTimer"),
        "timerWithTimeInterval:target:selector:userInfo:repeats:", double(remaining) / 1e9,
        view.get(), sel("orvoTimer:"), Id{0}, false);
    send(send(classNamed("NSRunLoop"), "mainRunLoop"), "addTimer:forMode:", timer,
         cf().kCFRunLoopCommonModes);
  });
}

void surface::drawSoon() {
  soonAfter = lastFrame;
  if (soon) return;
  soon = true;
  Id v = view.get();
  w.b.post([v] {
    surface* s = surfaceOf(v);
    if (s == nullptr) return;
    s->soon = false;
    if (s->lastFrame == s->soonAfter) s->frameNow(/*paced=*/false);
  });
}

void surface::FrameNow() {
  if (!w.closed) frameNow(/*paced=*/false);
}

void surface::SetFrameRate(double rate) {
  if (!link) return;
  float r = rate > 0 ? float(rate) : 0.0f;
  sendTyped<void(caFrameRateRange)>(link.get(),
                                    "setPreferredFrameRateRange:", caFrameRateRange{r, r, r});
}

double surface::scale() {
  double s = sendTyped<double()>(w.win, "backingScaleFactor");
  return s > 0 ? s : 1;
}

// Once the window is closed its native window may be gone: the queries
// answer neutral values and frames are dropped.
platform::SurfaceSize surface::Size() {
  if (w.closed) return {};
  NSRect b = sendTyped<NSRect()>(view.get(), "bounds");
  return {b.Size.Width, b.Size.Height, scale()};
}

double surface::RefreshRate() {
  if (w.closed) return 0;
  Id screen = send(w.win, "screen");
  if (screen == 0 || !respondsTo(screen, "maximumFramesPerSecond")) return 0;
  return double(sendInt(screen, "maximumFramesPerSecond"));
}

bool surface::Occluded() {
  if (w.closed) return true;
  return (static_cast<Word>(send(w.win, "occlusionState")) & 2) == 0;
}

bool surface::WideGamut() {
  if (w.closed) return false;
  Id screen = send(w.win, "screen");
  if (screen == 0 || !respondsTo(screen, "canRepresentDisplayGamut:")) return false;
  return sendBool(screen, "canRepresentDisplayGamut:", Word{2});
}

platform::SurfaceNative surface::Native() {
  platform::SurfaceNative n;
  n.View = view.get();
  n.Layer = send(view.get(), "layer");
  return n;
}

Id surface::metalLayer() {
  Id sublayers = send(send(view.get(), "layer"), "sublayers");
  if (sublayers == 0 || !hasClass("CAMetalLayer")) return 0;
  for (Id layer : arrayItems(sublayers)) {
    if (sendBool(layer, "isKindOfClass:", classNamed("CAMetalLayer"))) return layer;
  }
  return 0;
}

bool surface::presentsWithTransaction() {
  Id layer = metalLayer();
  return layer != 0 && sendBool(layer, "presentsWithTransaction");
}

void surface::PresentPixels(std::span<const uint8_t> pixels, int stride, int width, int height) {
  if (w.closed || pixels.empty() || width <= 0 || height <= 0 || stride <= 0) return;
  std::size_t needed = std::size_t(stride) * std::size_t(height);
  if (pixels.size() < needed) return;
  const detail::SurfaceFns& f = detail::surfaceFns();
  Id data = f.CFDataCreate(0, pixels.data(), std::int64_t(needed));
  Id provider = f.CGDataProviderCreateWithCFData(data);
  Id image = f.CGImageCreate(std::size_t(width), std::size_t(height), 8, 32, std::size_t(stride),
                             f.srgb, 0x2002, provider, nullptr, false, 0);
  Id layer = send(view.get(), "layer");
  sendTyped<void(double)>(layer, "setContentsScale:", scale());
  send(layer, "setContents:", image);
  f.CGImageRelease(image);
  f.CGDataProviderRelease(provider);
  cf().CFRelease(data);
}

void surfaceKeyChanged(window& w, bool becameKey) {
  if (w.surf == nullptr || w.closed) return;
  if (send(w.win, "firstResponder") != w.surf->view.get()) return;
  platform::SurfaceEvent e;
  e.Kind = becameKey ? platform::EventFocus : platform::EventBlur;
  w.surf->sendEvent(e);
}

platform::Modifiers eventMods(Id event) {
  Word flags = send(event, "modifierFlags");
  return platform::Modifiers((flags >> 17) & 0xF);
}

}  // namespace orvo::darwin::backend
