/*
 * Decides whether a faded subtree keeps its flat ops or is shown as one image of an offscreen
 * layer. paintGroup runs before the subtree and either draws the layer at once or stores the
 * current list sizes in a mark; checkFlat runs after it and scans the ops added since. Both rely
 * on groupLayer, which paints the layer, tests the ops inside it and has takeBack cut the scene
 * back to the mark. The grouped flag in the element's state carries the outcome to the next frame.
 */
#include "orvo/ui/paint/opacity_group.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

#include "orvo/internal/scene/effect.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/paint/effect_layer.h"
#include "orvo/ui/paint/layer_cache.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/paint_parts.h"
#include "orvo/ui/paint/transform.h"

namespace orvo::ui {

namespace {

// The overlap test is bounded: past this many boxes a group counts as
// overlapping, and clips nested deeper than kMaxClips are not tracked.
constexpr size_t kMaxBoxes = 32;
constexpr int kMaxClips = 8;

bool hasArea(const scene::Rect& r) { return r.W > 0 && r.H > 0; }

// Boxes that merely share an edge do not overlap: one spanning 0 to 50 and one spanning 50 to 100
// stay separate.
bool overlapsStrictly(const scene::Rect& a, const scene::Rect& b) {
  return a.X < b.X + b.W && b.X < a.X + a.W && a.Y < b.Y + b.H && b.Y < a.Y + a.H;
}

bool readsBackdrop(const scene::Scene& s, const scene::Op& op) {
  if (op.Start < 0 || static_cast<size_t>(op.Start) >= s.Effects.size()) return false;
  const scene::EffectOp& eo = s.Effects[static_cast<size_t>(op.Start)];
  return eo.Effect != nullptr && eo.Effect->Backdrop;
}

// Whether the group may keep its layer canvas once it is painted flat.
void dropLayerUnlessNeeded(node& e) {
  // The layer canvas is kept while the element has a cache, a blur or an effect, even if its group
  // no longer needs one.
  if (e.st != nullptr && !e.cache && e.extra().blur <= 0 && e.extra().effect == nullptr)
    e.st->effectLayer.reset();
}

}  // namespace

scene::Rect glyphBounds(const scene::Scene& s, const scene::Op& op) {
  if (op.Start < 0 || op.End < op.Start || static_cast<size_t>(op.End) > s.Glyphs.size()) return {};
  scene::Rect u;
  for (int32_t i = op.Start; i < op.End; i++) {
    const scene::Glyph& g = s.Glyphs[static_cast<size_t>(i)];
    // Takes the larger of each size pair so the box is not too small: a glyph at X 6 with W 2 and
    // UW 4 reaches 10.
    scene::Rect b{g.X, g.Y, std::max(g.W, static_cast<float>(g.UW)),
                  std::max(g.H, static_cast<float>(g.VH))};
    if (g.Transform.Set) b = g.Transform.Bounds(b);
    b = op.Transform.Bounds(b);
    // An empty union is replaced, not joined, or the default rectangle would pull the bounds to
    // the origin.
    u = hasArea(u) ? rectUnion(u, b) : b;
  }
  return u;
}

std::pair<bool, bool> overlapping(const scene::Scene& s, std::span<const scene::Op> ops,
                                  const scene::Rect& clip) {
  std::array<scene::Rect, kMaxClips> saved;
  int depth = 0;
  scene::Rect cur = clip;
  std::array<scene::Rect, kMaxBoxes> boxes;
  size_t stored = 0;
  bool ov = false;
  for (const scene::Op& op : ops) {
    scene::Rect box;
    switch (op.Kind) {
      case scene::OpKind::kPushClip:
        // Deeper levels are still counted, so pushes and pops stay paired, but the clip they
        // narrow is not saved.
        if (depth < kMaxClips) saved[static_cast<size_t>(depth)] = cur;
        cur = cur.Intersect(op.Transform.Bounds(op.Rect));
        depth++;
        continue;
      case scene::OpKind::kPopClip:
        depth--;
        if (depth >= 0 && depth < kMaxClips) cur = saved[static_cast<size_t>(depth)];
        // After a pop without a push, the next push must store at index 0, not at a negative one.
        depth = std::max(depth, 0);
        continue;
      case scene::OpKind::kHole:
        return {false, true};
      case scene::OpKind::kEffect:
        if (readsBackdrop(s, op)) return {false, true};
        box = op.Transform.Bounds(op.Rect);
        break;
      case scene::OpKind::kShadow: {
        // An outer shadow reaches past its rectangle: a blur of 4 adds 1.5 * 4 + 1 = 7 pixels on
        // each side. An inset one is bounded by Cast and not grown.
        float g = 1.5f * op.Blur + 1;
        box = op.Inset ? op.Transform.Bounds(op.Cast)
                       : op.Transform.Bounds(
                             {op.Rect.X - g, op.Rect.Y - g, op.Rect.W + 2 * g, op.Rect.H + 2 * g});
        break;
      }
      case scene::OpKind::kGlyphs:
        box = glyphBounds(s, op);
        break;
      case scene::OpKind::kFill:
      case scene::OpKind::kImage:
        box = op.Transform.Bounds(op.Rect);
        break;
    }
    scene::Rect b = box.Intersect(cur);
    // A box with no area left after clipping takes no slot, so the limit counts visible boxes.
    if (ov || !hasArea(b)) continue;
    if (stored == kMaxBoxes) {
      ov = true;
      continue;
    }
    ov = std::any_of(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(stored),
                     [&](const scene::Rect& o) { return overlapsStrictly(b, o); });
    boxes[stored++] = b;
  }
  // The scan goes on after an overlap so that a later hole or backdrop
  // effect still keeps the group flat.
  return {ov, false};
}

scene::Rect groupArea(const Painter& p, const node& e) {
  scene::Rect a = keptLayer::area(e);
  scene::Rect c = p.clip;
  if (e.world.Set) {
    std::optional<scene::Affine> inv = e.world.Inverse();
    // The clip is brought into e's layout coordinates through the inverse transform. When there is
    // no inverse, or its G or H is not zero, the whole area is used instead.
    c = inv && inv->G == 0 && inv->H == 0 ? transformRect(*inv, p.clip) : a;
  }
  scene::Rect r = a.Intersect(c);
  return hasArea(r) ? r : scene::Rect{r.X, r.Y, 0, 0};
}

void takeBack(Painter& p, const groupMark& mark, size_t kept) {
  scene::Scene& s = *p.s;
  // The min matters because resize would otherwise grow a list that is already shorter than its
  // mark.
  s.Ops.resize(std::min(s.Ops.size(), mark.ops));
  s.Glyphs.resize(std::min(s.Glyphs.size(), mark.glyphs));
  s.Stops.resize(std::min(s.Stops.size(), mark.stops));
  s.Effects.resize(std::min(s.Effects.size(), mark.effects));
  s.Words.resize(std::min(s.Words.size(), mark.words));
  s.Wide.resize(std::min(s.Wide.size(), mark.wide));
  std::vector<std::shared_ptr<scene::Image>>& listed = windowScene(p).Canvases;
  // Just the middle range is erased. With 2 canvases at the mark, kept at 3 and 4 listed, index 2
  // goes and the layer at index 3 stays.
  size_t from = std::min(mark.canvases, listed.size());
  size_t to = std::clamp(kept, from, listed.size());
  listed.erase(listed.begin() + static_cast<std::ptrdiff_t>(from),
               listed.begin() + static_cast<std::ptrdiff_t>(to));
  // Parts recorded inside the group lost their ops with it.
  if (p.rt != nullptr && p.s == &p.rt->scene) {
    std::vector<paintPart>& drawn = p.rt->parts.drawn;
    drawn.erase(drawn.begin() + static_cast<std::ptrdiff_t>(std::min(mark.parts, drawn.size())),
                drawn.end());
  }
}

bool groupLayer(Painter& p, node& e, const groupMark* mark) {
  scene::Rect r = groupArea(p, e);
  // Counted before the layer is made, so canvases it adds lie past this index and survive
  // takeBack.
  size_t listed = windowScene(p).Canvases.size();
  // Nothing of the group is visible: a group faded to nothing, too. Its
  // layer must not be composited, since an op's opacity of 0 reads as
  // fully opaque.
  float alpha = p.opacity * elementAlpha(e);
  if (!hasArea(r) || alpha <= 0.001f) {
    if (mark != nullptr) takeBack(p, *mark, listed);
    return true;
  }
  std::optional<layerSlot> l = layer(p, e, r);
  if (!l) return false;
  keptLayer::draw(*l->canvas, p, p.scale, l->w, l->h,
                  layerPaint(e, -l->ox / p.scale, -l->oy / p.scale, e.world));
  // The test runs on the layer's own ops over its full pixel size. Returning false here leaves the
  // flat ops untouched, since nothing has been taken back yet.
  const scene::Scene& inside = *l->canvas->img->Scene;
  auto [ov, unsupported] =
      overlapping(inside, inside.Ops, {0, 0, static_cast<float>(l->w), static_cast<float>(l->h)});
  if (!ov || unsupported) return false;
  // Must come before layerOp, or the layer's new op would be cut away with the flat ones.
  if (mark != nullptr) takeBack(p, *mark, listed);
  layerOp(p, *l, alpha, 0);
  return true;
}

bool paintGroup(Painter& p, node& e, groupMark& mark) {
  // No mark is passed because nothing of e has been painted yet. If the layer is not needed any
  // more, the flat path below runs and checkFlat clears the flag.
  if (e.st != nullptr && e.st->grouped && groupLayer(p, e, nullptr)) return false;
  const scene::Scene& s = *p.s;
  mark.ops = s.Ops.size();
  mark.glyphs = s.Glyphs.size();
  mark.stops = s.Stops.size();
  mark.effects = s.Effects.size();
  mark.words = s.Words.size();
  mark.wide = s.Wide.size();
  mark.canvases = windowScene(p).Canvases.size();
  mark.parts = p.rt != nullptr ? p.rt->parts.drawn.size() : 0;
  return true;
}

void checkFlat(Painter& p, node& e, const groupMark& mark) {
  std::span<const scene::Op> ops(p.s->Ops);
  ops = ops.subspan(std::min(mark.ops, ops.size()));
  // The painter's clip is in points and the ops are in pixels, so at scale 2 an X of 10 becomes 20
  // before the scan.
  scene::Rect clip{p.clip.X * p.scale, p.clip.Y * p.scale, p.clip.W * p.scale, p.clip.H * p.scale};
  auto [ov, unsupported] = overlapping(*p.s, ops, clip);
  if (!ov || unsupported) {
    if (e.st != nullptr) e.st->grouped = false;
    dropLayerUnlessNeeded(e);
    return;
  }
  // The ops span must not be read after this call, which can shrink and extend the vector it
  // points into.
  bool layered = groupLayer(p, e, &mark);
  // An invisible group also returns true, so it stays marked as grouped and skips flat painting
  // next frame while it remains hidden.
  if (e.st != nullptr) e.st->grouped = layered;
}

void linkGroups() {
  static std::once_flag once;
  std::call_once(once, [] {
    stages().groupBegin = paintGroup;
    stages().groupEnd = checkFlat;
  });
}

}  // namespace orvo::ui
