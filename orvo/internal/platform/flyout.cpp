#include "orvo/internal/platform/flyout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace orvo::platform {

namespace {

struct axisPlace {
  int pos = 0;
  bool flipped = false;
};

// One axis: as/al the anchor's start and length, fl the flyout's length,
// ag/fg the gravities and off the offset. Each division truncates the whole
// product, so odd lengths halve the same way everywhere.
int besideAnchor(int as, int al, int fl, int ag, int fg, int off) {
  return as + ((ag + 1) * al) / 2 + off - ((fg + 1) * fl) / 2;
}

// The same inside the work area that starts at ws and is wl long.
axisPlace flipPosition(int ws, int wl, int as, int al, int fl, int ag, int fg, int off) {
  int pos = besideAnchor(as, al, fl, ag, fg, off);
  if (pos < ws || ws + wl < pos + fl) {
    int alt = as + ((1 - ag) * al) / 2 - off - ((1 - fg) * fl) / 2;
    if (alt >= ws && ws + wl >= alt + fl) return {alt, true};
  }
  return {pos, false};
}

// Moves [pos, pos+len) back inside [ws, ws+wl) and shrinks what still passes
// the end; a length of 0 or less becomes 1.
void clampAxis(int ws, int wl, int& pos, int& len) {
  if (pos + len > ws + wl) pos = ws + wl - len;
  if (pos < ws) pos = ws;
  if (pos + len > ws + wl) len = ws + wl - pos;
  if (len <= 0) len = 1;
}

int64_t overlapArea(Rect a, Rect b) {
  int64_t w = int64_t{std::min(a.X + a.Width, b.X + b.Width)} - std::max(a.X, b.X);
  int64_t h = int64_t{std::min(a.Y + a.Height, b.Y + b.Height)} - std::max(a.Y, b.Y);
  if (w <= 0 || h <= 0) return 0;
  return w * h;
}

// The distance along one axis from c to the span [start, start+len-1].
int64_t axisDistance(int64_t c, int64_t start, int64_t len) {
  return std::max<int64_t>({0, start - c, c - (start + len - 1)});
}

}  // namespace

FlyoutGravities Flyout::Gravities() const {
  int a = int{Align} - 1;
  switch (Side) {
    case 1:
      return {.Anchor = {a, -1}, .Flyout = {a, 1}, .DX = 0, .DY = -Gap};
    case 2:
      return {.Anchor = {1, a}, .Flyout = {-1, a}, .DX = Gap, .DY = 0};
    case 3:
      return {.Anchor = {-1, a}, .Flyout = {1, a}, .DX = -Gap, .DY = 0};
    default:
      return {.Anchor = {a, 1}, .Flyout = {a, -1}, .DX = 0, .DY = Gap};
  }
}

FlyoutPlacement Flyout::Place(Rect anchor, Size size, Rect work) const {
  FlyoutGravities g = Gravities();
  if (work.Width <= 0 || work.Height <= 0) {
    // Clamped into an empty area the flyout would shrink to one pixel at the
    // area's corner, where no one finds it.
    return {
        .Frame = {
            .X = besideAnchor(anchor.X, anchor.Width, size.Width, g.Anchor.X, g.Flyout.X, g.DX),
            .Y = besideAnchor(anchor.Y, anchor.Height, size.Height, g.Anchor.Y, g.Flyout.Y, g.DY),
            .Width = size.Width,
            .Height = size.Height}};
  }
  axisPlace x = flipPosition(work.X, work.Width, anchor.X, anchor.Width, size.Width, g.Anchor.X,
                             g.Flyout.X, g.DX);
  axisPlace y = flipPosition(work.Y, work.Height, anchor.Y, anchor.Height, size.Height, g.Anchor.Y,
                             g.Flyout.Y, g.DY);
  Rect frame{.X = x.pos, .Y = y.pos, .Width = size.Width, .Height = size.Height};
  clampAxis(work.X, work.Width, frame.X, frame.Width);
  clampAxis(work.Y, work.Height, frame.Y, frame.Height);
  return {.Frame = frame, .FlippedX = x.flipped, .FlippedY = y.flipped};
}

Rect WorkAreaFor(Rect rect, const std::vector<Display>& displays) {
  if (displays.empty()) return {};
  const Display* best = nullptr;
  int64_t bestArea = 0;
  for (const Display& d : displays) {
    int64_t area = overlapArea(rect, d.WorkArea);
    if (area > bestArea) {
      bestArea = area;
      best = &d;
    }
  }
  if (best != nullptr) return best->WorkArea;
  int64_t cx = rect.X + rect.Width / 2;
  int64_t cy = rect.Y + rect.Height / 2;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (const Display& d : displays) {
    int64_t dx = axisDistance(cx, d.Bounds.X, d.Bounds.Width);
    int64_t dy = axisDistance(cy, d.Bounds.Y, d.Bounds.Height);
    int64_t distance = dx * dx + dy * dy;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = &d;
    }
  }
  return best->WorkArea;
}

}  // namespace orvo::platform
