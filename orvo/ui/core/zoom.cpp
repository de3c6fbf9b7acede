// Content zoom and window metrics: the view is laid out in a smaller (or
// larger) logical window and drawn at a larger (or smaller) scale, so
// everything grows (or shrinks) while the window keeps its size and pixel
// count. Every metric the engine reads from the host passes through here, as
// do the window queries answered by the host directly.

#include <algorithm>
#include <cmath>
#include <limits>

#include "orvo/internal/platform/surface.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {
namespace {

constexpr float kMinZoom = 0.25f;
constexpr float kMaxZoom = 5;

}  // namespace

bool engine::zoomed() const { return contentZoom != 0 && contentZoom != 1; }

float engine::zoom() const { return contentZoom == 0 ? 1 : contentZoom; }

void engine::setZoom(float z) {
  if (std::isnan(z) || !(z > 0)) z = 1;
  z = std::clamp(z, kMinZoom, kMaxZoom);
  if (z == zoom()) return;
  contentZoom = z;
  zoomChanged = true;
  redraw = false;
  repaintDue = {};
  host->requestFrame();
}

surfaceSize engine::size() {
  surfaceSize s = host->size();
  if (!zoomed()) return s;
  return {s.w / contentZoom, s.h / contentZoom, s.scale * contentZoom};
}

std::pair<int, int> engine::pixels(float w, float h, float scale) {
  if (zoomed()) {
    surfaceSize s = host->size();
    w = s.w;
    h = s.h;
    scale = s.scale;
  }
  // A length the platform reports as NaN, infinite, negative or past what an
  // int holds has no pixels to draw; converting it to int was undefined.
  auto count = [](float points) {
    const double c = std::ceil(static_cast<double>(points));
    return c >= 0 && c <= std::numeric_limits<int>::max() ? static_cast<int>(c) : 0;
  };
  return {count(scale * w), count(h * scale)};
}

TitleBar engine::windowTitleBar() {
  TitleBar t = host->titleBar();
  if (!zoomed()) return t;
  return {t.Height / contentZoom, t.Left / contentZoom, t.Right / contentZoom};
}

void engine::windowWebViews(std::vector<platform::WebViewPlacement>& placements) const {
  if (!zoomed()) return;
  double z = contentZoom;
  auto scale = [z](platform::RectF& r) { r = {r.X * z, r.Y * z, r.W * z, r.H * z}; };
  for (platform::WebViewPlacement& p : placements) {
    scale(p.Frame);
    scale(p.Clip);
    p.Width *= z;
    p.Height *= z;
    for (double& radius : p.Radii) radius *= z;
    for (platform::RectF& cover : p.Covers) scale(cover);
  }
}

void engine::windowWebViews(std::vector<placedWebView>& placements) const {
  if (!zoomed()) return;
  double z = contentZoom;
  auto scale = [z](platform::RectF& r) { r = {r.X * z, r.Y * z, r.W * z, r.H * z}; };
  for (placedWebView& p : placements) {
    scale(p.frame);
    scale(p.clip);
    for (double& side : p.size) side *= z;
    for (double& radius : p.radii) radius *= z;
    for (platform::RectF& cover : p.covers) scale(cover);
  }
}

bool engine::windowHidden() {
  hiddenAsked = true;
  return host->occluded();
}

i18n::Region engine::region() { return host->region(); }

}  // namespace orvo::ui
