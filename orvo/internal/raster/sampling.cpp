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

texelRange rangeOf(float start, float length, int n) {
  int lo = std::clamp(scene::SaturatingInt(std::floor(start)), 0, n - 1);
  int hi = std::clamp(scene::SaturatingInt(std::ceil(start + length)) - 1, lo, n - 1);
  return {lo, hi};
}

struct bilinear {
  int x0, x1, y0, y1;
  float fx, fy;
};

bilinear placeSample(float u, float v, texelRange xs, texelRange ys) {
  float su = u - 0.5f;
  float sv = v - 0.5f;
  float fu = std::floor(su);
  float fv = std::floor(sv);
  int x = scene::SaturatingInt(fu);
  int y = scene::SaturatingInt(fv);
  // Saturated coordinates must not overflow when stepping to the next texel.
  int xn = x < xs.hi ? x + 1 : xs.hi;
  int yn = y < ys.hi ? y + 1 : ys.hi;
  return {std::clamp(x, xs.lo, xs.hi),
          std::clamp(xn, xs.lo, xs.hi),
          std::clamp(y, ys.lo, ys.hi),
          std::clamp(yn, ys.lo, ys.hi),
          su - fu,
          sv - fv};
}

// Applies the pixel-art filter to one coordinate: texels become squares whose
// edges blend only across the frame pixel they cross.
float pixelArt(float u, float du) {
  float i = std::floor(u - 0.5f);
  float f = std::clamp((u - 0.5f - i - 0.5f) / std::clamp(du, kMinStep, 1.0f) + 0.5f, 0.0f, 1.0f);
  return i + f + 0.5f;
}

}  // namespace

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
  if (img.W <= 0 || img.H <= 0 ||
      img.Pix.size() < static_cast<size_t>(img.W) * static_cast<size_t>(img.H) * 4) {
    return kTransparent;
  }
  bilinear b = placeSample(u, v, rangeOf(src.X, src.W, img.W), rangeOf(src.Y, src.H, img.H));
  size_t stride = static_cast<size_t>(img.W) * 4;
  const uint8_t* p00 =
      img.Pix.data() + static_cast<size_t>(b.y0) * stride + static_cast<size_t>(b.x0) * 4;
  const uint8_t* p10 =
      img.Pix.data() + static_cast<size_t>(b.y0) * stride + static_cast<size_t>(b.x1) * 4;
  const uint8_t* p01 =
      img.Pix.data() + static_cast<size_t>(b.y1) * stride + static_cast<size_t>(b.x0) * 4;
  const uint8_t* p11 =
      img.Pix.data() + static_cast<size_t>(b.y1) * stride + static_cast<size_t>(b.x1) * 4;
  color4 out;
  for (int c = 0; c < 4; c++) {
    float top = (1 - b.fx) * p00[c] + b.fx * p10[c];
    float bottom = (1 - b.fx) * p01[c] + b.fx * p11[c];
    out[static_cast<size_t>(c)] = (top * (1 - b.fy) + bottom * b.fy) / 255;
  }
  return out;
}

color4 sampleOp(const scene::Op& op, const scene::Image& img, float u, float v, float du,
                float dv) {
  if (op.Pixelated) {
    u = pixelArt(u, du);
    v = pixelArt(v, dv);
  }
  color4 c = sample(img, u, v, normalised(op.Src));
  if (op.Grayscale) {
    float l = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
    c = {l, l, l, c[3]};
  }
  const scene::Color& t = op.Color;
  if (t.R == 0 && t.G == 0 && t.B == 0 && t.A == 0) return c;
  float a = unit(t.A);
  return {c[0] * unit(t.R) * a, c[1] * unit(t.G) * a, c[2] * unit(t.B) * a, c[3] * a};
}

bool glyphFits(const scene::Atlas& atlas, const scene::Glyph& g) {
  int channels = g.Colored ? 4 : g.Subpixel ? 3 : 1;
  return atlas.BPP >= channels && g.UW > 0 && g.VH > 0 && static_cast<int>(g.U) + g.UW <= atlas.W &&
         static_cast<int>(g.V) + g.VH <= atlas.H &&
         atlas.Pix.size() >= static_cast<size_t>(atlas.W) * static_cast<size_t>(atlas.H) *
                                 static_cast<size_t>(atlas.BPP);
}

color4 atlasSample(const scene::Atlas& atlas, int x0, int y0, int w, int h, float u, float v) {
  bilinear b = placeSample(u, v, {x0, x0 + w - 1}, {y0, y0 + h - 1});
  int bpp = std::min(atlas.BPP, 4);
  size_t stride = static_cast<size_t>(atlas.W) * static_cast<size_t>(atlas.BPP);
  auto texel = [&](int x, int y) {
    return atlas.Pix.data() + static_cast<size_t>(y) * stride +
           static_cast<size_t>(x) * static_cast<size_t>(atlas.BPP);
  };
  const uint8_t* p00 = texel(b.x0, b.y0);
  const uint8_t* p10 = texel(b.x1, b.y0);
  const uint8_t* p01 = texel(b.x0, b.y1);
  const uint8_t* p11 = texel(b.x1, b.y1);
  color4 out = kTransparent;
  for (int c = 0; c < bpp; c++) {
    float top = (1 - b.fx) * unit(p00[c]) + b.fx * unit(p10[c]);
    float bottom = (1 - b.fx) * unit(p01[c]) + b.fx * unit(p11[c]);
    out[static_cast<size_t>(c)] = top * (1 - b.fy) + bottom * b.fy;
  }
  return out;
}

}  // namespace orvo::raster::detail
