#pragma once

// Filtered reads of pictures: bilinear samples of scene images (kept inside a
// source rectangle, so a part of a sheet never shows its neighbours), the
// image-op sampler with its pixel-art filter, grey and tint, and bilinear
// samples of an atlas inside one glyph's texels. All read only; safe from
// several workers at once.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "orvo/internal/raster/channel.h"
#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/scene/image.h"
#include "orvo/internal/scene/scene.h"

namespace orvo::raster::detail {

// The image's R, G, B, A at source point (u, v), bilinearly, with columns and
// rows kept inside the source rectangle (sx, sy, sw, sh), which must have a
// non-negative size. Transparent when the image's pixels are short.
color4 sample(const scene::Image& img, float u, float v, const scene::Rect& src);

// The rectangle with a negative width or height turned around.
scene::Rect normalised(const scene::Rect& r);

// The op's image at source point (u, v), where one frame pixel spans (du,
// dv) source texels, with the op's pixel-art filter, grey and tint.
color4 sampleOp(const scene::Op& op, const scene::Image& img, float u, float v, float du, float dv);

// One coordinate of a bilinear sample: the texels either side (kept inside
// lo..hi) and the weight of the second.
struct axisSample {
  int i0 = 0;
  int i1 = 0;
  float f = 0;
};
inline axisSample placeAxis(float s, int lo, int hi) {
  float ss = s - 0.5f;
  float fs = std::floor(ss);
  int i = scene::SaturatingInt(fs);
  // Saturated coordinates must not overflow when stepping to the next texel.
  int next = i < hi ? i + 1 : hi;
  return {std::clamp(i, lo, hi), std::clamp(next, lo, hi), ss - fs};
}

// The pixel-art filter on one coordinate: texels become squares whose edges
// blend only across the frame pixel they cross.
float pixelArt(float u, float du);

// sampleOp for the pixels of one op, with what does not change from pixel to
// pixel worked out once: the source rectangle's texels and the image's size
// check per op, the row's place per row. The same colours, to the bit.
// Borrows op and img for its lifetime.
class opSampler {
 public:
  opSampler(const scene::Op& op, const scene::Image& img);

  // The samples of one row, all at source height v (dv texels a pixel).
  class row {
   public:
    color4 at(float u, float du) const {
      if (s_.op_.Pixelated) u = pixelArt(u, du);
      if (s_.pix_ == nullptr) return s_.finish(kTransparent);
      return s_.finish(bilinear(placeAxis(u, s_.x0_, s_.x1_)));
    }

    // The texel, bytes R, G, B, A, that the sample at u is unchanged: on the
    // texel's centre, with no filter, grey or tint; else null.
    const uint8_t* exactTexel(float u) const {
      if (!s_.plain_ || top_ == nullptr || y_.f != 0) return nullptr;
      axisSample x = placeAxis(u, s_.x0_, s_.x1_);
      return x.f == 0 ? top_ + static_cast<size_t>(x.i0) * 4 : nullptr;
    }

   private:
    friend class opSampler;
    row(const opSampler& s, float v, float dv);
    color4 bilinear(axisSample x) const {
      const uint8_t* p00 = top_ + static_cast<size_t>(x.i0) * 4;
      // On a texel's centre the weights are 1 and 0, which leave the texel's
      // bytes over 255 exactly: an image drawn at its own size samples only
      // there.
      if (x.f == 0 && y_.f == 0) return {unit(p00[0]), unit(p00[1]), unit(p00[2]), unit(p00[3])};
      return blended(x, p00);
    }
    color4 blended(axisSample x, const uint8_t* p00) const;

    const opSampler& s_;
    axisSample y_;
    const uint8_t* top_ = nullptr;     // row y_.i0
    const uint8_t* bottom_ = nullptr;  // row y_.i1
  };
  row at(float v, float dv) const { return row(*this, v, dv); }

 private:
  // The grey and the tint of the op.
  color4 finish(color4 c) const;

  const scene::Op& op_;
  bool plain_ = false;            // no pixel-art filter, grey or tint
  const uint8_t* pix_ = nullptr;  // null when the image's pixels are short
  size_t stride_ = 0;
  int x0_ = 0, x1_ = 0;  // the columns and rows a sample may read, inclusive
  int y0_ = 0, y1_ = 0;
};

// A bilinear sample of the atlas inside the texel rectangle (x0, y0, w, h),
// with BPP channels (the rest 0) as byte / 255.
color4 atlasSample(const scene::Atlas& atlas, int x0, int y0, int w, int h, float u, float v);

// Whether the glyph's texel rectangle lies inside the atlas and the atlas
// holds the channels the glyph reads (4 for colour glyphs, 3 for subpixel
// ones, 1 for masks).
bool glyphFits(const scene::Atlas& atlas, const scene::Glyph& g);

}  // namespace orvo::raster::detail
