// CGDataProvider and CGImage, and showing a layer's image in an X window.

#include "standin/appkit/images.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "standin/appkit/view.h"
#include "standin/appkit/window.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/libraries.h"
#include "standin/darwin/message.h"
#include "standin/darwin/run_loop_timers.h"

namespace standin::appkit {
namespace {

using darwin::ObjectAs;
using darwin::Send;

// The pixels of an image of 32-bit pixels at one pixel per point: rows of
// blue, green, red, alpha, each point the mean of its scale x scale block.
std::vector<std::uint8_t> atOnePerPoint(const ImageObject& image, int scale, int& width,
                                        int& height) {
  width = int(image.width) / scale;
  height = int(image.height) / scale;
  std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height) * 4);
  std::span<const std::uint8_t> in = image.Bytes();
  if (scale == 2) {
    // The common Retina case, in a loop the compiler vectorises.
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* r0 = in.data() + std::size_t(2 * y) * image.bytesPerRow;
      const std::uint8_t* r1 = r0 + image.bytesPerRow;
      std::uint8_t* o = out.data() + std::size_t(y) * std::size_t(width) * 4;
      for (int i = 0; i < width * 4; ++i) {
        int x = (i / 4) * 8 + i % 4;
        o[i] = std::uint8_t((r0[x] + r0[x + 4] + r1[x] + r1[x + 4] + 2) >> 2);
      }
    }
    return out;
  }
  const int area = scale * scale;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < scale; ++dy) {
        const std::uint8_t* row = in.data() + std::size_t(y * scale + dy) * image.bytesPerRow;
        for (int dx = 0; dx < scale; ++dx) {
          const std::uint8_t* p = row + std::size_t(x * scale + dx) * 4;
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      }
      std::uint8_t* o = out.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
      for (int c = 0; c < 4; ++c)
        o[c] = std::uint8_t((sum[c] + unsigned(area) / 2) / unsigned(area));
    }
  }
  return out;
}

bool gRecording = false;
std::vector<XRect>& presented() {
  static auto* rects = new std::vector<XRect>();
  return *rects;
}

// KUVO_STANDIN_LOG_PUTS=1 writes a line per image put on an X window to the
// standard error, for measuring what frames cost (tools/run/idle.sh).
bool logPuts() {
  static const bool on = [] {
    const char* v = std::getenv("KUVO_STANDIN_LOG_PUTS");
    return v != nullptr && std::string_view(v) == "1";
  }();
  return on;
}

void flushPuts(Id, Word, void*) {
  if (X11Display* display = X11Display::Get()) display->Flush();
}

// The images put in one pass of the main run loop leave together, before it
// waits or ends, as Core Animation commits then.
void flushBeforeWaiting() {
  static bool observing = [] {
    Id observer = darwin::abi::CFRunLoopObserverCreate(
        0, darwin::kRunLoopBeforeWaiting | darwin::kRunLoopExit, 1, 2000001, &flushPuts, nullptr);
    darwin::MainRunLoop().AddObserver(observer, darwin::kCommonModes);
    darwin::Release(observer);
    return true;
  }();
  (void)observing;
}

// Puts an image at (x, y) of the X window, in points from the window's top-left.
void presentImage(const WindowObject& w, int x, int y, const ImageObject& image,
                  double contentsScale) {
  if (image.bitsPerPixel != 32) return;
  if (image.Bytes().size() < image.bytesPerRow * image.height) return;
  int scale = std::max(1, int(std::lround(contentsScale)));
  XRect at{x, y, int(image.width) / scale, int(image.height) / scale};
  if (gRecording) presented().push_back(at);
  X11Display* display = X11Display::Get();
  if (display == nullptr || w.x == 0) return;
  flushBeforeWaiting();
  if (logPuts()) {
    std::fprintf(stderr, "standin_appkit: put %dx%d at %d,%d (%d bytes)\n", at.width, at.height,
                 at.x, at.y, at.width * at.height * 4);
  }
  if (scale == 1) {
    display->PutImage(w.x, x, y, image.Bytes().data(), int(image.width), int(image.height),
                      int(image.bytesPerRow));
    return;
  }
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels = atOnePerPoint(image, scale, width, height);
  display->PutImage(w.x, x, y, pixels.data(), width, height, width * 4);
}

// The view whose layer tree holds a layer, and the layer's top-left corner in
// the view's layer (points, down from its top); no view when the layer is in
// no view's tree.
Id hostOf(Id layer, double& left, double& top) {
  left = top = 0;
  for (Id l = layer; l != 0;) {
    darwin::Object& o = darwin::ObjectAt(l);
    if (Id view = o.Get<Word>("view")) return view;
    Id super = o.Get<Word>("superlayer");
    if (super == 0) return 0;
    CGRect f = o.Get<CGRect>("frame");
    darwin::Object& s = darwin::ObjectAt(super);
    double height = 0;
    if (Id view = s.Get<Word>("view")) {
      height = Send<CGRect>(view, "bounds").size.height;
    } else {
      height = s.Get<CGRect>("frame").size.height;
    }
    left += f.origin.x;
    top += s.Get<bool>("geometryFlipped") ? f.origin.y : height - f.origin.y - f.size.height;
    l = super;
  }
  return 0;
}

void repaintLayer(Id layer) {
  PresentLayerContents(layer);
  for (Id sub : SublayersOf(layer)) repaintLayer(sub);
}

void repaintView(Id view) {
  Id layer = darwin::ObjectAt(view).Get<Word>("layer");
  if (layer != 0) repaintLayer(layer);
  for (Id sub : ObjectAs<ViewObject>(view).subviews) repaintView(sub);
}

}  // namespace

ImageObject::~ImageObject() { darwin::Release(provider); }

std::span<const std::uint8_t> ImageObject::Bytes() const {
  if (provider == 0) return {};
  Id data = darwin::ObjectAt(provider).Get<Word>("data");
  if (data == 0) return {};
  const std::vector<std::uint8_t>& bytes = ObjectAs<darwin::DataObject>(data).Bytes();
  return {bytes.data(), bytes.size()};
}

void PresentLayerContents(Id layer) {
  darwin::Object& l = darwin::ObjectAt(layer);
  Id contents = l.Get<Word>("contents");
  if (contents == 0 || !darwin::IsInstanceOf<ImageObject>(contents)) return;
  double left = 0, top = 0;
  Id view = hostOf(layer, left, top);
  if (view == 0) return;
  Id window = darwin::ObjectAt(view).Get<Word>("window");
  if (window == 0) return;
  auto& w = ObjectAs<WindowObject>(window);
  // The view's top-left corner in the X window, whose top is the frame's top.
  CGRect bounds = Send<CGRect>(view, "bounds");
  bool flipped = Send<bool>(view, "isFlipped");
  CGPoint topLeft = ViewToWindow(view, {0, flipped ? 0.0 : bounds.size.height});
  int x = int(std::lround(topLeft.x + left));
  int y = int(std::lround(w.frame.size.height - topLeft.y + top));
  presentImage(w, x, y, ObjectAs<ImageObject>(contents), l.Get<double>("contentsScale"));
}

void RepaintWindow(Id window) {
  auto& w = ObjectAs<WindowObject>(window);
  if (Id content = w.Get<Word>("contentView")) repaintView(content);
}

void RecordPresented(bool on) {
  gRecording = on;
  presented().clear();
}

std::vector<XRect> TakePresented() { return std::exchange(presented(), {}); }

void DefineImages(darwin::Runtime& rt) {
  darwin::ClassBuilder<darwin::Object>(rt, "CGDataProvider", "NSObject")
      .Property<Word>({.name = "data", .hold = darwin::Hold::Retain, .readOnly = true});
  darwin::ClassBuilder<ImageObject>(rt, "CGImage", "NSObject");
  constexpr std::string_view kCG = "/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics";
  darwin::AddLibraryFunction(kCG, "CGDataProviderCreateWithCFData",
                             &abi::CGDataProviderCreateWithCFData);
  darwin::AddLibraryFunction(kCG, "CGDataProviderRelease", &abi::CGDataProviderRelease);
  darwin::AddLibraryFunction(kCG, "CGImageCreate", &abi::CGImageCreate);
  darwin::AddLibraryFunction(kCG, "CGImageRelease", &abi::CGImageRelease);
}

namespace abi {

Id CGDataProviderCreateWithCFData(Id data) {
  if (data == 0) return 0;
  darwin::Object& p =
      darwin::Make<darwin::Object>(*darwin::GetRuntime().FindClass("CGDataProvider"));
  p.SetValue("data", data);
  return p.AsId();
}

void CGDataProviderRelease(Id provider) { darwin::Release(provider); }

Id CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                 std::size_t bitsPerPixel, std::size_t bytesPerRow, Id, std::uint32_t bitmapInfo,
                 Id provider, const double*, bool, std::int32_t) {
  if (provider == 0 || width == 0 || height == 0) return 0;
  auto& image = darwin::Make<ImageObject>(*darwin::GetRuntime().FindClass("CGImage"));
  image.width = width;
  image.height = height;
  image.bitsPerComponent = bitsPerComponent;
  image.bitsPerPixel = bitsPerPixel;
  image.bytesPerRow = bytesPerRow;
  image.bitmapInfo = bitmapInfo;
  image.provider = darwin::Retained(provider);
  return image.AsId();
}

void CGImageRelease(Id image) { darwin::Release(image); }

}  // namespace abi
}  // namespace standin::appkit
