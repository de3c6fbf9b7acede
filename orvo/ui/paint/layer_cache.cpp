/*
 * Finds the area a cached element's layer must cover and decides on each paint whether that layer
 * is rendered again. The area starts as the element's own box with its margin. Unless the element
 * clips or scrolls, a walk over its descendants widens it, mapping each world box back through the
 * inverse of the element's own world. Drawing swaps two scenes, so the frame just painted can be
 * compared with the one before.
 */
#include "orvo/ui/paint/layer_cache.h"

#include <algorithm>
#include <optional>

#include "orvo/ui/core/node.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/transform.h"

namespace orvo::ui {

namespace {

bool clipsOrScrolls(const node& e) {
  return (e.flags & (kFlagClipX | kFlagClipY | kFlagScrollX | kFlagScrollY)) != 0;
}

scene::Rect grownBy(const scene::Rect& r, float m) {
  return {r.X - m, r.Y - m, r.W + 2 * m, r.H + 2 * m};
}

// Grows r by the margins of e's descendants, mapped by inv into e's layout
// coordinates and cut by the clips of the descendants between.
void growByDescendants(const node& e, const scene::Affine& inv, bool clipped,
                       const scene::Rect& clip, scene::Rect& r) {
  if (e.kind == Kind::kText) return;  // inline children have no boxes of their own
  for (const node* c = e.first; c != nullptr; c = c->next) {
    if ((c->flags & kFlagInvisible) != 0 || c->hidden) continue;
    scene::Affine m = inv.Mul(c->world);
    scene::Rect b = transformRect(m, grownBy({c->x, c->y, c->w, c->h}, layerMargin(*c)));
    if (clipped) b = b.Intersect(clip);
    // A box cut down to nothing must not join the union, which would still stretch to its corner.
    if (b.W > 0 && b.H > 0) r = rectUnion(r, b);
    if (!clipsOrScrolls(*c)) {
      growByDescendants(*c, inv, clipped, clip, r);
      continue;
    }
    // The child's own box was counted with its margin before this narrower clip, which holds only
    // for what lies inside it. Nested clips intersect.
    scene::Rect inner = transformRect(m, clipRect(*c).r);
    if (clipped) inner = inner.Intersect(clip);
    growByDescendants(*c, inv, /*clipped=*/true, inner, r);
  }
}

}  // namespace

float layerMargin(const node& v) { return shadowReach(v) + 4; }

scene::Rect rectUnion(const scene::Rect& a, const scene::Rect& b) {
  float x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
  float x1 = std::max(a.X + a.W, b.X + b.W), y1 = std::max(a.Y + a.H, b.Y + b.H);
  return {x0, y0, x1 - x0, y1 - y0};
}

scene::Rect keptLayer::area(const node& e) {
  scene::Rect r = grownBy({e.x, e.y, e.w, e.h}, layerMargin(e));
  if (clipsOrScrolls(e)) return r;
  std::optional<scene::Affine> inv = e.world.Inverse();
  if (!inv) return r;
  growByDescendants(e, *inv, /*clipped=*/false, scene::Rect{}, r);
  return r;
}

void keptLayer::draw(Canvas& c, Painter& p, float scale, int w, int h, const paintFn& f) {
  if (c.cache == nullptr) {
    c.cache = std::make_unique<layerCache>();
    c.cache->spare = std::make_shared<scene::Scene>();
  }
  std::shared_ptr<scene::Scene> prev = c.img->Scene;
  c.img->Scene = c.cache->spare;
  c.paint(p, w, h, f, scale);
  c.cache->spare = prev;
  const scene::Scene& next = *c.img->Scene;
  // Diff has to run before Remember, or the new list would be compared with itself and never
  // differ.
  scene::Differ::DiffResult d = c.cache->differ.Diff(next);
  // Scale and drawn part are tested apart from the damage, since a change in either also calls for
  // a new rendering.
  bool same = d.Ok && d.Damage.empty() && next.Scale == prev->Scale && next.Drawn == prev->Drawn;
  c.cache->differ.Remember(next);
  if (same) return;
  c.img->Changed();
  windowScene(p).Canvases.push_back(c.img);
}

}  // namespace orvo::ui
