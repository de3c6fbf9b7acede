// Joined glyph runs: neighbouring glyphs whose ink overlaps are drawn as one
// image in which their coverages add, so that the overlap is not blended
// twice into a dark seam. The run's image is cached in the atlas like a glyph,
// under a key that keeps the glyphs' whole-pixel offsets from the first and
// their subpixel steps, so a run moved by whole pixels keeps its image.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/text/font.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"

namespace orvo::text {
namespace {

constexpr int kMaxRunWidth = 4096;
constexpr int kMaxRunHeight = 2048;
constexpr double kMaxPenSpread = 1 << 20;

bool inColor(const GlyphImage& image) { return image.Colored || image.Subpixel; }

// Whether an image's rectangle lies inside its atlas: images fetched under an
// earlier hold of the lock are checked before their pixels are read.
bool within(const GlyphImage& image, const scene::Atlas& atlas) {
  return image.X + image.W <= atlas.W && image.Y + image.H <= atlas.H;
}

// Whether the pixel (x, y) of an atlas of bpp bytes a pixel holds ink.
bool inked(const scene::Atlas& atlas, int x, int y) {
  const uint8_t* p = atlas.Pix.data() + (static_cast<size_t>(y) * atlas.W + x) * atlas.BPP;
  if (atlas.BPP == 1) return p[0] != 0;
  return p[0] != 0 || p[1] != 0 || p[2] != 0;
}

}  // namespace

namespace detail {

bitmap SystemData::addGlyphs(std::span<const GlyphImage> images, std::span<const float> xs,
                             float origin) {
  // The atlas of the run is that of its first image with ink; an image from
  // the other atlas (which the caller promised not to give) is left out
  // rather than read from the wrong one.
  const GlyphImage* first = nullptr;
  for (const GlyphImage& image : images) {
    if (image.OK) {
      first = &image;
      break;
    }
  }
  if (!first) return {};
  bool perChannel = first->Subpixel;
  const scene::Atlas& atlas = perChannel ? *owner->ColorAtlas : *owner->MaskAtlas;
  auto joins = [&](const GlyphImage& image) {
    return image.OK && !image.Colored && image.Subpixel == perChannel && within(image, atlas);
  };

  struct place {
    const GlyphImage* image;
    int x;
    int y;
  };
  std::vector<place> places;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  for (size_t i = 0; i < images.size(); i++) {
    const GlyphImage& image = images[i];
    if (!joins(image)) continue;
    int x = static_cast<int>(std::floor(static_cast<double>(xs[i])) -
                             std::floor(static_cast<double>(origin))) +
            static_cast<int>(image.Left);
    int y = static_cast<int>(image.Top);
    if (places.empty()) {
      left = x;
      top = y;
      right = x + image.W;
      bottom = y + image.H;
    }
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + image.W);
    bottom = std::max(bottom, y + image.H);
    places.push_back({&image, x, y});
  }
  if (places.empty()) return {};

  int bpp = perChannel ? 4 : 1;
  bitmap out{
      .left = left, .top = top, .w = right - left, .h = bottom - top, .subpixel = perChannel};
  if (out.w > kMaxRunWidth || out.h > kMaxRunHeight) return out;  // refused by the caller
  out.pix.assign(static_cast<size_t>(out.w) * out.h * bpp, 0);
  // Coverages saturate at each addition: a wide sum would wrap once enough
  // glyphs pile up on one pixel and leave a light hole inside the ink.
  for (const place& p : places) {
    size_t rowBytes = static_cast<size_t>(p.image->W) * bpp;
    for (int y = 0; y < p.image->H; y++) {
      const uint8_t* from =
          atlas.Pix.data() + (static_cast<size_t>(p.image->Y + y) * atlas.W + p.image->X) * bpp;
      uint8_t* to =
          out.pix.data() + (static_cast<size_t>(p.y - top + y) * out.w + (p.x - left)) * bpp;
      for (size_t k = 0; k < rowBytes; k++)
        to[k] = static_cast<uint8_t>(std::min(255, to[k] + from[k]));
    }
  }
  return out;
}

}  // namespace detail

bool System::JoinsGlyphs() {
  if (int8_t joins = d_->joins.load(std::memory_order_acquire); joins >= 0) return joins != 0;
  std::lock_guard lock(d_->mu);
  return d_->engine().join();
}

bool System::Shares(const GlyphImage& a, float ax, float ay, const GlyphImage& b, float bx,
                    float by) {
  if (!a.OK || !b.OK || a.Colored || b.Colored || a.Subpixel != b.Subpixel) return false;
  int ax0 = static_cast<int>(ax);
  int ay0 = static_cast<int>(ay);
  int bx0 = static_cast<int>(bx);
  int by0 = static_cast<int>(by);
  int x0 = std::max(ax0, bx0);
  int y0 = std::max(ay0, by0);
  int x1 = std::min(ax0 + a.W, bx0 + b.W);
  int y1 = std::min(ay0 + a.H, by0 + b.H);
  if (x0 >= x1 || y0 >= y1) return false;

  std::lock_guard lock(d_->mu);
  const scene::Atlas& atlas = inColor(a) ? *ColorAtlas : *MaskAtlas;
  if (!within(a, atlas) || !within(b, atlas)) return false;
  for (int y = y0; y < y1; y++) {
    for (int x = x0; x < x1; x++) {
      if (inked(atlas, a.X + x - ax0, a.Y + y - ay0) &&
          inked(atlas, b.X + x - bx0, b.Y + y - by0)) {
        return true;
      }
    }
  }
  return false;
}

GlyphImage System::GlyphRun(const Font* font, std::span<const uint32_t> ids,
                            std::span<const float> xs, float scale, Shade shade, bool subpixel) {
  if (!font || ids.empty() || ids.size() != xs.size()) return {};
  // Pens so far apart that no run of them could fit (or not numbers at all)
  // are refused before any pixel arithmetic.
  double origin = std::floor(static_cast<double>(xs[0]));
  for (float x : xs) {
    if (!(std::abs(std::floor(static_cast<double>(x)) - origin) <= kMaxPenSpread)) return {};
  }
  std::vector<GlyphImage> images;
  images.reserve(ids.size());
  for (size_t i = 0; i < ids.size(); i++)
    images.push_back(Glyph(font, ids[i], scale, xs[i], shade, subpixel));

  std::lock_guard lock(d_->mu);
  detail::SystemData& d = *d_;
  bool subpixelOn = subpixel && d.subpixel;
  detail::runKey key{.font = font};
  key.key = std::to_string(detail::scaleCode(scale));
  key.key.push_back(static_cast<char>('0' + detail::shadeFor(*font, shade)));
  if (subpixelOn) key.key.push_back('s');
  for (size_t i = 0; i < ids.size(); i++) {
    detail::placed at = d.place(font, subpixelOn, scale, xs[i]);
    auto offset = static_cast<int64_t>(std::floor(static_cast<double>(xs[i])) - origin +
                                       static_cast<double>(at.carry));
    key.key +=
        ' ' + std::to_string(ids[i]) + '@' + std::to_string(offset) + '+' + std::to_string(at.step);
  }
  if (auto hit = d.runs.find(key); hit != d.runs.end()) {
    hit->second.used = d.frame;
    return hit->second.image;
  }
  if (d.outRuns.contains(key)) return {};

  bitmap joined = d.addGlyphs(images, xs, xs[0]);
  if (joined.w < 1 || joined.w > kMaxRunWidth || joined.h < 1 || joined.h > kMaxRunHeight)
    return {};
  scene::Atlas::Slot slot = d.alloc(joined.subpixel, joined.w, joined.h);
  if (!slot.OK) {
    d.outRuns.insert(std::move(key));
    return {};
  }
  scene::Atlas& atlas = joined.subpixel ? *ColorAtlas : *MaskAtlas;
  atlas.Put(slot.X, slot.Y, joined.w, joined.h, joined.pix,
            joined.subpixel ? 4 * joined.w : joined.w);
  GlyphImage image{.OK = true,
                   .Subpixel = joined.subpixel,
                   .Thin = font->thin,
                   .X = static_cast<uint16_t>(slot.X),
                   .Y = static_cast<uint16_t>(slot.Y),
                   .W = static_cast<uint16_t>(joined.w),
                   .H = static_cast<uint16_t>(joined.h),
                   .Left = static_cast<float>(joined.left),
                   .Top = static_cast<float>(joined.top)};
  d.runs[std::move(key)] = detail::atlasEntry{image, d.frame};
  return image;
}

}  // namespace orvo::text
