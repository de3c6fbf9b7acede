// Glyph runs without transform: each glyph's texels are copied to the pixels
// at its rounded position; opaque plain mask text takes an integer fast path.

#include <algorithm>
#include <cmath>
#include <optional>

#include "orvo/internal/raster/band.h"
#include "orvo/internal/raster/blend.h"
#include "orvo/internal/raster/painter.h"
#include "orvo/internal/raster/sampling.h"
#include "orvo/internal/raster/text_paint.h"
#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/scene/text_coverage.h"

namespace orvo::raster::detail {

// Colored glyphs show their own texels, subpixel glyphs use three coverages and mask glyphs one.
// The op's painter, if there is one, replaces the glyph colour for the last two. Start and End
// index the glyph list directly, so they must lie within it.
void renderer::glyphs(const scene::Op& op) {
  const scene::Scene& s = *s_;
  std::optional<painter> paint = runPainter(op, s.Stops);
  const scene::TextParams& text = s.Text;
  bool gammaZero = text.GammaRatios[0] == 0 && text.GammaRatios[1] == 0 &&
                   text.GammaRatios[2] == 0 && text.GammaRatios[3] == 0;
  for (int32_t i = op.Start; i < op.End; i++) {
    const scene::Glyph& g = s.Glyphs[static_cast<size_t>(i)];
    const scene::Atlas* atlas = (g.Colored || g.Subpixel) ? s.ColorAtlas.get() : s.MaskAtlas.get();
    if (atlas == nullptr || !glyphFits(*atlas, g)) continue;
    int ox = roundedPixel(g.X);
    int oy = roundedPixel(g.Y);
    float contrast = g.Subpixel ? text.SubpixelContrast : text.Contrast;
    float boost = g.Thin ? kThinBoost : 0;
    // With contrast, boost and all gamma ratios at zero the correction is left out and texels
    // serve as coverage unchanged.
    bool correct = !(contrast == 0 && boost == 0 && gammaZero);
    bool mask = !g.Colored && !g.Subpixel;
    // The integer path needs one opaque colour and uncorrected coverage. An alpha of 254 already
    // goes the general way, where a texel of 128 ends as 127 on an empty pixel instead of 128.
    if (mask && !paint && !correct && g.Color.A == 255) {
      maskOpaque(*atlas, g, ox, oy);
      continue;
    }
    pixelBox box = boxOf(ox, oy, ox + g.UW, oy + g.VH);
    if (box.empty()) continue;
    color4 c = g.Color.Premul(/*opacity=*/1);
    float fade = unit(g.Color.A);
    size_t bpp = static_cast<size_t>(atlas->BPP);
    size_t stride = static_cast<size_t>(atlas->W) * bpp;
    for (int y = box.y0; y < box.y1; y++) {
      span clipSpan = clipSolid(y);
      const uint8_t* texRow = atlas->Pix.data() + static_cast<size_t>(y - oy + g.V) * stride;
      float cy = static_cast<float>(y) + 0.5f;
      for (int x = box.x0; x < box.x1; x++) {
        const uint8_t* t = texRow + static_cast<size_t>(x - ox + g.U) * bpp;
        // Zero coverage is skipped before the clip and painter work; a subpixel texel counts as
        // empty only when all three channels are zero.
        if (mask && t[0] == 0) continue;
        if (g.Subpixel && t[0] == 0 && t[1] == 0 && t[2] == 0) continue;
        float k = clipSpan.has(x) ? 1 : clipCoverage(x, y);
        if (k == 0) continue;
        uint8_t* px = dst_.at(x, y);
        if (g.Colored) {
          // Only the alpha of the glyph's colour matters here. It scales all four channels, which
          // keeps them premultiplied: opaque red at alpha 128 becomes red 128, alpha 128.
          blend(px, k,
                {unit(t[0]) * fade, unit(t[1]) * fade, unit(t[2]) * fade, unit(t[3]) * fade});
          continue;
        }
        color4 colour = paint ? paint->at(static_cast<float>(x) + 0.5f, cy) : c;
        std::array<float, 3> straight = straightOf(colour);
        if (mask) {
          float m = unit(t[0]);
          if (correct) m = scene::TextCoverage(m, straight, contrast, boost, text.GammaRatios);
          blend(px, k * m, colour);
          continue;
        }
        std::array<float, 3> kk{unit(t[0]), unit(t[1]), unit(t[2])};
        if (correct) kk = scene::SubpixelCoverage(kk, straight, contrast, boost, text.GammaRatios);
        // straight has the alpha divided out, so colour[3] is multiplied back into the coverage;
        // the mask branch blends the premultiplied colour and needs no such factor.
        blendSubpixel(px, k * colour[3], straight, kk[0], kk[1], kk[2]);
      }
    }
  }
}

// Relies on the caller's checks: the colour is opaque, no painter applies and the texel is the
// final coverage, so it can be mixed in integers.
void renderer::maskOpaque(const scene::Atlas& atlas, const scene::Glyph& g, int ox, int oy) {
  pixelBox box = boxOf(ox, oy, ox + g.UW, oy + g.VH);
  if (box.empty()) return;
  color4 c = g.Color.Premul(/*opacity=*/1);
  const uint32_t cb = g.Color.B;
  const uint32_t cg = g.Color.G;
  const uint32_t cr = g.Color.R;
  size_t bpp = static_cast<size_t>(atlas.BPP);
  size_t stride = static_cast<size_t>(atlas.W) * bpp;
  for (int y = box.y0; y < box.y1; y++) {
    span clipSpan = clipSolid(y);
    const uint8_t* texRow = atlas.Pix.data() + static_cast<size_t>(y - oy + g.V) * stride;
    uint8_t* row = dst_.row(y);
    for (int x = box.x0; x < box.x1; x++) {
      uint32_t t = texRow[static_cast<size_t>(x - ox + g.U) * bpp];
      if (t == 0) continue;
      uint8_t* px = row + static_cast<ptrdiff_t>(x) * 4;
      // Outside the solid clip span the clip coverage may be fractional, so these pixels use the
      // float blend.
      if (!clipSpan.has(x)) {
        blend(px, clipCoverage(x, y) * unit(static_cast<uint8_t>(t)), c);
        continue;
      }
      if (t == 255) {
        px[0] = static_cast<uint8_t>(cb);
        px[1] = static_cast<uint8_t>(cg);
        px[2] = static_cast<uint8_t>(cr);
        px[3] = 255;
        continue;
      }
      // Texel 128 in black over opaque white gives w = 127: each colour channel becomes 255 * 127
      // / 255 = 127, and alpha 127 + 128 = 255. Over an empty pixel alpha is just the texel, 128.
      uint32_t w = 255 - t;
      px[0] = static_cast<uint8_t>(div255(px[0] * w + t * cb));
      px[1] = static_cast<uint8_t>(div255(px[1] * w + t * cg));
      px[2] = static_cast<uint8_t>(div255(px[2] * w + t * cr));
      // The min stops a sum above 255 from wrapping round to a small alpha in the cast.
      px[3] = static_cast<uint8_t>(std::min<uint32_t>(255, div255(px[3] * w) + t));
    }
  }
}

}  // namespace orvo::raster::detail
