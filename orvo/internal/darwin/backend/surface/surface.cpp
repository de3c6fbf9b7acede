// The surface record: making and tearing down the view, frame pacing, the
// software presentation path and the surface's queries.

#include "orvo/internal/darwin/backend/surface/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// Patches over a whole image before the next frame is shown whole again:
// past this many layers, or half the frame's area, compositing them costs
// more than one copy of the frame.
constexpr std::size_t kMaxPatches = 32;

// A CGImage of rows of blue, green, red, alpha (premultiplied), copied.
Id newImage(const std::uint8_t* rows, std::size_t size, int width, int height, int stride) {
  const detail::SurfaceFns& f = detail::surfaceFns();
  Id data = f.CFDataCreate(0, rows, std::int64_t(size));
  Id provider = f.CGDataProviderCreateWithCFData(data);
  Id image = f.CGImageCreate(std::size_t(width), std::size_t(height), 8, 32, std::size_t(stride),
                             f.srgb, 0x2002, provider, nullptr, false, 0);
  f.CGDataProviderRelease(provider);
  cf().CFRelease(data);
  return image;
}

// r grown to whole points (multiples of step pixels) and cut to the frame, so
// that a patch's frame in points is exact; empty when nothing is left.
platform::Rect wholePoints(platform::Rect r, int step, int width, int height) {
  int x0 = std::max(r.X, 0) / step * step;
  int y0 = std::max(r.Y, 0) / step * step;
  int x1 = std::min((r.X + r.Width + step - 1) / step * step, width);
  int y1 = std::min((r.Y + r.Height + step - 1) / step * step, height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// Whether every pixel of r is opaque: a layer blends over what is below it,
// so only an opaque patch replaces the pixels it covers.
bool opaque(std::span<const uint8_t> pixels, int stride, const platform::Rect& r) {
  for (int y = r.Y; y < r.Y + r.Height; ++y) {
    const std::uint8_t* row = pixels.data() + std::size_t(y) * std::size_t(stride);
    for (int x = r.X; x < r.X + r.Width; ++x) {
      if (row[std::size_t(x) * 4 + 3] != 0xFF) return false;
    }
  }
  return true;
}

bool covers(const platform::Rect& out, const platform::Rect& in) {
  return in.X >= out.X && in.Y >= out.Y && in.X + in.Width <= out.X + out.Width &&
         in.Y + in.Height <= out.Y + out.Height;
}

bool overlaps(const platform::Rect& a, const platform::Rect& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

// Copies the rows of p's rectangle into a new image for its layer. The layer
// is kept from frame to frame, the image never: an image's pixels are fixed
// once it is made, and the window server may keep what it read of one.
void fillPatch(surface::patch& p, std::vector<std::uint8_t>& scratch,
               std::span<const uint8_t> pixels, int stride) {
  const platform::Rect& r = p.px;
  std::size_t row = std::size_t(r.Width) * 4;
  scratch.resize(row * std::size_t(r.Height));
  for (int y = 0; y < r.Height; ++y) {
    std::memcpy(scratch.data() + std::size_t(y) * row,
                pixels.data() + std::size_t(r.Y + y) * std::size_t(stride) + std::size_t(r.X) * 4,
                row);
  }
  Id image = newImage(scratch.data(), scratch.size(), r.Width, r.Height, int(row));
  send(p.layer.get(), "setContents:", image);
  detail::surfaceFns().CGImageRelease(image);
}

// A date far beyond any call: the call timer waits there while none is
// pending, and repeats by as much, so that it stays valid after it fires.
constexpr double kNoCall = 1e12;

// The call timer's expiry: the pending call of the view's surface, if the
// surface is still there.
void callDue(Id, void* view) {
  surface* s = surfaceOf(Id(view));
  if (s == nullptr || !s->call) return;
  std::function<void()> fn = std::move(s->call);
  s->call = nullptr;
  withPool(fn);
}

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
    bindSymbol(f.CFRunLoopTimerCreate, cfLib, "CFRunLoopTimerCreate");
    bindSymbol(f.CFRunLoopAddTimer, cfLib, "CFRunLoopAddTimer");
    bindSymbol(f.CFRunLoopTimerSetNextFireDate, cfLib, "CFRunLoopTimerSetNextFireDate");
    bindSymbol(f.CFRunLoopTimerInvalidate, cfLib, "CFRunLoopTimerInvalidate");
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
  if (callTimer) detail::surfaceFns().CFRunLoopTimerInvalidate(callTimer.get());
  callTimer.reset();
  call = nullptr;
  patches.clear();
  sparePatches.clear();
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

void surface::CallAfter(std::chrono::nanoseconds delay, std::function<void()> fn) {
  if (w.closed) return;
  const detail::SurfaceFns& f = detail::surfaceFns();
  if (!callTimer) {
    detail::RunLoopTimerContext context;
    context.info = reinterpret_cast<void*>(view.get());
    callTimer = Owned::adopt(f.CFRunLoopTimerCreate(0, kNoCall, kNoCall, 0, 0, &callDue, &context));
    f.CFRunLoopAddTimer(cf().CFRunLoopGetMain(), callTimer.get(), cf().kCFRunLoopCommonModes);
  }
  call = std::move(fn);
  double seconds =
      std::chrono::duration<double>(std::max(delay, std::chrono::nanoseconds{0})).count();
  f.CFRunLoopTimerSetNextFireDate(callTimer.get(), f.CFAbsoluteTimeGetCurrent() + seconds);
}

void surface::CancelCall() {
  call = nullptr;
  if (callTimer) detail::surfaceFns().CFRunLoopTimerSetNextFireDate(callTimer.get(), kNoCall);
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
  if (pixels.size() < std::size_t(stride) * std::size_t(height)) return;
  showWhole(pixels, stride, width, height, scale());
}

void surface::PresentDamage(std::span<const uint8_t> pixels, int stride, int width, int height,
                            const std::vector<platform::Rect>& changed) {
  if (w.closed || pixels.empty() || width <= 0 || height <= 0 || stride <= 0) return;
  if (pixels.size() < std::size_t(stride) * std::size_t(height)) return;
  double at = scale();
  // Patches are placed in whole points; a fractional scale has none that
  // fall on pixels.
  if (width != shownWidth || height != shownHeight || at != shownScale || at != std::round(at)) {
    showWhole(pixels, stride, width, height, at);
    return;
  }
  int step = int(at);
  std::vector<platform::Rect> rects;
  std::int64_t area = 0;
  for (const patch& p : patches) area += std::int64_t(p.px.Width) * p.px.Height;
  bool seeThrough = false;
  for (const platform::Rect& c : changed) {
    platform::Rect r = wholePoints(c, step, width, height);
    if (r.Width == 0) continue;
    rects.push_back(r);
    area += std::int64_t(r.Width) * r.Height;
    seeThrough = seeThrough || !opaque(pixels, stride, r);
  }
  if (rects.empty()) return;
  if (seeThrough || patches.size() + rects.size() > kMaxPatches ||
      2 * area >= std::int64_t(width) * height) {
    showWhole(pixels, stride, width, height, at);
    return;
  }
  for (const platform::Rect& r : rects) addPatch(pixels, stride, r, at);
}

void surface::showWhole(std::span<const uint8_t> pixels, int stride, int width, int height,
                        double at) {
  Id image =
      newImage(pixels.data(), std::size_t(stride) * std::size_t(height), width, height, stride);
  Id layer = send(view.get(), "layer");
  sendTyped<void(double)>(layer, "setContentsScale:", at);
  send(layer, "setContents:", image);
  detail::surfaceFns().CGImageRelease(image);
  shownWidth = width;
  shownHeight = height;
  shownScale = at;
  for (patch& p : patches) retirePatch(std::move(p));
  patches.clear();
}

void surface::retirePatch(patch&& p) {
  send(p.layer.get(), "removeFromSuperlayer");
  sparePatches.push_back(std::move(p));
  std::int64_t area = 0;
  for (const patch& s : sparePatches) area += std::int64_t(s.px.Width) * s.px.Height;
  std::size_t drop = 0;
  while (drop < sparePatches.size() && 2 * area > std::int64_t(shownWidth) * shownHeight) {
    area -= std::int64_t(sparePatches[drop].px.Width) * sparePatches[drop].px.Height;
    ++drop;
  }
  sparePatches.erase(sparePatches.begin(), sparePatches.begin() + std::ptrdiff_t(drop));
}

void surface::addPatch(std::span<const uint8_t> pixels, int stride, platform::Rect r, double at) {
  // The patch of this very rectangle takes the pixels in place, unless a
  // newer one overlaps it: the new pixels must then show on top.
  auto same =
      std::find_if(patches.rbegin(), patches.rend(), [&](const patch& p) { return p.px == r; });
  bool inPlace =
      same != patches.rend() &&
      std::none_of(patches.rbegin(), same, [&](const patch& p) { return overlaps(p.px, r); });
  Id kept = 0;
  if (inPlace) {
    fillPatch(*same, patchBytes, pixels, stride);
    kept = same->layer.get();
  }
  // Patches the new pixels cover show nothing any more.
  for (auto it = patches.begin(); it != patches.end();) {
    if (it->layer.get() == kept || !covers(r, it->px)) {
      ++it;
      continue;
    }
    retirePatch(std::move(*it));
    it = patches.erase(it);
  }
  if (inPlace) return;

  patch p;
  auto spare = std::find_if(sparePatches.rbegin(), sparePatches.rend(), [&](const patch& s) {
    return s.px.Width == r.Width && s.px.Height == r.Height;
  });
  if (spare != sparePatches.rend()) {
    p = std::move(*spare);
    sparePatches.erase(std::next(spare).base());
  } else {
    p.layer = Owned::adopt(send(classNamed("CALayer"), "new"));
    // New pixels show at once: no cross-fade from the last ones.
    withPool([&] {
      Id none = send(classNamed("NSNull"), "null");
      Id key = nsString("contents");
      send(p.layer.get(), "setActions:",
           send(classNamed("NSDictionary"), "dictionaryWithObjects:forKeys:count:", &none, &key,
                std::uint64_t{1}));
    });
  }
  p.px = r;
  Id layer = send(view.get(), "layer");
  // A layer's frame is in its superlayer's points, from the bottom unless
  // its geometry is flipped. Set before the patch joins the tree, nothing of
  // it animates.
  double top = sendBool(layer, "isGeometryFlipped") ? r.Y : shownHeight - r.Y - r.Height;
  sendTyped<void(double)>(p.layer.get(), "setContentsScale:", at);
  sendTyped<void(NSRect)>(p.layer.get(),
                          "setFrame:", NSRect{{r.X / at, top / at}, {r.Width / at, r.Height / at}});
  fillPatch(p, patchBytes, pixels, stride);
  send(layer, "addSublayer:", p.layer.get());
  patches.push_back(std::move(p));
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
