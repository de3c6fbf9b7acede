// Placing eight embedded web views in a steady layout, once per frame, over
// 1,000 frames: each call copies the placements, sets the containers'
// geometry and corners and checks the stacking with one walk over the
// content view's subviews, re-inserting nothing. Beside it, that walk alone,
// measured in the same run, as the floor a steady placement is judged by.
// Needs no display.
//
//   build/bench/surface/surface_bench --benchmark_filter=WebViews\|Walk

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/platform/surface.h"
#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "standin/appkit/appkit.h"

namespace {

constexpr int kWebViews = 8;
constexpr int kFrames = 1000;

struct DrawnWindow {
  DrawnWindow() {
    standin::appkit::SetScreens({{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}, 2, 1, "Bench"}});
    static std::unique_ptr<orvo::platform::Backend> backend = orvo::darwin::backend::newBackend();
    orvo::darwin::backend::registerClasses();
    orvo::platform::WindowOptions o;
    o.Width = 1200;
    o.Height = 800;
    o.Surface = true;
    o.Opacity = 1;
    window = *backend->NewWindow(o, handler);
    surface = window->Surface();
    for (int i = 0; i < kWebViews; ++i) {
      orvo::platform::WindowOptions page;
      page.Opacity = 1;
      views.push_back(*surface->NewWebView(page, pageHandler));
      orvo::platform::WebViewPlacement p;
      p.WebView = views.back().get();
      p.Frame = {double(20 + 140 * i), 40, 130, 300};
      p.Clip = p.Frame;
      p.Radii = {8, 8, 8, 8};
      placements.push_back(p);
    }
  }
  ~DrawnWindow() { window->Close(); }

  orvo::platform::testbackend::QuietWindowHandler handler, pageHandler;
  std::shared_ptr<orvo::platform::Window> window;
  orvo::platform::Surface* surface = nullptr;
  std::vector<std::shared_ptr<orvo::platform::WebView>> views;
  std::vector<orvo::platform::WebViewPlacement> placements;
};

void BM_PlaceEightWebViewsSteady(benchmark::State& state) {
  DrawnWindow d;
  d.surface->PlaceWebViews(d.placements);  // the first placement stacks them
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) d.surface->PlaceWebViews(d.placements);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_PlaceEightWebViewsSteady)->Unit(benchmark::kMillisecond);

void BM_WalkContentSubviews(benchmark::State& state) {
  DrawnWindow d;
  d.surface->PlaceWebViews(d.placements);
  using orvo::darwin::send;
  orvo::darwin::Id content = send(d.window->Handle(), "contentView");
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      orvo::darwin::withPool([&] {
        orvo::darwin::Id subviews = send(content, "subviews");
        auto n = orvo::darwin::Word(orvo::darwin::sendInt(subviews, "count"));
        for (orvo::darwin::Word i = 0; i < n; ++i) {
          benchmark::DoNotOptimize(send(subviews, "objectAtIndex:", i));
        }
      });
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_WalkContentSubviews)->Unit(benchmark::kMillisecond);

}  // namespace
