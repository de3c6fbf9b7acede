/*
 * Turns an op's paint into colours at points. newPainter does the work shared by all points: it
 * folds opacity into premultiplied colours and converts them to Oklab where needed. painter::at
 * then picks the formula for the paint kind, and the stop gradients reduce a point to one position
 * t that stopsAt looks up. Borders build on the same painters, with borderAt tinting the result
 * and dash giving the coverage of a dashed edge.
 */
#include "orvo/internal/raster/painter.h"

#include <algorithm>
#include <cmath>

#include "orvo/internal/gamut/pixel.h"

namespace orvo::raster::detail {
namespace {

using scene::PaintKind;

// These floors keep the divisions below finite for gradients with no length, stops at the same
// place and circles with no radius.
constexpr float kMinLength2 = 0.0001f;
constexpr float kMinStopGap = 0.000001f;
constexpr float kMinRadius = 0.0001f;
constexpr float kInverseTurn = 0.15915494f;  // 1 / 2 pi
// A side without width never wins the nearest-side test.
constexpr float kNoSide = 1000000000.0f;

std::array<float, 3> scaled(const std::array<float, 3>& v, float k) {
  return {v[0] * k, v[1] * k, v[2] * k};
}

bool oklabMix(PaintKind p) {
  return p == PaintKind::kLinearOklab || p == PaintKind::kLinearStopsOklab ||
         p == PaintKind::kConicStopsOklab || p == PaintKind::kRadialStopsOklab;
}

// The premultiplied colour of Oklab values premultiplied by alpha.
color4 fromPremulOklab(const std::array<float, 3>& lab, float alpha) {
  // Returning early also keeps the divisions by alpha below from dividing by zero.
  if (alpha <= 0) return kTransparent;
  std::array<float, 3> rgb =
      gamut::EncodedSRGBOfOklab(lab[0] / alpha, lab[1] / alpha, lab[2] / alpha);
  // Mixing in Oklab can leave the sRGB range, so channels are clamped before alpha is multiplied
  // back in.
  return {clamp01(rgb[0]) * alpha, clamp01(rgb[1]) * alpha, clamp01(rgb[2]) * alpha, alpha};
}

}  // namespace

painter newPainter(const scene::Op& op, std::span<const scene::Stop> stops, float opacity) {
  painter p;
  p.paint = op.Paint;
  p.c1 = op.Color.Premul(opacity);
  p.c2 = op.Color2.Premul(opacity);
  p.g = op.Gradient;
  p.originX = op.Rect.X;
  p.originY = op.Rect.Y;
  if (op.Paint == PaintKind::kLinearOklab) {
    p.lab1 =
        scaled(gamut::OklabOf8Bit(op.Color.R, op.Color.G, op.Color.B), unit(op.Color.A) * opacity);
    p.lab2 = scaled(gamut::OklabOf8Bit(op.Color2.R, op.Color2.G, op.Color2.B),
                    unit(op.Color2.A) * opacity);
  }
  if (!scene::HasStops(op.Paint)) return p;
  int32_t first = op.Stops[0];
  int32_t end = op.Stops[1];
  // An empty or invalid range returns before any stop is read.
  if (first >= end || !scene::ValidRange(first, end, stops.size())) return p;
  // The subtraction is done in 64 bits so that it cannot overflow. Stops past kMaxStops are
  // dropped, and the last one kept then colours the rest of the gradient.
  p.count = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(end) - first, kMaxStops));
  for (int i = 0; i < p.count; i++) {
    const scene::Stop& s = stops[static_cast<size_t>(first) + static_cast<size_t>(i)];
    // Alpha and opacity become one weight: an opaque stop at opacity 0.5 has w = 0.5, and both its
    // sRGB and Oklab forms are scaled by it.
    float w = opacity * unit(s.Color.A);
    paintStop& q = p.stops[static_cast<size_t>(i)];
    q.c = {unit(s.Color.R) * w, unit(s.Color.G) * w, unit(s.Color.B) * w, w};
    q.lab = scaled(gamut::OklabOf8Bit(s.Color.R, s.Color.G, s.Color.B), w);
    q.at = s.At;
  }
  return p;
}

// With BorderPaint set, the op's paint goes to the border and the first painter falls back to the
// plain Color. Otherwise the first painter takes the paint and there is no border painter, the
// case borderAt answers with its premul argument.
borderPainters borderPainter(const scene::Op& op, std::span<const scene::Stop> stops,
                             float opacity) {
  if (!op.BorderPaint) return {newPainter(op, stops, opacity), std::nullopt};
  scene::Op plain = op;
  plain.Paint = PaintKind::kPlain;
  return {newPainter(plain, stops, opacity), newPainter(op, stops, opacity)};
}

// A plain paint ignores c2, so a colour left there does not make it visible.
bool painter::visible() const {
  if (!scene::HasStops(paint)) return c1[3] > 0 || (paint != PaintKind::kPlain && c2[3] > 0);
  for (int i = 0; i < count; i++) {
    if (stops[static_cast<size_t>(i)].c[3] > 0) return true;
  }
  return false;
}

// Stops must be in ascending order of at. Positions outside them take the nearest end's colour.
color4 painter::stopsAt(float t) const {
  if (count == 0) return kTransparent;
  const paintStop& first = stops[0];
  const paintStop& last = stops[static_cast<size_t>(count - 1)];
  if (t <= first.at) return first.c;
  if (t >= last.at) return last.c;
  // Stops equal to t are passed over, so two stops at one position make a hard edge: with stops at
  // 0, 0.5, 0.5 and 1, t = 0.5 starts from the second of the pair.
  int i = 1;
  while (i < count - 1 && !(t < stops[static_cast<size_t>(i)].at)) i++;
  const paintStop& a = stops[static_cast<size_t>(i - 1)];
  const paintStop& b = stops[static_cast<size_t>(i)];
  float f = clamp01((t - a.at) / std::max(b.at - a.at, kMinStopGap));
  float alpha = (1 - f) * a.c[3] + f * b.c[3];
  if (!oklabMix(paint)) {
    return {(1 - f) * a.c[0] + f * b.c[0], (1 - f) * a.c[1] + f * b.c[1],
            (1 - f) * a.c[2] + f * b.c[2], alpha};
  }
  std::array<float, 3> lab{(1 - f) * a.lab[0] + f * b.lab[0], (1 - f) * a.lab[1] + f * b.lab[1],
                           (1 - f) * a.lab[2] + f * b.lab[2]};
  return fromPremulOklab(lab, alpha);
}

color4 painter::at(float x, float y) const {
  switch (paint) {
    case PaintKind::kPlain:
      return c1;
    case PaintKind::kLinear:
    case PaintKind::kLinearOklab: {
      float dx = g[2] - g[0];
      float dy = g[3] - g[1];
      float len2 = dx * dx + dy * dy;
      // Projects the point onto the gradient line: from (0, 0) to (10, 0), x = 2.5 gives t = 0.25.
      // A line without length takes c1 everywhere.
      float t =
          len2 > 0 ? clamp01(((x - g[0]) * dx + (y - g[1]) * dy) / std::max(len2, kMinLength2)) : 0;
      float alpha = (1 - t) * c1[3] + t * c2[3];
      if (paint == PaintKind::kLinear) {
        return {(1 - t) * c1[0] + t * c2[0], (1 - t) * c1[1] + t * c2[1],
                (1 - t) * c1[2] + t * c2[2], alpha};
      }
      std::array<float, 3> lab{(1 - t) * lab1[0] + t * lab2[0], (1 - t) * lab1[1] + t * lab2[1],
                               (1 - t) * lab1[2] + t * lab2[2]};
      return fromPremulOklab(lab, alpha);
    }
    case PaintKind::kStripes: {
      float s = (x - originX) * g[0] + (y - originY) * g[1];
      // The floor wraps negative positions into the period g[3] as well, which must not be zero.
      float phase = s - g[3] * std::floor(s / g[3]);
      // Signed distance to the nearest stripe, negative inside; the last term is the distance to
      // the next period's stripe. With a stripe of 4 in a period of 10, phase 2 gives -2 (all c1),
      // phase 4 gives 0 (an even mix) and phase 7 gives 3 (all c2).
      float d = std::min(std::max(-phase, phase - g[2]), g[3] - phase);
      float k = clamp01(0.5f - d);
      return {c1[0] * k + c2[0] * (1 - k), c1[1] * k + c2[1] * (1 - k), c1[2] * k + c2[2] * (1 - k),
              c1[3] * k + c2[3] * (1 - k)};
    }
    case PaintKind::kLinearStops:
    case PaintKind::kLinearStopsOklab: {
      float dx = g[2] - g[0];
      float dy = g[3] - g[1];
      float len2 = dx * dx + dy * dy;
      // t is not clamped here, since stopsAt holds the end colours itself.
      return stopsAt(((x - g[0]) * dx + (y - g[1]) * dy) / std::max(len2, kMinLength2));
    }
    case PaintKind::kConicStops:
    case PaintKind::kConicStopsOklab:
      return stopsAt(conicT(x - g[0], y - g[1], g[2]));
    case PaintKind::kRadialStops:
    case PaintKind::kRadialStopsOklab: {
      float dx = x - g[0];
      float dy = y - g[1];
      return stopsAt(std::sqrt(dx * dx + dy * dy) / std::max(g[2], kMinRadius));
    }
  }
  return kTransparent;
}

float conicT(float dx, float dy, float start) {
  // Swapping the arguments puts zero straight up and runs clockwise with y pointing down: a point
  // directly to the right gives 0.25 when start is 0, and one to the left wraps from -0.25 to
  // 0.75.
  float a = std::atan2(dx, -dy);
  float turns = (a - start) * kInverseTurn;
  return turns - std::floor(turns);
}

// Coverage of a dashed border at a point. Widths run top, right, bottom, left, and at least one
// must be above zero.
float dash(const scene::Rect& r, float x, float y, const scene::Float4& widths) {
  float qx = x - r.X;
  float qy = y - r.Y;
  const float top = widths[0];
  const float right = widths[1];
  const float bottom = widths[2];
  const float left = widths[3];
  // Distances are measured in units of each side's own width, so sides of unequal width meet along
  // the line between their outer and inner corners.
  const float d[4] = {top > 0 ? qy / top : kNoSide, right > 0 ? (r.W - qx) / right : kNoSide,
                      bottom > 0 ? (r.H - qy) / bottom : kNoSide, left > 0 ? qx / left : kNoSide};
  int side = 0;
  for (int i = 1; i < 4; i++) {
    if (d[i] < d[side]) side = i;
  }
  float pos = 0;
  float length = 0;
  // Positions run clockwise around the rectangle, each side starting at its own corner.
  switch (side) {
    case 0:
      pos = qx;
      length = r.W;
      break;
    case 1:
      pos = qy;
      length = r.H;
      break;
    case 2:
      pos = r.W - qx;
      length = r.W;
      break;
    default:
      pos = r.H - qy;
      length = r.H;
      break;
  }
  float bw = widths[static_cast<size_t>(side)];
  // Picks the number of dashes that brings dashes and gaps closest to three border widths while
  // the side starts and ends with a dash. Length 100 and width 2 give n = 9, so 17 segments of
  // about 5.88. A short side gets one dash over its whole length.
  float n = std::max(1.0f, std::floor((length / (3 * bw) + 1) * 0.5f + 0.5f));
  float seg = length / (2 * n - 1);
  float k = std::floor(pos / seg);
  float f = pos - k * seg;
  float e = std::min(f, seg - f);
  bool inDash = std::fmod(k, 2.0f) == 0;
  // Fades over one pixel centred on each dash edge: a quarter pixel into a gap leaves 0.25.
  return clamp01(0.5f - (inDash ? -e : e));
}

color4 borderAt(const painter* border, scene::Color borderColor, float x, float y,
                const color4& premul) {
  if (border == nullptr) return premul;
  color4 c = border->at(x, y);
  float a = unit(borderColor.A);
  // Colour channels take the tint and its alpha, the alpha channel takes the alpha alone, so the
  // result stays premultiplied.
  return {c[0] * unit(borderColor.R) * a, c[1] * unit(borderColor.G) * a,
          c[2] * unit(borderColor.B) * a, c[3] * a};
}

}  // namespace orvo::raster::detail
