/*
 * Turns painter calls for GPU effects into display-list records. An op of kind kEffect goes into
 * the scene's Ops, and its Start is the index of its record in Effects; that index is read from
 * the current size, so the record must be appended right after the op. Filling glyphs with a
 * shader works differently: it takes back ops a callback has just painted and rewrites the glyph
 * runs among them. Rectangles and radii arrive in points and are stored in pixels.
 */
#include "orvo/ui/paint/material.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "base/error.h"
#include "orvo/internal/scene/effect.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/style/theme.h"

namespace orvo::ui {

namespace {

// Fixed-point value of 1.0 in a wide component: 9216 becomes 1.125 and -512 becomes -0.0625, with
// no clamping.
constexpr float kWideUnit = 8192;

}  // namespace

// An explicit theme wins over the runtime's. With neither, one light theme is built on first use
// and kept, so the returned reference stays valid.
const ui::Theme& Painter::Theme() const {
  if (theme != nullptr) return *theme;
  if (rt != nullptr) return rt->passTheme;
  static const ui::Theme light = LightTheme();
  return light;
}

ui::Preferences Painter::Preferences() const {
  if (rt == nullptr) return {};
  return rt->preferences();
}

std::array<scene::Float4, 2> Painter::EffectColor(Color c) {
  scene::Float4 plain{c.R / 255.f, c.G / 255.f, c.B / 255.f, c.A / 255.f};
  // Both entries are always filled, so a caller can pass the pair on unchecked. Returning here
  // also keeps an invisible colour out of the scene's wide records.
  if (!c.hasWide() || c.A == 0) return {plain, plain};
  glyphWide(c);
  return {plain, scene::Float4{c.wide.R / kWideUnit, c.wide.G / kWideUnit, c.wide.B / kWideUnit,
                               c.A / 255.f}};
}

void Painter::Effect(const std::shared_ptr<scene::Effect>& e, const Rect& r,
                     const scene::Radii& radii, float blur, const EffectParams& params) {
  // Written as a negated comparison so that a NaN size is rejected along with zero and negative
  // ones.
  if (e == nullptr || !(r.W > 0) || !(r.H > 0)) return;
  scene::Op op;
  op.Kind = scene::OpKind::kEffect;
  op.Continuous = true;
  op.Rect = snap(r);
  op.Radii = {radii[0] * scale, radii[1] * scale, radii[2] * scale, radii[3] * scale};
  op.Start = static_cast<int32_t>(s->Effects.size());
  op.Opacity = opacity;
  add(std::move(op));
  scene::EffectOp& eo = s->Effects.emplace_back();
  eo.Effect = e;
  // Stored as given, unlike the radii: at scale 2 a radius of 3 becomes 6, while a blur of 6 stays
  // 6.
  eo.Blur = blur;
  eo.Params = params;
}

ui::EffectBackdrop Painter::EffectBackdrop(const Rect& r, float blur, Point offset) {
  scene::Rect px = snap(r);
  scene::Affine t = transform.Set ? transform.Pixels(scale) : scene::Affine{};
  // The backdrop has to cover the rectangle after its transform, so the bounding box of the result
  // is used.
  scene::Rect b = t.Bounds(px);
  scene::Backdrop bd =
      s->BackdropOf(static_cast<int>(s->Width), static_cast<int>(s->Height), b, blur);
  float a = t.Set ? t.A : 1, bb = t.Set ? t.B : 0, c = t.Set ? t.C : 0, d = t.Set ? t.D : 1;
  float x = t.Set ? t.X : 0, y = t.Set ? t.Y : 0;
  float ex = px.X + offset.X, ey = px.Y + offset.Y;
  ui::EffectBackdrop out;
  // A local point is scaled to pixels, moved by the snapped corner plus offset, then transformed.
  // With no transform, scale 2, a corner at pixel (20, 40) and offset (3, -2), local (1, 1) maps
  // to (25, 40).
  out.ToFrame = {
      {{a * scale, c * scale, x + a * ex + c * ey}, {bb * scale, d * scale, y + bb * ex + d * ey}}};
  out.Origin = {static_cast<float>(bd.Area.Min.X), static_cast<float>(bd.Area.Min.Y)};
  out.Down = static_cast<float>(bd.Down);
  scene::IPoint texels = bd.Size();
  out.W = texels.X;
  out.H = texels.Y;
  return out;
}

namespace {

// The effect record of a shader effect: its inputs, bitmaps as their images.
scene::EffectOp shaderOp(const std::shared_ptr<scene::Effect>& e, const ShaderInput& in) {
  scene::EffectOp eo;
  eo.Effect = e;
  eo.Uniforms = in.Uniforms;
  eo.WideUniforms = in.WideUniforms;
  eo.Blur = in.Blur;
  // A missing bitmap leaves its slot at the default instead of moving later ones down, so each
  // image keeps its index.
  for (size_t i = 0; i < in.Images.size(); i++) {
    if (in.Images[i]) eo.Images[i] = in.Images[i].img();
  }
  return eo;
}

// The pixel box a glyph's mask covers, whole pixels.
scene::Rect glyphBox(const scene::Glyph& g) {
  return {std::trunc(g.X), std::trunc(g.Y), g.W + 1, g.H + 1};
}

// Empty inputs are not skipped: a default rectangle would stretch the result to the origin, so the
// caller seeds its box with the first glyph.
scene::Rect unite(const scene::Rect& a, const scene::Rect& b) {
  float x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
  float x1 = std::max(a.X + a.W, b.X + b.W), y1 = std::max(a.Y + a.H, b.Y + b.H);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void Painter::ShaderEffect(const std::shared_ptr<scene::Effect>& e, const Rect& r, float radius,
                           const ShaderInput& in) {
  if (e == nullptr || !(r.W > 0) || !(r.H > 0)) return;
  scene::Op op;
  op.Kind = scene::OpKind::kEffect;
  op.Continuous = true;
  op.Rect = snap(r);
  float px = radius * scale;
  op.Radii = {px, px, px, px};
  op.Start = static_cast<int32_t>(s->Effects.size());
  op.Opacity = opacity;
  add(std::move(op));
  s->Effects.push_back(shaderOp(e, in));
}

void Painter::ShaderFill(const std::shared_ptr<scene::Effect>& e, const Rect& r,
                         const ShaderInput& in, const std::function<void()>& f) {
  if (e == nullptr || !f) return;
  // The glyph masks must be plain coverage: no subpixel text for an
  // opaque backdrop.
  bool wasOpaque = opaque;
  opaque = false;
  size_t k = s->Ops.size();
  f();
  opaque = wasOpaque;
  scene::Rect px = snap(r);
  scene::Affine tpx = transform.Set ? transform.Pixels(scale) : scene::Affine{};
  // Copied out first, because the loop below appends to the same vector while it walks these ops.
  std::vector<scene::Op> taken(s->Ops.begin() + static_cast<std::ptrdiff_t>(k), s->Ops.end());
  s->Ops.resize(k);
  for (scene::Op& op : taken) {
    if (op.Kind != scene::OpKind::kGlyphs || op.Start >= op.End || op.Start < 0 ||
        static_cast<size_t>(op.End) > s->Glyphs.size()) {
      s->Ops.push_back(std::move(op));
      continue;
    }
    // Uncoloured glyphs are copied to a new contiguous range, as a run may mix them with coloured
    // ones. The old range stays, so existing indices remain valid.
    auto g0 = static_cast<int32_t>(s->Glyphs.size());
    scene::Rect box;
    bool colored = false;
    for (int32_t gi = op.Start; gi < op.End; gi++) {
      scene::Glyph g = s->Glyphs[static_cast<size_t>(gi)];
      if (g.Colored) {
        colored = true;
        continue;
      }
      box = static_cast<int32_t>(s->Glyphs.size()) == g0 ? glyphBox(g) : unite(box, glyphBox(g));
      s->Glyphs.push_back(g);
    }
    auto g1 = static_cast<int32_t>(s->Glyphs.size());
    if (g1 == g0) {
      s->Ops.push_back(std::move(op));
      continue;
    }
    scene::Op fill;
    fill.Kind = scene::OpKind::kEffect;
    fill.Rect = box;
    fill.Transform = op.Transform;
    fill.Start = static_cast<int32_t>(s->Effects.size());
    fill.Opacity = opacity;
    // The run's transform is final already: appended as it is.
    s->Ops.push_back(fill);
    scene::EffectOp& eo = s->Effects.emplace_back(shaderOp(e, in));
    eo.Glyphs = {g0, g1};
    // The origin is the corner of r, not of the run's box, so runs painted by one callback share a
    // coordinate space.
    eo.Origin = {px.X, px.Y};
    // For a run with another transform, the corner goes to frame pixels and back through the run's
    // inverse. If only the run is moved 10 pixels right, corner (20, 40) becomes (10, 40). Without
    // an inverse the plain corner stays.
    if (op.Transform != tpx) {
      // The effect's origin in the run's own pixels.
      scene::Vec2 frame = tpx.Set ? tpx.Point(px.X, px.Y) : scene::Vec2{px.X, px.Y};
      std::optional<scene::Affine> inv = op.Transform.Inverse();
      if (inv) {
        scene::Vec2 local = inv->Set ? inv->Point(frame.X, frame.Y) : frame;
        eo.Origin = {local.X, local.Y};
      }
    }
    if (!colored) continue;
    // Coloured glyphs keep their own colours: they follow the fill as a separate run that copies
    // the original op's settings.
    scene::Op emoji = op;
    emoji.Start = static_cast<int32_t>(s->Glyphs.size());
    for (int32_t gi = op.Start; gi < op.End; gi++) {
      scene::Glyph g = s->Glyphs[static_cast<size_t>(gi)];
      if (g.Colored) s->Glyphs.push_back(g);
    }
    emoji.End = static_cast<int32_t>(s->Glyphs.size());
    s->Ops.push_back(emoji);
  }
}

// The span points into the scene's Words, so a later call may move the storage; fill it before
// asking for more.
std::span<uint32_t> Painter::EffectWords(int n) {
  if (n < 0) base::Fatal("ui: EffectWords of a negative count");
  size_t at = s->Words.size();
  s->Words.resize(at + static_cast<size_t>(n), 0);
  return {s->Words.data() + at, static_cast<size_t>(n)};
}

}  // namespace orvo::ui
