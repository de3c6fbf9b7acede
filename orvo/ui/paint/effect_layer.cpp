#include "orvo/ui/paint/effect_layer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/paint/layer_cache.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {

namespace {

// Spare pixels a layer may keep on an axis before it is made smaller.
constexpr int kLayerSlack = 127;
// Layers grow in steps of this many pixels.
constexpr int kLayerStep = 64;

int roundUp(int v, int step) { return (v + step - 1) / step * step; }

}  // namespace

float elementAlpha(const node& e) {
  float a = e.opacitySet ? e.opacity : 1;
  if (float fade = e.rare().poseFade; fade > 0) a *= 1 - fade;
  return a;
}

std::optional<layerSlot> layer(Painter& p, node& e, const scene::Rect& area) {
  float s = p.scale;
  double x0 = std::floor(static_cast<double>(area.X) * s);
  double y0 = std::floor(static_cast<double>(area.Y) * s);
  double pw = std::ceil((static_cast<double>(area.X) + area.W) * s) - x0;
  double ph = std::ceil((static_cast<double>(area.Y) + area.H) * s) - y0;
  if (!(pw > 0) || !(ph > 0) || pw > kMaxLayerSide || ph > kMaxLayerSide) return std::nullopt;
  if (e.st == nullptr) return std::nullopt;
  layerSlot l;
  l.w = static_cast<int>(pw);
  l.h = static_cast<int>(ph);
  l.ox = static_cast<int>(x0);
  l.oy = static_cast<int>(y0);
  std::shared_ptr<Canvas>& kept = e.st->effectLayer;
  bool fits = kept != nullptr && kept->img->W >= l.w && kept->img->H >= l.h &&
              kept->img->W - l.w <= kLayerSlack && kept->img->H - l.h <= kLayerSlack;
  if (!fits) {
    int w = roundUp(l.w, kLayerStep), h = roundUp(l.h, kLayerStep);
    if (kept != nullptr) {
      kept->resize(w, h);
    } else {
      kept = NewCanvas(w, h);
    }
  }
  // Without a keeper the layer is drawn anew every time it is shown.
  kept->img->Transient = !e.cache;
  l.canvas = kept.get();
  return l;
}

void layerOp(Painter& p, const layerSlot& l, float opacity, float blur) {
  scene::Op op;
  op.Kind = scene::OpKind::kImage;
  op.Rect = {static_cast<float>(l.ox), static_cast<float>(l.oy), static_cast<float>(l.w),
             static_cast<float>(l.h)};
  op.Image = l.canvas->img;
  op.Src = {0, 0, static_cast<float>(l.w), static_cast<float>(l.h)};
  op.Opacity = opacity;
  op.Blur = blur;
  p.add(std::move(op));
}

bool nearIdentity(const scene::Affine& a) {
  constexpr float eps = 0.0001f;
  return std::abs(a.A - 1) < eps && std::abs(a.B) < eps && std::abs(a.C) < eps &&
         std::abs(a.D - 1) < eps && std::abs(a.X) < eps && std::abs(a.Y) < eps &&
         std::abs(a.G) < eps && std::abs(a.H) < eps;
}

namespace {

void rebase(node& e, const scene::Affine& m, const scene::Affine& back) {
  if (e.world.Set && e.st != nullptr) {
    e.world = m.Mul(e.world).Mul(back);
    if (nearIdentity(e.world)) e.world = scene::Affine{};
  }
  for (node* c = e.first; c != nullptr; c = c->next) rebase(*c, m, back);
}

}  // namespace

void unworld(node& e, const scene::Affine& world, float dx, float dy) {
  std::optional<scene::Affine> inv = world.Inverse();
  if (!inv) return;
  scene::Affine m = scene::Translation(dx, dy).Mul(*inv);
  rebase(e, m, scene::Translation(-dx, -dy));
}

void shift(node& e, float dx, float dy) {
  e.x += dx;
  e.y += dy;
  if (e.extraSet) {
    for (scene::Rect& f : e.moreExtra().frags) {
      f.X += dx;
      f.Y += dy;
    }
  }
  for (node* c = e.first; c != nullptr; c = c->next) shift(*c, dx, dy);
}

void restoreVisual(node& e) {
  if (e.st != nullptr) e.world = e.st->world;
  for (node* c = e.first; c != nullptr; c = c->next) restoreVisual(*c);
}

namespace {

// The world transforms of e's subtree in walk order. Inside another layer
// they are the ones that layer rebased, which the states (window space) do
// not hold: a layer puts back what it found, so that what the outer layer
// paints after it, or paints again (an opacity group drawn flat and then
// through its layer), starts from the outer layer's worlds.
void keepWorlds(const node& e, std::vector<scene::Affine>& out) {
  out.push_back(e.world);
  for (const node* c = e.first; c != nullptr; c = c->next) keepWorlds(*c, out);
}

void putWorldsBack(node& e, const std::vector<scene::Affine>& worlds, size_t& at) {
  if (at < worlds.size()) e.world = worlds[at++];
  for (node* c = e.first; c != nullptr; c = c->next) putWorldsBack(*c, worlds, at);
}

}  // namespace

paintFn layerPaint(node& e, float dx, float dy, const scene::Affine& world) {
  return [&e, dx, dy, world](Painter& q) {
    e.effecting = true;
    std::vector<scene::Affine> worlds;
    keepWorlds(e, worlds);
    shift(e, dx, dy);
    // Also without a transform of its own, a transformed descendant's world
    // must follow the move; unworld rebases every world that is set.
    unworld(e, world, dx, dy);
    q.element(e);
    size_t at = 0;
    putWorldsBack(e, worlds, at);
    shift(e, -dx, -dy);
    e.effecting = false;
  };
}

const Bitmap& layerBitmap(Canvas& c, int w, int h) {
  if (w == c.img->W && h == c.img->H) {
    if (!c.bm || c.bm.Size() != std::pair{w, h}) c.bm = bitmapOver(c.img, w, h);
    return c.bm;
  }
  if (!c.part || c.part.Size() != std::pair{w, h}) c.part = bitmapOver(c.img, w, h);
  return c.part;
}

bool paintEffect(Painter& p, node& e) {
  if ((e.extra().effect == nullptr && e.extra().blur <= 0 && !e.cache) || e.effecting) return false;
  float mx = 3 * e.extra().blur, my = mx;
  if (e.extra().effect != nullptr) {
    Point m = e.extra().effect->EffectMargin();
    mx = std::max(m.X, 0.f);
    my = std::max(m.Y, 0.f);
  }
  scene::Rect box{e.x, e.y, e.w, e.h};
  scene::Rect area{box.X - mx, box.Y - my, box.W + 2 * mx, box.H + 2 * my};
  if (e.cache && e.extra().effect == nullptr) {
    scene::Rect kept = keptLayer::area(e);
    area = {kept.X - mx, kept.Y - my, kept.W + 2 * mx, kept.H + 2 * my};
  }
  if (!(box.W > 0) || !(box.H > 0) || !p.visible(area, 4)) return true;
  float alpha = elementAlpha(e) * p.opacity;
  if (e.extra().effect == nullptr && alpha <= 0.001f) return true;
  std::optional<layerSlot> l = layer(p, e, area);
  if (!l) return false;
  paintFn f = layerPaint(e, -l->ox / p.scale, -l->oy / p.scale, e.world);
  if (e.cache) {
    keptLayer::draw(*l->canvas, p, p.scale, l->w, l->h, f);
  } else {
    l->canvas->drawPart(p, l->w, l->h, f, p.scale);
  }
  if (e.extra().effect == nullptr) {
    layerOp(p, *l, alpha, p.scale * e.extra().blur);
    return true;
  }
  const Bitmap& bm = layerBitmap(*l->canvas, l->w, l->h);
  e.extra().effect->PaintEffect(p, box, bm, Point{e.x * p.scale - l->ox, e.y * p.scale - l->oy});
  return true;
}

void installEffects() {
  static std::once_flag once;
  std::call_once(once, [] { stages().paintEffect = paintEffect; });
}

}  // namespace orvo::ui
