// Ops under a transform, drawn by inverse mapping: each frame pixel's centre
// is mapped into the op's local space and the op evaluated there; pixels near
// an edge take 16 samples.

#include <algorithm>
#include <cmath>
#include <optional>

#include "orvo/internal/raster/band.h"
#include "orvo/internal/raster/blend.h"
#include "orvo/internal/raster/glyph_walk.h"
#include "orvo/internal/raster/painter.h"
#include "orvo/internal/raster/sampling.h"
#include "orvo/internal/raster/shadow_model.h"
#include "orvo/internal/raster/text_paint.h"
#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/scene/radii.h"
#include "orvo/internal/scene/text_coverage.h"

namespace orvo::raster::detail {
namespace {

// Blurs below this draw the shape's sharp coverage.
constexpr float kMinBlur = 1;
constexpr float kBlurMinSigma = 0.5f;
constexpr int kSamples = 4;  // per axis near edges
// One hit out of 4 x 4 samples is worth 1/16.
constexpr float kSampleWeight = 1.0f / (kSamples * kSamples);

// Where the point lies relative to the outline, in local units: zero or less counts as inside, and
// larger values are farther out.
float localValue(const shape& s, scene::Vec2 l) {
  if (s.continuous) return s.contDist(l.X, l.Y).value;
  return scene::SDRoundRect(l, s.r, s.radii);
}

// With perspective, a local point whose w is zero or negative lies behind the viewer, although the
// inverse still yields coordinates for it. Transforms without perspective skip the test.
bool behind(const scene::Affine& t, scene::Vec2 l) { return t.Perspective() && t.W(l.X, l.Y) <= 0; }

// Moves all four sides outward, so the size grows by twice the amount: 10 wide grown by 3 becomes
// 16.
scene::Rect grown(const scene::Rect& r, float by) {
  return {r.X - by, r.Y - by, r.W + 2 * by, r.H + 2 * by};
}

// The blurred shadow of a shape at a local point.
float transformedShadowAt(const scene::Op& op, const shape& s, float lx, float ly) {
  float sigma = op.Blur * 0.5f;
  // Written as a negation so that a NaN blur also takes the sharp path. Blur 1 gives sigma 0.5 and
  // is the smallest that is blurred.
  if (!(sigma >= kBlurMinSigma)) return coverage(s, lx, ly);
  blurredBox bb = newBlurredBox(s);
  // The blurred box is evaluated relative to the rect's centre, hence the subtraction of the
  // origin and half the size on each axis.
  rowSamples rs = samplesAt(bb, ly - op.Rect.Y - op.Rect.H / 2, sigma);
  return horizontal(rs, lx - op.Rect.X - op.Rect.W / 2, kSqrtHalf / sigma);
}

}  // namespace

// The size comes straight from the glyph's atlas cell, so one local unit is one texel before the
// transform applies.
scene::Rect glyphQuad(const scene::Glyph& g) {
  return {static_cast<float>(roundedPixel(g.X)), static_cast<float>(roundedPixel(g.Y)),
          static_cast<float>(g.UW), static_cast<float>(g.VH)};
}

// Coverage of the frame pixel centred at (px, py), from 0 to 1. The distance at the centre settles
// pixels well inside or outside; only those near the edge pay for 16 inverse mappings.
float transformedCoverage(const shape& s, const scene::Affine& transform,
                          const scene::Affine& inverse, float px, float py) {
  if (!transform.Set) return coverage(s, px, py);
  scene::Vec2 l = inverse.Point(px, py);
  if (behind(transform, l)) return 0;
  float d = localValue(s, l);
  scene::Vec2 a = inverse.VectorAt({px, py}, {0.5f, 0.5f});
  scene::Vec2 b = inverse.VectorAt({px, py}, {0.5f, -0.5f});
  // a and b are the pixel's half diagonals in local space. Summing absolute components never
  // underestimates their length, and doubling adds margin. Under an identity transform both sums
  // are 1, so pixels within 2 units of the edge are sampled; at double size the reach is 1 local
  // unit, still 2 pixels.
  float reach = 2 * std::max(std::fabs(a.X) + std::fabs(a.Y), std::fabs(b.X) + std::fabs(b.Y));
  if (d < -reach) return 1;
  if (d > reach) return 0;
  int count = 0;
  for (int r = 0; r < kSamples; r++) {
    for (int c = 0; c < kSamples; c++) {
      // Sample offsets from the centre are -0.375, -0.125, 0.125 and 0.375 on each axis, evenly
      // spaced within the pixel.
      scene::Vec2 q = inverse.Point(px + (static_cast<float>(c) + 0.5f) * 0.25f - 0.5f,
                                    py + (static_cast<float>(r) + 0.5f) * 0.25f - 0.5f);
      if (localValue(s, q) <= 0) count++;
    }
  }
  return static_cast<float>(count) * kSampleWeight;
}

// Draws one op by visiting the frame pixels of its transformed bounds. Shadows are finished early
// in the loop with their own coverage; the other kinds share the outline's coverage and differ
// only in the switch. px is needed for effects alone.
void renderer::transformed(const scene::Op& op, const scene::EffectPixels* px,
                           const scene::BackdropImage* backdrop) {
  std::optional<scene::Affine> inv = op.Transform.Inverse();
  if (!inv) return;
  const scene::Affine& t = op.Transform;
  const scene::Affine& inverse = *inv;
  bool innerShadow = op.Kind == scene::OpKind::kShadow && op.Inset;
  bool dropShadow = op.Kind == scene::OpKind::kShadow && !op.Inset;
  // An inset shadow paints inside Cast and treats Rect as the hole, so an empty Rect is valid
  // there and leaves the cast uncut. Other kinds draw Rect itself.
  if (innerShadow ? op.Cast.Empty() : op.Rect.Empty()) return;
  if (op.Kind == scene::OpKind::kImage && !drawableImage(op)) return;
  if (op.Kind == scene::OpKind::kEffect && px == nullptr) return;

  scene::Radii radii = signedRadii(op.Rect, op.Radii, op.Continuous);
  shape sh = newShape(op.Rect, radii);
  scene::Float4 widths{};
  // A fully transparent border leaves the widths at zero, so the fill is then drawn as if it had
  // none.
  if (op.BorderColor.A > 0) widths = op.Border;
  bool bordered = widths[0] > 0 || widths[1] > 0 || widths[2] > 0 || widths[3] > 0;
  shape inner;
  bool innerEmpty = true;
  if (bordered && op.Kind == scene::OpKind::kFill) {
    scene::InnerShape in = scene::InnerRadii(op.Rect, radii, widths);
    inner = newShape(in.Rect, in.Radii);
    innerEmpty = in.Rect.Empty();
  }
  float opacity = opacityOf(op);
  borderPainters paints = borderPainter(op, s_->Stops, opacity);
  // Points into paints, which therefore has to outlive the pixel loop.
  const painter* borderPaint = paints.border ? &*paints.border : nullptr;
  bool visible = paints.inside.visible();
  color4 borderColor = op.BorderColor.Premul(opacity);
  color4 shadowColor = op.Color.Premul(opacity);
  shape cast = opShape(op.Cast, op.CastRadii, op.Continuous);
  bool hasCast = !op.Cast.Empty();

  scene::Rect local = op.Rect;
  if (innerShadow) local = op.Cast;
  // Sigma is half the blur, so 1.5 times the blur reaches three sigmas; the extra 1 leaves room
  // for edge pixels. Blur 6 grows the rect by 10 on each side.
  if (dropShadow) local = grown(op.Rect, 1.5f * op.Blur + 1);
  pixelBox box = boxOf(t.Bounds(local));
  const scene::Image* img = op.Image.get();
  // Source texels per local unit. Only the image case uses these, so the values an inset shadow
  // gets from an empty Rect do not matter.
  float sx = op.Src.W / op.Rect.W;
  float sy = op.Src.H / op.Rect.H;

  for (int j = box.y0; j < box.y1; j++) {
    for (int i = box.x0; i < box.x1; i++) {
      float k = clipCoverage(i, j);
      if (!(k > 0)) continue;
      float pxc = static_cast<float>(i) + 0.5f;
      float pyc = static_cast<float>(j) + 0.5f;
      scene::Vec2 l = inverse.Point(pxc, pyc);
      if (behind(t, l)) continue;
      uint8_t* pix = dst_.at(i, j);
      if (innerShadow) {
        float c = transformedCoverage(cast, t, inverse, pxc, pyc);
        if (!op.Rect.Empty()) {
          float h = op.Blur < kMinBlur ? transformedCoverage(sh, t, inverse, pxc, pyc)
                                       : transformedShadowAt(op, sh, l.X, l.Y);
          // The hole removes its share: full cast coverage with 0.25 of hole leaves 0.75.
          c *= 1 - h;
        }
        blend(pix, c * k, shadowColor);
        continue;
      }
      if (dropShadow) {
        float s = op.Blur < kMinBlur ? transformedCoverage(sh, t, inverse, pxc, pyc)
                                     : transformedShadowAt(op, sh, l.X, l.Y);
        // Cuts the casting shape out of its own shadow, so a translucent caster does not show the
        // shadow through itself.
        if (hasCast) s *= 1 - transformedCoverage(cast, t, inverse, pxc, pyc);
        blend(pix, s * k, shadowColor);
        continue;
      }
      float c = transformedCoverage(sh, t, inverse, pxc, pyc);
      if (!(c > 0)) continue;
      switch (op.Kind) {
        case scene::OpKind::kEffect:
          blend(pix, opacity * c * k, px->Color(l.X, l.Y, backdrop));
          break;
        case scene::OpKind::kHole:
          // A hole scales down what is already there instead of blending a colour. Colour and
          // alpha fade by the same factor, and full coverage at opacity 1 clears the pixel.
          for (int ch = 0; ch < 4; ch++) pix[ch] = fade(pix[ch], 1 - opacity * c * k);
          break;
        case scene::OpKind::kImage: {
          scene::Vec2 a = inverse.VectorAt({pxc, pyc}, {1, 0});
          scene::Vec2 b = inverse.VectorAt({pxc, pyc}, {0, 1});
          // The source area one frame pixel spans, from the local steps of one pixel right and one
          // down. With 2 texels per local unit and an op drawn at half size, the local step is 2
          // and du is 4. Summing both steps keeps this right under a quarter turn, where a step
          // right moves along local y.
          float du = (std::fabs(a.X) + std::fabs(b.X)) * std::fabs(sx);
          float dv = (std::fabs(a.Y) + std::fabs(b.Y)) * std::fabs(sy);
          float u = op.Src.X + (l.X - op.Rect.X) * sx;
          float v = op.Src.Y + (l.Y - op.Rect.Y) * sy;
          blend(pix, c * k * opacity, sampleOp(op, *img, u, v, du, dv));
          break;
        }
        case scene::OpKind::kFill: {
          color4 colour = visible ? paints.inside.at(l.X, l.Y) : kTransparent;
          if (!bordered) {
            blend(pix, c * k, colour);
            break;
          }
          // An empty inner shape means the border fills the whole outline, so no coverage is taken
          // away from it.
          float in = innerEmpty ? 0 : transformedCoverage(inner, t, inverse, pxc, pyc);
          // The border is the outer coverage minus the inner. The two are computed separately, so
          // the clamp keeps a small disagreement from going negative.
          float b = std::max(c - in, 0.0f);
          if (op.Dashed) b *= dash(op.Rect, l.X, l.Y, widths);
          blendFilled(pix, c, b, k, colour,
                      borderAt(borderPaint, op.BorderColor, l.X, l.Y, borderColor));
          break;
        }
        // Shadows have already left through continue; the other kinds listed here draw nothing in
        // this loop.
        case scene::OpKind::kShadow:
        case scene::OpKind::kGlyphs:
        case scene::OpKind::kPushClip:
        case scene::OpKind::kPopClip:
          break;
      }
    }
  }
}

// Draws a glyph run one glyph at a time, each with its own inverse, since glyphs may carry their
// own transforms.
void renderer::transformedGlyphs(const scene::Op& op) {
  const scene::Scene& s = *s_;
  std::optional<painter> paint = runPainter(op, s.Stops);
  const scene::TextParams& text = s.Text;
  for (int32_t gi = op.Start; gi < op.End; gi++) {
    const scene::Glyph& g = s.Glyphs[static_cast<size_t>(gi)];
    // The glyph's transform applies first, then the op's.
    scene::Affine t = op.Transform.Mul(g.Transform);
    std::optional<scene::Affine> inv = t.Inverse();
    const scene::Atlas* atlas = (g.Colored || g.Subpixel) ? s.ColorAtlas.get() : s.MaskAtlas.get();
    // Skips just this glyph; the rest of the run still draws.
    if (!inv || atlas == nullptr || !glyphFits(*atlas, g)) continue;
    float contrast = g.Subpixel ? text.SubpixelContrast : text.Contrast;
    float boost = g.Thin ? kThinBoost : 0;
    color4 c = g.Color.Premul(/*opacity=*/1);
    float fadeBy = unit(g.Color.A);
    // Opacity 1: clip coverage times 1 is the clip coverage, bit for bit.
    eachTransformedGlyphPixel(
        *atlas, g, t, *inv, /*opacity=*/1,
        [&](int i, int j, float v, scene::Vec2 l, const color4& tex) {
          uint8_t* pix = dst_.at(i, j);
          if (g.Colored) {
            // Of the glyph's colour only the alpha counts here. All four channels are scaled
            // because the texel is premultiplied.
            blend(pix, v, {tex[0] * fadeBy, tex[1] * fadeBy, tex[2] * fadeBy, tex[3] * fadeBy});
            return;
          }
          color4 colour = paint ? paint->at(l.X, l.Y) : c;
          // blend takes a single coverage, so the three subpixel values are averaged: 0.3, 0.6 and
          // 0.9 give 0.6.
          float m = g.Subpixel ? (tex[0] + tex[1] + tex[2]) / 3 : tex[0];
          // The contrast step gets the straight colour; premultiplied, half-transparent white
          // would pass for mid grey.
          m = scene::TextCoverage(m, straightOf(colour), contrast, boost, text.GammaRatios);
          blend(pix, m * v, colour);
        });
  }
}

}  // namespace orvo::raster::detail
