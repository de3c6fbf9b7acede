/*
 * Records custom effect draws into the scene and gives effects what they need to draw: theme,
 * colours, backdrop geometry and parameter words. A draw is stored in two places, an op in paint
 * order and an entry in the scene's Effects list, joined by the op's Start index. Rectangles pass
 * through the same snapping in Effect and EffectBackdrop, so both describe the same pixels.
 */
#include "orvo/ui/material.h"

#include <cmath>

#include "base/error.h"
#include "orvo/internal/scene/effect.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/paint.h"
#include "orvo/ui/runtime.h"
#include "orvo/ui/theme.h"

namespace orvo::ui {

namespace {

constexpr float kWideUnit = 8192;

}  // namespace

// The last fallback is a function-local static because the method returns a reference that must
// outlive the call.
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

// Element 0 holds the 8-bit colour and element 1 the wide one; without a wide value, or at zero
// alpha, both are the same.
std::array<scene::Float4, 2> Painter::EffectColor(Color c) {
  scene::Float4 plain{c.R / 255.f, c.G / 255.f, c.B / 255.f, c.A / 255.f};
  if (!c.hasWide() || c.A == 0) return {plain, plain};
  glyphWide(c);
  return {plain, scene::Float4{c.wide.R / kWideUnit, c.wide.G / kWideUnit, c.wide.B / kWideUnit,
                               c.A / 255.f}};
}

void Painter::Effect(const std::shared_ptr<scene::Effect>& e, const Rect& r,
                     const scene::Radii& radii, float blur, const EffectParams& params) {
  // The negated comparisons also reject NaN sizes, which `<= 0` would let through.
  if (e == nullptr || !(r.W > 0) || !(r.H > 0)) return;
  scene::Op op;
  op.Kind = scene::OpKind::kEffect;
  op.Continuous = true;
  op.Rect = snap(r);
  op.Radii = {radii[0] * scale, radii[1] * scale, radii[2] * scale, radii[3] * scale};
  // Read before the entry is appended, so it is that entry's index.
  op.Start = static_cast<int32_t>(s->Effects.size());
  op.Opacity = opacity;
  add(std::move(op));
  scene::EffectOp& eo = s->Effects.emplace_back();
  eo.Effect = e;
  eo.Blur = blur;
  eo.Params = params;
}

ui::EffectBackdrop Painter::EffectBackdrop(const Rect& r, float blur, Point offset) {
  scene::Rect px = snap(r);
  scene::Affine t = transform.Set ? transform.Pixels(scale) : scene::Affine{};
  scene::Rect b = t.Bounds(px);
  scene::Backdrop bd =
      s->BackdropOf(static_cast<int>(s->Width), static_cast<int>(s->Height), b, blur);
  float a = t.Set ? t.A : 1, bb = t.Set ? t.B : 0, c = t.Set ? t.C : 0, d = t.Set ? t.D : 1;
  float x = t.Set ? t.X : 0, y = t.Set ? t.Y : 0;
  float ex = px.X + offset.X, ey = px.Y + offset.Y;
  ui::EffectBackdrop out;
  // Maps effect units to frame pixels. Without a transform, at scale 2, with px.X 10 and offset.X
  // 3, the first row is {2, 0, 13}, so x = 5 lands on 23.
  out.ToFrame = {
      {{a * scale, c * scale, x + a * ex + c * ey}, {bb * scale, d * scale, y + bb * ex + d * ey}}};
  out.Origin = {static_cast<float>(bd.Area.Min.X), static_cast<float>(bd.Area.Min.Y)};
  out.Down = static_cast<float>(bd.Down);
  scene::IPoint texels = bd.Size();
  out.W = texels.X;
  out.H = texels.Y;
  return out;
}

// The new words start at zero. Fill the span before asking for more, since growing Words can move
// its storage.
std::span<uint32_t> Painter::EffectWords(int n) {
  if (n < 0) base::Fatal("ui: EffectWords of a negative count");
  size_t at = s->Words.size();
  s->Words.resize(at + static_cast<size_t>(n), 0);
  return {s->Words.data() + at, static_cast<size_t>(n)};
}

}  // namespace orvo::ui
