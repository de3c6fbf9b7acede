// A software frame of a 1440 x 900 window at scale 2 (2880 x 1800 pixels)
// from PresentPixels of the drawn surface to the X window: the copy into
// CFData, the CGImage, the layer's contents and the stand-in's XPutImage of
// the frame at one pixel per point, until the server has drawn it. Beside it,
// a plain XPutImage of the same pixels into a window of their size, measured
// in the same run, so that noisy machines still give a stable ratio.
//
//   DISPLAY=:5 build/bench/surface/surface_bench

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/platform/surface.h"
#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "standin/appkit/appkit.h"

namespace {

constexpr int kWidth = 1440, kHeight = 900, kScale = 2;
constexpr int kPixelsWide = kWidth * kScale, kPixelsHigh = kHeight * kScale;

// A frame with some structure, so that nothing compresses it away.
std::vector<std::uint8_t> frame() {
  std::vector<std::uint8_t> px(std::size_t(kPixelsWide) * kPixelsHigh * 4);
  for (int y = 0; y < kPixelsHigh; ++y) {
    for (int x = 0; x < kPixelsWide; ++x) {
      std::uint8_t* p = &px[(std::size_t(y) * kPixelsWide + std::size_t(x)) * 4];
      p[0] = std::uint8_t(x);
      p[1] = std::uint8_t(y);
      p[2] = std::uint8_t(x ^ y);
      p[3] = 255;
    }
  }
  return px;
}

void BM_PresentPixelsToXWindow(benchmark::State& state) {
  if (!standin::appkit::HasDisplay()) {
    state.SkipWithError("no X display (set DISPLAY)");
    return;
  }
  standin::appkit::SetScreens({{{{0, 0}, {kWidth, kHeight}},
                                {{0, 0}, {kWidth, kHeight - 25}},
                                double(kScale),
                                1,
                                "Bench"}});
  static std::unique_ptr<orvo::platform::Backend> backend = orvo::darwin::backend::newBackend();
  orvo::darwin::backend::registerClasses();
  orvo::platform::testbackend::QuietWindowHandler handler;
  orvo::platform::WindowOptions o;
  o.Width = kWidth;
  o.Height = kHeight;
  o.UseContentSize = true;
  o.Frameless = true;
  o.Surface = true;
  o.Opacity = 1;
  auto made = backend->NewWindow(o, handler);
  if (!made) {
    state.SkipWithError("no window");
    return;
  }
  std::shared_ptr<orvo::platform::Window> window = *made;
  window->Show();
  orvo::platform::Surface* surface = window->Surface();
  std::vector<std::uint8_t> pixels = frame();
  for (auto _ : state) {
    surface->PresentPixels(pixels, kPixelsWide * 4, kPixelsWide, kPixelsHigh);
    standin::appkit::SyncDisplay();
  }
  window->Close();
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixels.size()));
}
BENCHMARK(BM_PresentPixelsToXWindow)->Unit(benchmark::kMillisecond);

void BM_PlainXPutImage(benchmark::State& state) {
  const char* name = std::getenv("DISPLAY");
  Display* d = name == nullptr ? nullptr : XOpenDisplay(name);
  if (d == nullptr) {
    state.SkipWithError("no X display (set DISPLAY)");
    return;
  }
  int screen = DefaultScreen(d);
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, kPixelsWide, kPixelsHigh, 0, 0, 0);
  XMapWindow(d, w);
  XSync(d, False);
  std::vector<std::uint8_t> pixels = frame();
  XImage* image = XCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)),
                               ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), kPixelsWide,
                               kPixelsHigh, 32, kPixelsWide * 4);
  for (auto _ : state) {
    XPutImage(d, w, DefaultGC(d, screen), image, 0, 0, 0, 0, kPixelsWide, kPixelsHigh);
    XSync(d, False);
  }
  image->data = nullptr;
  XDestroyImage(image);
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixels.size()));
}
BENCHMARK(BM_PlainXPutImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
