/*
 * Holds the geometry and arithmetic that effects share. BackdropOf turns a blur in pixels into an
 * averaging size, a sigma and radius in texels, and the frame area to read; Size and ImageSrc then
 * express that area and a rect in texels, and Sample reads the filled image back at a local point.
 * The other functions pack uniforms, cut image areas, weigh blur taps, measure distance to a
 * rounded rect and compare effect ops.
 */
#include "orvo/internal/scene/effect.h"

#include <algorithm>
#include <cmath>

#include "orvo/internal/scene/scene.h"

namespace orvo::scene {
namespace {

constexpr int kMaxDown = 8;
// The widest blur, in texels: its reach of 1,023 texels each way (8,192
// pixels at the deepest averaging) passes the sides of any frame, and a wider
// one, up to an infinite blur, would ask for weights and taps without bound.
constexpr float kMaxSigma = 341;

int ceilDiv(int n, int d) { return n <= 0 ? 0 : (n + d - 1) / d; }

}  // namespace

void ShaderLayout::Pack(std::vector<uint8_t>* buffer, std::span<const uint32_t> words) const {
  size_t size = static_cast<size_t>(std::max(Size, 0));
  buffer->assign(size, 0);
  size_t n = std::min(Lanes.size(), words.size());
  for (size_t i = 0; i < n; i++) {
    for (int byte = 0; byte < 4; byte++) {
      // The sum is taken in 64 bits so an offset near the int32 limit can't wrap, and each byte is
      // tested alone: a word at offset 6 of an 8-byte block keeps its two low bytes.
      int64_t at = static_cast<int64_t>(Lanes[i]) + byte;
      if (at < 0 || at >= static_cast<int64_t>(size)) continue;
      (*buffer)[static_cast<size_t>(at)] = static_cast<uint8_t>(words[i] >> (8 * byte));
    }
  }
}

Rect Backdrop::ImageSrc(const Rect& rect) const {
  float down = static_cast<float>(Down);
  return {(rect.X - static_cast<float>(Area.Min.X)) / down,
          (rect.Y - static_cast<float>(Area.Min.Y)) / down, rect.W / down, rect.H / down};
}

IPoint Backdrop::Size() const {
  int down = std::max(Down, 1);
  return {ceilDiv(Area.Dx(), down), ceilDiv(Area.Dy(), down)};
}

std::array<float, 3> BackdropImage::Sample(float x, float y) const {
  if (W <= 0 || H <= 0 || Pix.size() < static_cast<size_t>(W) * static_cast<size_t>(H) * 4) {
    return {0, 0, 0};
  }
  Vec2 frame = Transform.Point(x, y);
  float down = static_cast<float>(std::max(Down, 1));
  // Texel centres lie at halves, hence the 0.5: with Down 2, a point one pixel into the area gives
  // 1 / 2 - 0.5 = 0, exactly texel 0.
  float u = (frame.X - static_cast<float>(Area.Min.X)) / down - 0.5f;
  float v = (frame.Y - static_cast<float>(Area.Min.Y)) / down - 0.5f;
  float fu = std::floor(u);
  float fv = std::floor(v);
  float tu = u - fu;
  float tv = v - fv;
  int x0 = SaturatingInt(fu);
  int y0 = SaturatingInt(fv);
  // The second neighbours come from the unclamped index, so they must be set first. At x0 = -3
  // both ends become texel 0; clamping x0 earlier would make x1 texel 1 and blend it in beyond the
  // edge.
  int x1 = std::clamp(x0 + 1, 0, W - 1);
  int y1 = std::clamp(y0 + 1, 0, H - 1);
  x0 = std::clamp(x0, 0, W - 1);
  y0 = std::clamp(y0, 0, H - 1);
  auto texel = [&](int tx, int ty, int c) {
    return Pix[(static_cast<size_t>(ty) * static_cast<size_t>(W) + static_cast<size_t>(tx)) * 4 +
               static_cast<size_t>(c)];
  };
  auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
  std::array<float, 3> out;
  for (int c = 0; c < 3; c++) {
    float top = mix(texel(x0, y0, c), texel(x1, y0, c), tu);
    float bottom = mix(texel(x0, y1, c), texel(x1, y1, c), tu);
    out[c] = mix(top, bottom, tv);
  }
  return out;
}

Backdrop BackdropOf(int width, int height, const Rect& rect, float blur) {
  float s = blur > 0 ? blur : 0;  // also for not-a-number
  int d = 1;
  while (d < kMaxDown && s / static_cast<float>(2 * d) >= 2) d *= 2;
  double dd = d;
  // Averaging over a side of d already blurs with a variance of about d * d / 12, so only the rest
  // is left to the Gaussian. Blur 4 gives d = 2, 16 - 4 / 12 = 15.67, and a sigma of about 1.98
  // texels.
  double variance = static_cast<double>(s) * s - dd * dd / 12;
  float sigma = static_cast<float>(std::sqrt(std::max(variance, 0.0)) / dd);
  if (s == 0) sigma = 0;
  sigma = std::min(sigma, kMaxSigma);
  int radius = SaturatingInt(std::ceil(3 * static_cast<double>(sigma)));
  double reach = dd * (radius + 1);
  IRect area{{SaturatingInt(std::floor(rect.X - reach)), SaturatingInt(std::floor(rect.Y - reach))},
             {SaturatingInt(std::ceil(static_cast<double>(rect.X) + rect.W + reach)),
              SaturatingInt(std::ceil(static_cast<double>(rect.Y) + rect.H + reach))}};
  IRect frame{{0, 0}, {width, height}};
  return {area.Canon().Intersect(frame), d, sigma, radius};
}

IRect ImageArea(int width, int height, const Rect& rect) {
  double x = rect.X;
  double y = rect.Y;
  double w = rect.W;
  double h = rect.H;
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  IRect area{{SaturatingInt(std::floor(x)), SaturatingInt(std::floor(y))},
             {SaturatingInt(std::ceil(x + w)), SaturatingInt(std::ceil(y + h))}};
  return area.Intersect(IRect{{0, 0}, {width, height}});
}

float BlurWeight(float offset, float sigma) {
  if (sigma <= 0) return 1;
  double o = offset;
  double s = sigma;
  return static_cast<float>(std::exp(-o * o / (2 * s * s)));
}

float SDRoundRect(Vec2 point, const Rect& rect, const Radii& radii) {
  float halfW = rect.W / 2;
  float halfH = rect.H / 2;
  float cx = rect.X + halfW;
  float cy = rect.Y + halfH;
  bool left = point.X < cx;
  bool top = point.Y < cy;
  float radius = top ? (left ? radii[0] : radii[1]) : (left ? radii[3] : radii[2]);
  float r = std::fabs(radius);
  float qx = std::fabs(point.X - cx) - halfW + r;
  float qy = std::fabs(point.Y - cy) - halfH + r;
  float ox = std::max(qx, 0.0f);
  float oy = std::max(qy, 0.0f);
  // For a 20 x 10 rect with radii up to 5, the centre gives -5, the distance to the nearest side,
  // and a point 5 beyond the right side at mid-height gives 5.
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

bool EffectOp::Same(const EffectOp& other) const {
  if (Effect != other.Effect || Blur != other.Blur || Params != other.Params) return false;
  if (Uniforms.size() != other.Uniforms.size()) return false;
  if (Masked() != other.Masked()) return false;
  // Only the number of glyphs is compared, not which ones, so a true result says nothing about
  // their content.
  if (Glyphs[1] - Glyphs[0] != other.Glyphs[1] - other.Glyphs[0]) return false;
  if (Origin != other.Origin) return false;
  auto hasImage = [](const EffectOp& op) {
    return std::ranges::any_of(op.Images, [](const auto& img) { return img != nullptr; });
  };
  // An op that holds an image is never the same as another, not even as itself.
  if (hasImage(*this) || hasImage(other)) return false;
  return Uniforms == other.Uniforms && WideUniforms == other.WideUniforms;
}

}  // namespace orvo::scene
