/*
 * Maps surface points into a web view's page and hit-tests them: At checks the clip, then the
 * covers, then any rounded corners, in page coordinates.
 */
#include <algorithm>

#include "orvo/internal/platform/surface.h"

namespace orvo::platform {

std::pair<double, double> WebViewPlacement::Size() const {
  // Both must be positive; a lone Width falls back to the frame, giving scale 1.
  if (Width > 0 && Height > 0) return {Width, Height};
  return {Frame.W, Frame.H};
}

std::pair<double, double> WebViewPlacement::Scale() const {
  auto [w, h] = Size();
  // An empty size would divide by zero below; scale 1 leaves ToPage a plain shift.
  if (w <= 0 || h <= 0) return {1, 1};
  return {Frame.W / w, Frame.H / h};
}

std::pair<double, double> WebViewPlacement::ToPage(double x, double y) const {
  auto [sx, sy] = Scale();
  return {(x - Frame.X) / sx, (y - Frame.Y) / sy};
}

bool WebViewPlacement::Rounded() const {
  return std::ranges::any_of(Radii, [](double r) { return r != 0; });
}

bool WebViewPlacement::At(double x, double y) const {
  if (!Clip.Contains(x, y)) return false;
  if (std::ranges::any_of(Covers, [&](const RectF& cover) { return cover.Contains(x, y); }))
    return false;
  if (!Rounded()) return true;
  auto [px, py] = ToPage(x, y);
  auto [w, h] = Size();
  return InsideCorners(w, h, px, py, Radii);
}

bool InsideCorners(double w, double h, double x, double y, const CornerRadii& radii) {
  static constexpr int kFactors[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    double r = radii[i];
    if (r <= 0) continue;
    int fx = kFactors[i][0];
    int fy = kFactors[i][1];
    // Offset from this corner's arc centre: with w 100 and r 10 the top right centre is (90, 10),
    // so point (99, 1) gives 9 and -9, and 162 > 100 rejects it.
    double dx = x - (r + fx * (w - 2 * r));
    double dy = y - (r + fy * (h - 2 * r));
    bool inSquareX = fx == 0 ? dx < 0 : dx >= 0;
    bool inSquareY = fy == 0 ? dy < 0 : dy >= 0;
    if (inSquareX && inSquareY && r * r < dx * dx + dy * dy) return false;
  }
  return true;
}

}  // namespace orvo::platform
