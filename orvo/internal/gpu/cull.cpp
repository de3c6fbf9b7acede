// Occlusion culling: ops whose every visible pixel a later opaque,
// untransformed fill surely covers produce no instances. It only ever errs on
// the side of drawing.

#include <algorithm>
#include <cmath>

#include "orvo/internal/gpu/builder_internal.h"
#include "orvo/internal/scene/radii.h"

namespace orvo::gpu {
namespace {

using detail::ceilInt;
using detail::floorInt;
using detail::positive;

// Most occluders kept while walking back through the ops.
constexpr int kMaxOccluders = 8;

// The edges round outward after pad is added, so the result can overstate what an op touches but
// not understate it. A fill at X 14 with W 20 and pad 1 spans 13 to 35. An empty overlap becomes
// the zero Scissor, which planCull leaves unculled.
Scissor visibleOf(const Scissor& s, const scene::Rect& r, float pad) {
  if (s.Empty()) return {};
  Scissor v{std::max(floorInt(r.X - pad), s.Left), std::max(floorInt(r.Y - pad), s.Top),
            std::min(ceilInt(r.X + r.W + pad), s.Right),
            std::min(ceilInt(r.Y + r.H + pad), s.Bottom)};
  return v.Empty() ? Scissor{} : v;
}

float padOf(const scene::Affine& t) { return t.Set ? 3 : 1; }

// Opacity 0 is accepted like 1, while a value between them such as 0.5 rules the op out. Any set
// transform does too, however slight.
bool opaqueSolid(const scene::Op& op) {
  return !op.Transform.Set && op.Paint == scene::PaintKind::kPlain && op.Color.A == 255 &&
         (op.Opacity == 0 || op.Opacity == 1);
}

// Text is culled as a whole or not at all, so this takes the union of the glyph bounds. One
// transformed glyph gives the whole run the wider margin.
Scissor glyphsVisible(const scene::Scene& s, const scene::Op& op, const Scissor& scissor) {
  if (scissor.Empty() || !scene::ValidRange(op.Start, op.End, s.Glyphs.size()) ||
      op.Start == op.End) {
    return {};
  }
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  bool transformed = false;
  for (int32_t k = op.Start; k < op.End; k++) {
    const scene::Glyph& g = s.Glyphs[static_cast<size_t>(k)];
    scene::Affine t = op.Transform.Mul(g.Transform);
    transformed = transformed || t.Set;
    scene::Rect b = t.Bounds(
        {std::round(g.X), std::round(g.Y), static_cast<float>(g.UW), static_cast<float>(g.VH)});
    // The first glyph seeds the box; folding it into the initial zeros would stretch the box to
    // the origin.
    if (k == op.Start) {
      x0 = b.X;
      y0 = b.Y;
      x1 = b.X + b.W;
      y1 = b.Y + b.H;
      continue;
    }
    x0 = std::min(x0, b.X);
    y0 = std::min(y0, b.Y);
    x1 = std::max(x1, b.X + b.W);
    y1 = std::max(y1, b.Y + b.H);
  }
  return visibleOf(scissor, {x0, y0, x1 - x0, y1 - y0}, transformed ? 3 : 1);
}

bool contains(const Scissor& outer, const Scissor& inner) {
  return outer.Left <= inner.Left && outer.Top <= inner.Top && outer.Right >= inner.Right &&
         outer.Bottom >= inner.Bottom;
}

}  // namespace

// Finds the pixels this fill is sure to cover completely. In contrast to visibleOf the edges round
// inward, and doubt shrinks the result, down to an empty Scissor.
Scissor Builder::occluderOf(const scene::Scene& s, const scene::Op& op, const clip& c) const {
  if (!opaqueSolid(op)) return {};
  // A mask or a rounded clip can remove pixels inside the scissor, which one rectangle cannot
  // express.
  if (c.masked || c.radii != scene::Radii{} || c.scissor.Empty()) return {};
  // op.Wide is a 1-based index, with 0 for none. A wide colour brings its own alpha, which
  // opaqueSolid has not looked at.
  if (Wide && op.Wide >= 1 && op.Wide <= s.Wide.size()) {
    const scene::WideColors& w = s.Wide[op.Wide - 1];
    if ((w.Set & scene::WideColors::kColor) != 0 && w.Color[3] != 1) return {};
  }
  scene::Radii radii = scene::FitRadii(op.Rect, op.Radii);
  // Insetting every side by the largest radius avoids the corners without handling them one by
  // one. Radius 10 on a 200 pixel panel gives f = 12 and a cover of 12 to 188; continuous corners
  // reach further, so f = 19 and the cover is 19 to 181.
  float m = detail::largestAbs(radii);
  if (op.Continuous) m *= 1.7f;
  float f = m + 2;
  const scene::Rect& r = op.Rect;
  Scissor o{ceilInt(r.X + f), ceilInt(r.Y + f), floorInt(r.X + r.W - f), floorInt(r.Y + r.H - f)};
  const Float4& border = op.Border;
  if (op.BorderColor.A != 0 && std::ranges::any_of(border, [](float w) { return w > 0; })) {
    // The border may be translucent, so its widest side is taken off all four edges. The sums are
    // 64-bit and saturate, so extreme coordinates cannot wrap.
    int32_t b = ceilInt(std::max(std::max(border[0], border[1]), std::max(border[2], border[3])));
    o = {detail::saturated(int64_t{o.Left} + b), detail::saturated(int64_t{o.Top} + b),
         detail::saturated(int64_t{o.Right} - b), detail::saturated(int64_t{o.Bottom} - b)};
  }
  // With square corners, an edge on or beyond the scissor needs no margin, as its soft pixels are
  // clipped off. Without this a panel filling a 200 pixel frame would cover only 2 to 198 and
  // could not hide an equal fill below it. Border sides run top, right, bottom, left.
  if (radii == scene::Radii{}) {
    const Scissor& sc = c.scissor;
    if (r.X <= static_cast<float>(sc.Left) && border[3] == 0) o.Left = sc.Left;
    if (r.Y <= static_cast<float>(sc.Top) && border[0] == 0) o.Top = sc.Top;
    if (r.X + r.W >= static_cast<float>(sc.Right) && border[1] == 0) o.Right = sc.Right;
    if (r.Y + r.H >= static_cast<float>(sc.Bottom) && border[2] == 0) o.Bottom = sc.Bottom;
  }
  // A clip with fractional edges covers its outer pixels only in part, so just the whole pixels
  // count: X 10.5 gives Left 11.
  Scissor whole{ceilInt(c.rect.X), ceilInt(c.rect.Y), floorInt(c.rect.X + c.rect.W),
                floorInt(c.rect.Y + c.rect.H)};
  o = o.Intersect(c.scissor).Intersect(whole);
  return o.Empty() ? Scissor{} : o;
}

void Builder::planCull(const scene::Scene& s) {
  size_t n = s.Ops.size();
  // The flags are reset before the early returns, so results of a previous build cannot linger.
  culled_.assign(n, false);
  Culled = 0;
  if (NoCull || n < 2) return;
  if (!std::ranges::any_of(s.Ops, [](const scene::Op& op) {
        return op.Kind == scene::OpKind::kFill && opaqueSolid(op);
      })) {
    return;
  }
  plan_.assign(n, cullInfo{});
  planStack_.clear();
  planStack_.push_back(rootClip(s));
  bool anyOccluder = false;
  for (size_t i = 0; i < n; i++) {
    const scene::Op& op = s.Ops[i];
    cullInfo& info = plan_[i];
    const clip& c = planStack_.back();
    switch (op.Kind) {
      case scene::OpKind::kFill:
        // A skipped op keeps an empty vis, so it is neither culled here nor used as an occluder.
        if (!positive(op.Rect)) break;
        info.vis = visibleOf(c.scissor, op.Transform.Bounds(op.Rect), padOf(op.Transform));
        info.occ = occluderOf(s, op, c);
        anyOccluder = anyOccluder || !info.occ.Empty();
        break;
      case scene::OpKind::kShadow: {
        if (!op.Inset && !positive(op.Rect)) break;
        if (op.Inset && !positive(op.Rect) && !positive(op.Cast)) break;
        scene::Rect shape = op.Inset ? op.Cast : op.Rect;
        // The blur is taken to reach twice its value plus one pixel: a blur of 10 grows the shape
        // by 21 on each side.
        float b = 1 + 2 * std::max(op.Blur, 0.0f);
        scene::Rect grown{shape.X - b, shape.Y - b, shape.W + 2 * b, shape.H + 2 * b};
        info.vis = visibleOf(c.scissor, op.Transform.Bounds(grown), padOf(op.Transform));
        break;
      }
      case scene::OpKind::kGlyphs:
        info.vis = c.scissor;
        break;
      case scene::OpKind::kPushClip: {
        // The new clip is built completely before the push, because push_back may move the stack
        // and leave c dangling.
        clip next = pushed(s, c, op, encloses_[i]);
        planStack_.push_back(std::move(next));
        break;
      }
      case scene::OpKind::kPopClip:
        // The root clip stays on the stack even with surplus pops, so back() is valid for the next
        // op.
        if (planStack_.size() > 1) planStack_.pop_back();
        break;
      case scene::OpKind::kEffect:
        info.barrier = op.Start >= 0 && static_cast<size_t>(op.Start) < s.Effects.size() &&
                       s.Effects[static_cast<size_t>(op.Start)].Effect != nullptr &&
                       s.Effects[static_cast<size_t>(op.Start)].Effect->Backdrop;
        break;
      case scene::OpKind::kImage:
      case scene::OpKind::kHole:
        if (!positive(op.Rect)) break;
        info.vis = visibleOf(c.scissor, op.Transform.Bounds(op.Rect), padOf(op.Transform));
        break;
    }
  }
  planStack_.clear();
  if (!anyOccluder) return;

  std::array<Scissor, kMaxOccluders> kept{};
  std::array<int64_t, kMaxOccluders> areas{};
  int count = 0;
  // Going from last to first, the kept list holds only fills drawn after op i. An op is tested
  // before its own cover is added, so it cannot hide itself.
  for (size_t i = n; i-- > 0;) {
    const cullInfo& info = plan_[i];
    if (info.barrier) {
      // A backdrop effect reads the pixels below it, so earlier ops must be drawn even where a
      // later fill hides them. Fills below the effect may start a new list.
      count = 0;
      continue;
    }
    if (count > 0) {
      Scissor vis = info.vis;
      if (s.Ops[i].Kind == scene::OpKind::kGlyphs) vis = glyphsVisible(s, s.Ops[i], vis);
      if (!vis.Empty() && std::any_of(kept.begin(), kept.begin() + count,
                                      [&](const Scissor& o) { return contains(o, vis); })) {
        culled_[i] = true;
        Culled++;
      }
    }
    if (info.occ.Empty()) continue;
    int64_t area = info.occ.Area();
    if (count < kMaxOccluders) {
      kept[static_cast<size_t>(count)] = info.occ;
      areas[static_cast<size_t>(count)] = area;
      count++;
      continue;
    }
    size_t smallest = 0;
    for (size_t k = 1; k < kMaxOccluders; k++) {
      if (areas[k] < areas[smallest]) smallest = k;
    }
    // When the list is full, a larger cover replaces the smallest one. Dropping a cover can only
    // lose a chance to cull.
    if (area > areas[smallest]) {
      kept[smallest] = info.occ;
      areas[smallest] = area;
    }
  }
}

}  // namespace orvo::gpu
