// The Core Text engine's glyph rasteriser and glyph outlines.

#include <array>
#include <cmath>

#include "orvo/internal/gamut/gamut.h"
#include "orvo/internal/text/coretext/core_text_engine.h"

namespace orvo::text::coretext {
namespace {

// Limit in pixels for each side of a glyph bitmap, padding included; glyph returns an empty bitmap
// above it.
constexpr int kMaxBitmap = 2048;
constexpr uint32_t kAlphaOnly = 7;
constexpr uint32_t kPremultipliedLastBigEndian = 1 | (4 << 12);
constexpr int kCurveSteps = 16;

// The sRGB encoding of shade / 4.
double shadeGray(Shade shade) { return gamut::Encode(shade / 4.0); }

// Collects a path as straight segments. current is the pen position and start the beginning of the
// subpath, needed to close it.
struct outlineWalk {
  std::vector<outlineSegment> segments;
  ct::cgPoint current;
  ct::cgPoint start;

  void lineTo(ct::cgPoint p) {
    segments.push_back(outlineSegment{current.x, current.y, p.x, p.y});
    current = p;
  }

  // A curve through [current, controls..., end] flattened into 16 segments,
  // each point found by de Casteljau subdivision.
  void curveTo(const ct::cgPoint* controls, int n, ct::cgPoint end) {
    // Room for the current point, at most two controls and the end, so n may be 1 (quadratic) or 2
    // (cubic) and no more.
    std::array<ct::cgPoint, 4> pts{};
    pts[0] = current;
    for (int i = 0; i < n; i++) pts[static_cast<size_t>(i) + 1] = controls[i];
    pts[static_cast<size_t>(n) + 1] = end;
    for (int k = 1; k <= kCurveSteps; k++) {
      double t = static_cast<double>(k) / kCurveSteps;
      std::array<ct::cgPoint, 4> q = pts;
      // Each level blends neighbours in place; going upwards, q[i + 1] still holds its old value
      // when q[i] needs it. For x values 0, 8, 16 at t = 0.5, the first level gives 4 and 12, the
      // second 8, left in q[0].
      for (int level = n + 1; level > 0; level--) {
        for (int i = 0; i < level; i++) {
          q[static_cast<size_t>(i)].x +=
              t * (q[static_cast<size_t>(i) + 1].x - q[static_cast<size_t>(i)].x);
          q[static_cast<size_t>(i)].y +=
              t * (q[static_cast<size_t>(i) + 1].y - q[static_cast<size_t>(i)].y);
        }
      }
      // The last step uses end itself, so rounding leaves no gap before the next element.
      lineTo(k == kCurveSteps ? end : q[0]);
    }
  }
};

void applyElement(void* info, const ct::cgPathElement* e) {
  auto* w = static_cast<outlineWalk*>(info);
  switch (e->type) {
    case 0:
      w->current = e->points[0];
      w->start = e->points[0];
      break;
    case 1:
      w->lineTo(e->points[0]);
      break;
    case 2:
      w->curveTo(e->points, 1, e->points[1]);
      break;
    case 3:
      w->curveTo(e->points, 2, e->points[2]);
      break;
    case 4:
      w->lineTo(w->start);
      break;
    default:
      break;
  }
}

}  // namespace

// Measures the glyph at scale 1, rounds the scaled box outwards to whole pixels, then draws into a
// bitmap of that size. left and top place the bitmap relative to the pen position, with y
// downwards. Blank glyphs, oversized ones and a failed context give an empty bitmap.
bitmap coreText::glyph(const Font* font, uint32_t id, float scale, float subX, Shade shade, bool) {
  if (font == nullptr || font->native == nullptr) return {};
  uint16_t g = static_cast<uint16_t>(id);
  ct::cgRect r = c_.CTFontGetBoundingRectsForGlyphs(font->native, 0, &g, nullptr, 1);
  if (r.size.width <= 0 || r.size.height <= 0) return {};
  bool smooth = font->shaded ? shade != 5 : shade == 4;
  // Smoothing can spread ink past the outline, so it gets a second pixel of margin.
  int pad = smooth ? 2 : 1;
  double s = scale;
  double o = subX;
  double rx = r.origin.x, ry = r.origin.y, rw = r.size.width, rh = r.size.height;
  double x0 = std::floor(s * rx + o);
  // With s = 2, rx = 1.2, rw = 5, o = 0.5 and pad 1, the edges 2.9 and 12.9 round to 2 and 13, so
  // w is 13 and left is 1.
  double w = std::ceil(s * (rx + rw) + o) - x0 + 2 * pad;
  double yTop = std::floor(-s * (ry + rh));
  // base counts rows from the bitmap's bottom up to the baseline. With s = 2, ry = -3, rh = 12 and
  // pad 1, yTop is -18, base 7 and h 26.
  double base = std::ceil(-s * ry) + pad;
  double h = base + pad - yTop;
  // Tested while still double, before a huge value could overflow the casts to int.
  if (w > kMaxBitmap || h > kMaxBitmap || w <= 0 || h <= 0) return {};
  bitmap out;
  out.left = static_cast<int>(x0) - pad;
  out.top = static_cast<int>(yTop) - pad;
  out.w = static_cast<int>(w);
  out.h = static_cast<int>(h);
  out.color = font->color;
  size_t width = static_cast<size_t>(out.w);
  size_t height = static_cast<size_t>(out.h);
  ct::cfRef ctx = nullptr;
  if (font->color) {
    out.pix.assign(4 * width * height, 0);
    ctx = c_.CGBitmapContextCreate(out.pix.data(), width, height, 8, 4 * width, srgb_,
                                   kPremultipliedLastBigEndian);
  } else {
    out.pix.assign(width * height, 0);
    ctx = c_.CGBitmapContextCreate(out.pix.data(), width, height, 8, width, nullptr, kAlphaOnly);
  }
  if (ctx == nullptr) return {};
  c_.CGContextSetShouldAntialias(ctx, true);
  c_.CGContextSetShouldSmoothFonts(ctx, smooth);
  c_.CGContextSetAllowsFontSubpixelPositioning(ctx, true);
  c_.CGContextSetShouldSubpixelPositionFonts(ctx, true);
  // Quantization would snap the glyph to coarser positions and lose the exact subX.
  c_.CGContextSetAllowsFontSubpixelQuantization(ctx, false);
  c_.CGContextSetShouldSubpixelQuantizeFonts(ctx, false);
  double gray = shade == 4 ? 1 : smooth ? shadeGray(shade) : 0;
  c_.CGContextSetRGBFillColor(ctx, gray, gray, gray, 1);
  c_.CGContextScaleCTM(ctx, s, s);
  // The context is already scaled by s, so pixel offsets are divided by s.
  ct::cgPoint at{(o - out.left) / s, base / s};
  c_.CTFontDrawGlyphs(font->native, &g, &at, 1, ctx);
  c_.CGContextRelease(ctx);
  return out;
}

std::vector<outlineSegment> coreText::glyphOutline(const Font* font, uint32_t id) {
  if (font == nullptr || font->native == nullptr) return {};
  ct::cfRef path = c_.CTFontCreatePathForGlyph(font->native, static_cast<uint16_t>(id), nullptr);
  // A glyph without an outline, such as a space, has no path.
  if (path == nullptr) return {};
  outlineWalk walk;
  c_.CGPathApply(path, &walk, &applyElement);
  c_.CGPathRelease(path);
  return std::move(walk.segments);
}

}  // namespace orvo::text::coretext
