/*
 * Turns a fractional point in an image or atlas into a colour by blending the four nearest texels,
 * clamped to a permitted rectangle. The opSampler constructor checks the pixel buffer and fixes
 * that rectangle, at(v, dv) picks two rows and their weight, and at(u, du) blends across them
 * before grey and tint. sample and sampleOp run the same chain for a single point. atlasSample
 * stands apart and checks no bounds itself; glyphFits holds the matching test.
 */
#include "orvo/internal/raster/sampling.h"

#include <algorithm>
#include <cmath>

namespace orvo::raster::detail {
namespace {

constexpr float kMinStep = 0.00001f;

// The texel range [lo, hi] of a source interval, inside an image of n texels.
struct texelRange {
  int lo = 0;
  int hi = 0;
};

// Partly covered texels count: start 2.5 and length 3 give 2..5. An empty interval still yields
// one texel, and n must be at least 1 for the clamps to be valid.
texelRange rangeOf(float start, float length, int n) {
  int lo = std::clamp(scene::SaturatingInt(std::floor(start)), 0, n - 1);
  int hi = std::clamp(scene::SaturatingInt(std::ceil(start + length)) - 1, lo, n - 1);
  return {lo, hi};
}

}  // namespace

// The offset from the nearest texel edge is divided by du and recentred. At u = 3.1, du = 0.25, i
// is 2 and f is 0.1 / 0.25 + 0.5 = 0.9, so the result 3.4 weights texel 3 by 0.9. With du of 1 or
// more, u comes back unchanged but for rounding, which is plain bilinear.
float pixelArt(float u, float du) {
  float i = std::floor(u - 0.5f);
  float f = std::clamp((u - 0.5f - i - 0.5f) / std::clamp(du, kMinStep, 1.0f) + 0.5f, 0.0f, 1.0f);
  return i + f + 0.5f;
}

scene::Rect normalised(const scene::Rect& r) {
  scene::Rect n = r;
  if (n.W < 0) {
    n.X += n.W;
    n.W = -n.W;
  }
  if (n.H < 0) {
    n.Y += n.H;
    n.H = -n.H;
  }
  return n;
}

color4 sample(const scene::Image& img, float u, float v, const scene::Rect& src) {
  // An op with no filter, grey or tint: the plain bilinear sample.
  scene::Op plain;
  plain.Src = src;
  plain.Color = {0, 0, 0, 0};
  plain.Grayscale = false;
  plain.Pixelated = false;
  return opSampler(plain, img).at(v, /*dv=*/1).at(u, /*du=*/1);
}

opSampler::opSampler(const scene::Op& op, const scene::Image& img)
    : op_(op),
      plain_(!op.Pixelated && !op.Grayscale && op.Color.R == 0 && op.Color.G == 0 &&
             op.Color.B == 0 && op.Color.A == 0) {
  // The sign tests come first, as a negative size would turn huge in size_t. On return pix_ stays
  // null, which row and at test before reading.
  if (img.W <= 0 || img.H <= 0 ||
      img.Pix.size() < static_cast<size_t>(img.W) * static_cast<size_t>(img.H) * 4) {
    return;
  }
  const scene::Rect src = normalised(op.Src);
  texelRange xs = rangeOf(src.X, src.W, img.W);
  texelRange ys = rangeOf(src.Y, src.H, img.H);
  pix_ = img.Pix.data();
  stride_ = static_cast<size_t>(img.W) * 4;
  x0_ = xs.lo;
  x1_ = xs.hi;
  y0_ = ys.lo;
  y1_ = ys.hi;
}

opSampler::row::row(const opSampler& s, float v, float dv) : s_(s) {
  if (s.op_.Pixelated) v = pixelArt(v, dv);
  if (s.pix_ == nullptr) return;
  y_ = placeAxis(v, s.y0_, s.y1_);
  top_ = s.pix_ + static_cast<size_t>(y_.i0) * s.stride_;
  bottom_ = s.pix_ + static_cast<size_t>(y_.i1) * s.stride_;
}

// Bytes are blended as they are and divided by 255 once, at the end.
color4 opSampler::row::blended(axisSample x, const uint8_t* p00) const {
  const uint8_t* p10 = top_ + static_cast<size_t>(x.i1) * 4;
  const uint8_t* p01 = bottom_ + static_cast<size_t>(x.i0) * 4;
  const uint8_t* p11 = bottom_ + static_cast<size_t>(x.i1) * 4;
  color4 out;
  for (int c = 0; c < 4; c++) {
    float top = (1 - x.f) * p00[c] + x.f * p10[c];
    float bottom = (1 - x.f) * p01[c] + x.f * p11[c];
    out[static_cast<size_t>(c)] = (top * (1 - y_.f) + bottom * y_.f) / 255;
  }
  return out;
}

color4 opSampler::finish(color4 c) const {
  if (op_.Grayscale) {
    float l = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
    c = {l, l, l, c[3]};
  }
  const scene::Color& t = op_.Color;
  // Only all four zeros mean no tint; {0, 0, 0, 255} turns the picture black and keeps its alpha.
  if (t.R == 0 && t.G == 0 && t.B == 0 && t.A == 0) return c;
  float a = unit(t.A);
  return {c[0] * unit(t.R) * a, c[1] * unit(t.G) * a, c[2] * unit(t.B) * a, c[3] * a};
}

color4 sampleOp(const scene::Op& op, const scene::Image& img, float u, float v, float du,
                float dv) {
  return opSampler(op, img).at(v, dv).at(u, du);
}

bool glyphFits(const scene::Atlas& atlas, const scene::Glyph& g) {
  int channels = g.Colored ? 4 : g.Subpixel ? 3 : 1;
  // With U = 250 and UW = 8, a 256-wide atlas fails, since 258 > 256.
  return atlas.BPP >= channels && g.UW > 0 && g.VH > 0 && static_cast<int>(g.U) + g.UW <= atlas.W &&
         static_cast<int>(g.V) + g.VH <= atlas.H &&
         atlas.Pix.size() >= static_cast<size_t>(atlas.W) * static_cast<size_t>(atlas.H) *
                                 static_cast<size_t>(atlas.BPP);
}

// w and h must be at least 1, or the clamp range turns around.
color4 atlasSample(const scene::Atlas& atlas, int x0, int y0, int w, int h, float u, float v) {
  axisSample bx = placeAxis(u, x0, x0 + w - 1);
  axisSample by = placeAxis(v, y0, y0 + h - 1);
  // A color4 holds four channels, while the strides still step by the full BPP.
  int bpp = std::min(atlas.BPP, 4);
  size_t stride = static_cast<size_t>(atlas.W) * static_cast<size_t>(atlas.BPP);
  auto texel = [&](int x, int y) {
    return atlas.Pix.data() + static_cast<size_t>(y) * stride +
           static_cast<size_t>(x) * static_cast<size_t>(atlas.BPP);
  };
  const uint8_t* p00 = texel(bx.i0, by.i0);
  const uint8_t* p10 = texel(bx.i1, by.i0);
  const uint8_t* p01 = texel(bx.i0, by.i1);
  const uint8_t* p11 = texel(bx.i1, by.i1);
  color4 out = kTransparent;
  for (int c = 0; c < bpp; c++) {
    float top = (1 - bx.f) * unit(p00[c]) + bx.f * unit(p10[c]);
    float bottom = (1 - bx.f) * unit(p01[c]) + bx.f * unit(p11[c]);
    out[static_cast<size_t>(c)] = top * (1 - by.f) + bottom * by.f;
  }
  return out;
}

}  // namespace orvo::raster::detail
