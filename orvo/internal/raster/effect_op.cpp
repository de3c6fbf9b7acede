// Effect ops without transform, and effects drawn through glyph masks: the
// effect's pixel program gives the colour of every pixel.

#include <cmath>
#include <optional>

#include "orvo/internal/raster/band.h"
#include "orvo/internal/raster/blend.h"
#include "orvo/internal/raster/glyph_walk.h"
#include "orvo/internal/raster/painter.h"
#include "orvo/internal/raster/sampling.h"
#include "orvo/internal/raster/text_paint.h"
#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/scene/text_coverage.h"

namespace orvo::raster::detail {
// Coverage comes from the box shape, clip and opacity together, and the colour from the program,
// which is asked at pixel centres and handed the backdrop, null if the effect has none.
void renderer::effect(const scene::Op& op, const scene::EffectPixels* px,
                      const scene::BackdropImage* b) {
  if (op.Rect.Empty()) return;
  float opacity = opacityOf(op);
  shape sh = opShape(op.Rect, op.Radii, op.Continuous);
  bool rounded = sh.rounded();
  pixelBox box = boxOf(op.Rect);
  for (int y = box.y0; y < box.y1; y++) {
    float fy = static_cast<float>(y);
    float cy = fy + 0.5f;
    span solid = rounded ? sh.solidSpan(fy, fy + 1) : span{};
    span clipSpan = clipSolid(y);
    uint8_t* row = dst_.row(y);
    for (int x = box.x0; x < box.x1; x++) {
      float g = boxCoverage(sh, solid, clipSpan, opacity, x, y);
      // Testing before Color spares the program call for uncovered pixels; the negated form also
      // skips a NaN.
      if (!(g > 0)) continue;
      color4 c = px->Color(static_cast<float>(x) + 0.5f, cy, b);
      uint8_t* p = row + static_cast<ptrdiff_t>(x) * 4;
      // With full coverage and an opaque colour nothing of the old pixel remains, so the bytes are
      // stored directly, swapped from the colour's R, G, B order to the image's B, G, R.
      if (g >= 1 && c[3] >= 1) {
        p[0] = to8(c[2]);
        p[1] = to8(c[1]);
        p[2] = to8(c[0]);
        p[3] = 255;
        continue;
      }
      blend(p, g, c);
    }
  }
}

// Uses glyph texels as the coverage and the effect's program as the ink. Without a mask atlas, or
// with an invalid glyph range, nothing is drawn.
void renderer::maskedEffect(const scene::Op& op, const scene::EffectOp& eop,
                            const scene::EffectPixels* px) {
  const scene::Scene& s = *s_;
  const scene::Atlas* atlas = s.MaskAtlas.get();
  if (atlas == nullptr) return;
  if (!scene::ValidRange(eop.Glyphs[0], eop.Glyphs[1], s.Glyphs.size())) return;
  float opacity = opacityOf(op);
  const scene::TextParams& text = s.Text;
  for (int32_t gi = eop.Glyphs[0]; gi < eop.Glyphs[1]; gi++) {
    const scene::Glyph& g = s.Glyphs[static_cast<size_t>(gi)];
    // Colored and subpixel glyphs have their texels in the colour atlas, so they cannot act as
    // masks here.
    if (g.Colored || g.Subpixel || !glyphFits(*atlas, g)) continue;
    float boost = g.Thin ? kThinBoost : 0;
    scene::Affine t = op.Transform.Mul(g.Transform);
    int ox = roundedPixel(g.X);
    int oy = roundedPixel(g.Y);
    if (t.Set) {
      std::optional<scene::Affine> inv = t.Inverse();
      // Without an inverse, pixels cannot be mapped back to texels, so the glyph is skipped.
      if (!inv) continue;
      eachTransformedGlyphPixel(*atlas, g, t, *inv, opacity,
                                [&](int i, int j, float v, scene::Vec2 l, const color4& tex) {
                                  // The program is asked at the point mapped back through the
                                  // inverse, not at the window pixel, so the effect moves and
                                  // scales with the glyph.
                                  color4 c = px->Color(l.X, l.Y, /*backdrop=*/nullptr);
                                  float m =
                                      scene::TextCoverage(tex[0], straightOf(c), text.Contrast,
                                                          boost, text.GammaRatios);
                                  // v already includes clip coverage and opacity from the walk, so
                                  // neither is applied again.
                                  blend(dst_.at(i, j), m * v, c);
                                });
      continue;
    }
    pixelBox box = boxOf(ox, oy, ox + g.UW, oy + g.VH);
    size_t bpp = static_cast<size_t>(atlas->BPP);
    size_t stride = static_cast<size_t>(atlas->W) * bpp;
    for (int y = box.y0; y < box.y1; y++) {
      span clipSpan = clipSolid(y);
      // Texel rows are counted from the glyph's own top, not from the box: with oy = 20 and V = 5,
      // pixel row 22 reads atlas row 7 even if the box starts there.
      const uint8_t* texRow = atlas->Pix.data() + static_cast<size_t>(y - oy + g.V) * stride;
      for (int x = box.x0; x < box.x1; x++) {
        uint8_t tex = texRow[static_cast<size_t>(x - ox + g.U) * bpp];
        if (tex == 0) continue;
        float k = clipSpan.has(x) ? opacity : clipCoverage(x, y) * opacity;
        if (!(k > 0)) continue;
        color4 c = px->Color(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
                             /*backdrop=*/nullptr);
        // The correction depends on the ink colour, which the program can change from pixel to
        // pixel, so it is worked out for each one.
        float m =
            scene::TextCoverage(unit(tex), straightOf(c), text.Contrast, boost, text.GammaRatios);
        blend(dst_.at(x, y), m * k, c);
      }
    }
  }
}

}  // namespace orvo::raster::detail
