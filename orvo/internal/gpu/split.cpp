// Band and corner splitting: one fill or shadow drawn as several scissored
// copies of itself, so that large opaque interiors go into opaque batches,
// hollow interiors of borders and shadows are not drawn at all, and the flat
// middle of a shape with continuous corners runs in a cheaper class. Every
// piece is the same instance under a scissor, so the pixels drawn are those
// of the unsplit instance; only the work changes. Costs are in square pixels,
// with a fixed price per piece.

#include <algorithm>
#include <cmath>
#include <limits>

#include "orvo/internal/gpu/builder_internal.h"
#include "orvo/internal/scene/radii.h"

namespace orvo::gpu {
namespace {

using detail::anyNegative;
using detail::ceilInt;
using detail::floorInt;
using detail::largestAbs;
using detail::positive;
using detail::quadOf;

// Equal to the area of a 64 x 64 square. A further piece pays off when it saves more pixels than
// this, and planBands does not try to split a scissor of this area or less.
constexpr int64_t kPiecePrice = 4096;
// A core smaller than this is not worth the extra pieces around it.
constexpr int64_t kMinCore = 4096;
// planBands compares a rough estimate of the pixels saved with this, the price of two pieces,
// before it searches for bands.
constexpr int64_t kMinSavings = 8192;
// The price of each extra piece in addCorners, four times kPiecePrice.
constexpr int64_t kCornerPiece = 16384;
// How far a continuous corner's curve reaches along its edges, in radii.
constexpr float kContinuousExtent = 1.528665f;

// The part of the core that is visible must also be at least a quarter of the quad: for a 200 x
// 200 quad that is 10000 square pixels, so kMinCore alone does not decide.
bool worthSplitting(const Scissor& core, const Scissor& quad) {
  int64_t a = core.Intersect(quad).Area();
  return a >= kMinCore && 4 * a >= quad.Area();
}

// Finds a rectangle in the hole of a border that no edge or corner touches, by insetting the outer
// and the inner shape by their largest radius plus 2 pixels and intersecting the two. Rounding
// goes inwards, so partly covered pixels stay out. For continuous corners the radii are scaled by
// 1.7, more than kContinuousExtent, because those curves reach further along the edges. An inner
// shape without area gives an empty core.
Scissor ringCore(bool continuous, const scene::Rect& r, const Float4& radii, const Float4& widths) {
  scene::InnerShape in = scene::InnerRadii(r, radii, widths);
  if (!positive(in.Rect)) return {};
  float ro = largestAbs(radii);
  float ri = largestAbs(in.Radii);
  if (continuous) {
    ro *= 1.7f;
    ri *= 1.7f;
  }
  Scissor outer{ceilInt(r.X + ro + 2), ceilInt(r.Y + ro + 2), floorInt(r.X + r.W - ro - 2),
                floorInt(r.Y + r.H - ro - 2)};
  const scene::Rect& i = in.Rect;
  Scissor inner{ceilInt(i.X + ri + 2), ceilInt(i.Y + ri + 2), floorInt(i.X + i.W - ri - 2),
                floorInt(i.Y + i.H - ri - 2)};
  return outer.Intersect(inner);
}

// Here r is x, y, width and height, and the radii run clockwise from the top left. Each line
// clears the two corners on its side: for {100, 100, 600, 400} with radii of 12 and no extra
// margin the curve reaches 18.3 pixels, so the lines are 120, 120, 680 and 480. Signs are dropped
// because negative radii mark continuous corners. Large radii can make opposite lines cross, which
// the caller has to handle.
Scissor cornerLines(const Float4& r, float ex, float ey, const Float4& radii) {
  float tl = std::fabs(radii[0]);
  float tr = std::fabs(radii[1]);
  float br = std::fabs(radii[2]);
  float bl = std::fabs(radii[3]);
  const float k = kContinuousExtent;
  return {ceilInt(r[0] + ex + 1 + k * std::max(tl, bl)),
          ceilInt(r[1] + ey + 1 + k * std::max(tl, tr)),
          floorInt(r[0] + r[2] - ex - 1 - k * std::max(tr, br)),
          floorInt(r[1] + r[3] - ey - 1 - k * std::max(bl, br))};
}

// Prices a plan by cutting each band as addBands does, so a change to one must be made in the
// other. An empty piece is free: a hole that reaches the band's edge leaves one piece to pay for,
// or none.
template <typename Band>
int64_t bandsCost(const std::vector<Band>& bands) {
  int64_t cost = 0;
  auto piece = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
    Scissor s{l, t, r, b};
    if (!s.Empty()) cost += s.Area() + kPiecePrice;
  };
  for (const Band& b : bands) {
    if (b.holeL < b.holeR) {
      piece(b.left, b.top, b.holeL, b.bottom);
      piece(b.holeR, b.top, b.right, b.bottom);
    } else {
      piece(b.left, b.top, b.right, b.bottom);
    }
  }
  return cost;
}

}  // namespace

// Gives the horizontal extent, at height t, of the rounded rectangle grown by g on every side; a
// negative g shrinks it. The result is not ok where that height misses the shape or nothing is
// left of its width.
Builder::rounded::extent Builder::rounded::span(float t, float g) const {
  const float x = rect.X;
  const float y = rect.Y;
  const float w = rect.W;
  const float h = rect.H;
  if (t < y - g || t > y + h + g || x - g >= x + w + g) return {};
  float left = x - g;
  float right = x + w + g;
  float d = 0;
  float rl = 0;
  float rr = 0;
  if (t < y + h / 2) {
    d = t - (y - g);
    rl = radii[0];
    rr = radii[1];
  } else {
    d = (y + h + g) - t;
    rl = radii[3];
    rr = radii[2];
  }
  // Distance from the straight side to the circular corner, d below or above the nearer edge. With
  // r = 10 and d = 2 it is 10 - sqrt(100 - 64) = 4. Past the corner, where d reaches r, it is 0.
  auto inset = [&](float radius) {
    float r = std::max(radius + g, 0.0f);
    if (!(d < r)) return 0.0f;
    return r - std::sqrt(std::max(r * r - (r - d) * (r - d), 0.0f));
  };
  left += inset(rl);
  right -= inset(rr);
  return {left < right, left, right};
}

// The shape narrows away from its vertical centre, so the height in the band nearest to the centre
// is the widest. For a shape from 0 to 100 and a band from 10 to 30 that is 30.
Builder::rounded::extent Builder::rounded::widest(float y0, float y1, float g) const {
  return span(std::clamp(rect.Y + rect.H / 2, y0, y1), g);
}

// A rounded rectangle is convex, so what lies inside it at both ends of the band lies inside it at
// the heights between. Here g shrinks the shape, which keeps its soft edge out of the result.
Builder::rounded::extent Builder::rounded::narrowest(float y0, float y1, float g) const {
  extent a = span(y0, -g);
  extent b = span(y1, -g);
  if (!a.ok || !b.ok) return {};
  float left = std::max(a.left, b.left);
  float right = std::min(a.right, b.right);
  return {left < right, left, right};
}

// Sets the scissor for the instances added next. It stays until another piece replaces it or
// endSplit clears it, so every run of pieces has to finish with endSplit or by restoring the
// earlier state.
void Builder::scissorBatches(const Scissor& s) {
  split_ = true;
  splitScissor_ = s;
}

void Builder::endSplit() {
  split_ = false;
  splitScissor_ = {};
}

// Pieces made by the other splits pass through here too, so one of them can be cut a second time
// at its corners, within the scissor already set.
void Builder::addCut(const Instance& inst, uint64_t image, const scene::Affine& t) {
  if (cutCorners_ != nullptr && !NoCornerSplit) {
    (this->*cutCorners_)(inst, image, t);
    return;
  }
  add(inst, image, t);
}

// Tries an opaque core first, then a hollow ring, and otherwise adds the fill whole. Each branch
// returns once it has added the instance, since falling through would draw it twice.
void Builder::addFill(const scene::Scene& s, const scene::Op& op, const Instance& inst) {
  const clip& c = stack_.back();
  if (Opaque && inst.Color[3] == 1 && positive(op.Rect) && !c.scissor.Empty()) {
    Scissor core = occluderOf(s, op, c);
    Scissor quad = quadOf(inst.Rect, 1).Intersect(c.scissor);
    // The core needs 16384 square pixels or more, as in 128 x 128, and at least half of the quad.
    if (!core.Empty() && core.Area() > 16383 && 2 * core.Area() >= quad.Area()) {
      addOpaque(inst, core, op.Transform);
      return;
    }
  }
  bool bordered = std::ranges::any_of(inst.UV, [](float w) { return w > 0; });
  if (!NoRingSplit && !op.Transform.Set && op.Paint == scene::PaintKind::kPlain &&
      inst.Color[3] == 0 && bordered && positive(op.Rect) && !c.scissor.Empty()) {
    Scissor quad = quadOf(inst.Rect, 1).Intersect(c.scissor);
    // Band planning measures circular arcs, which do not describe continuous corners, so these get
    // one rectangular core instead.
    if (op.Continuous) {
      Scissor core = ringCore(true, op.Rect, inst.Radii, inst.UV);
      if (worthSplitting(core, quad)) {
        addAround(inst, core, op.Transform);
      } else {
        addCut(inst, 0, op.Transform);
      }
      return;
    }
    rounded outer{op.Rect, inst.Radii};
    scene::InnerShape in = scene::InnerRadii(op.Rect, inst.Radii, inst.UV);
    if (planBands(quad, &outer, {outer, rounded{in.Rect, in.Radii}})) {
      addBands(inst, op.Transform);
    } else {
      addCut(inst, 0, op.Transform);
    }
    return;
  }
  addCut(inst, 0, op.Transform);
}

// The flag opaque_ covers the core alone. It has to be off again before addAround, whose strips
// hold the shape's edges and must go into ordinary batches.
void Builder::addOpaque(const Instance& inst, const Scissor& core, const scene::Affine& t) {
  scissorBatches(core);
  opaque_ = true;
  addCut(inst, 0, t);
  endSplit();
  opaque_ = false;
  OpaqueCores++;
  addAround(inst, core, t);
}

// Draws the clip minus the core as four strips that do not overlap, so no pixel is blended twice.
// Top and bottom strips take the full width and the side strips fit between them: a clip of 600 x
// 600 around a core from 52 to 448 gives side strips 52 and 152 wide. Where the core reaches past
// the clip, a strip is empty and skipped.
void Builder::addAround(const Instance& inst, Scissor core, const scene::Affine& t) {
  const Scissor s = stack_.back().scissor;
  core.Top = std::max(core.Top, s.Top);
  core.Bottom = std::min(core.Bottom, s.Bottom);
  const Scissor pieces[] = {
      {s.Left, s.Top, s.Right, core.Top},
      {s.Left, core.Bottom, s.Right, s.Bottom},
      {s.Left, core.Top, std::max(core.Left, s.Left), core.Bottom},
      {std::min(s.Right, core.Right), core.Top, s.Right, core.Bottom},
  };
  for (const Scissor& piece : pieces) {
    if (piece.Empty()) continue;
    scissorBatches(piece);
    addCut(inst, 0, t);
  }
  endSplit();
}

void Builder::addShadow(const scene::Op& op, float sigma, const Instance& inst) {
  const clip& c = stack_.back();
  if (NoShadowSplit || !positive(op.Cast) || op.Transform.Set || c.scissor.Empty()) {
    addCut(inst, 0, op.Transform);
    return;
  }
  Scissor quad = quadOf(inst.Rect, 3 * sigma + 1).Intersect(c.scissor);
  if (op.Continuous) {
    // With Inner radii of 16 this is 29.2, so a cast from 100 to 400 gets a core from 130 to 370.
    float b = 1.7f * largestAbs(inst.Inner) + 2;
    const scene::Rect& k = op.Cast;
    Scissor core{ceilInt(k.X + b), ceilInt(k.Y + b), floorInt(k.X + k.W - b),
                 floorInt(k.Y + k.H - b)};
    if (worthSplitting(core, quad)) {
      addAround(inst, core, op.Transform);
    } else {
      addCut(inst, 0, op.Transform);
    }
    return;
  }
  // There is no outer shape here because blur spreads past the box; bands keep the full width of
  // the quad and save pixels through the hole alone.
  if (planBands(quad, nullptr, {rounded{op.Cast, inst.Inner}})) {
    addBands(inst, op.Transform);
  } else {
    addCut(inst, 0, op.Transform);
  }
}

// Fills bands_ with the cheapest set of horizontal bands found. False tells the caller to draw the
// instance whole. True with no bands means that nothing of it can be seen, and addBands then draws
// nothing.
bool Builder::planBands(const Scissor& s, const rounded* outer,
                        const std::vector<rounded>& shapes) {
  bands_.clear();
  if (s.Area() <= kPiecePrice || shapes.empty()) return false;
  int32_t e = s.Top;
  int32_t f = s.Bottom;
  if (outer != nullptr) {
    e = std::max(e, floorInt(outer->rect.Y - 2));
    f = std::min(f, ceilInt(outer->rect.Y + outer->rect.H + 2));
  }
  int32_t k = std::numeric_limits<int32_t>::min();
  int32_t l = std::numeric_limits<int32_t>::max();
  float rt = 0;
  float rb = 0;
  Scissor inside = s;
  for (const rounded& shape : shapes) {
    const scene::Rect& r = shape.rect;
    k = std::max(k, ceilInt(r.Y + 2));
    l = std::min(l, floorInt(r.Y + r.H - 2));
    rt = std::max({rt, shape.radii[0], shape.radii[1]});
    rb = std::max({rb, shape.radii[2], shape.radii[3]});
    inside = inside.Intersect(
        {ceilInt(r.X + 2), ceilInt(r.Y + 2), floorInt(r.X + r.W - 2), floorInt(r.Y + r.H - 2)});
  }
  if (e >= f) return true;
  int64_t savings = inside.Area();
  if (outer != nullptr) {
    const scene::Rect& r = outer->rect;
    Scissor box{floorInt(r.X - 2), floorInt(r.Y - 2), ceilInt(r.X + r.W + 2),
                ceilInt(r.Y + r.H + 2)};
    savings += s.Area() - s.Intersect(box).Area();
    for (float radius : outer->radii) {
      // Computed in double and capped before the cast, because a huge radius would not fit an
      // int64_t.
      double corner = (static_cast<double>(radius) + 2) * (static_cast<double>(radius) + 2);
      if (corner > 0) savings += static_cast<int64_t>(std::min(corner, 1e15));
    }
  }
  if (savings <= kMinSavings) return false;
  int64_t d64 = int64_t{k} + ceilInt(rt);
  int64_t u64 = int64_t{l} - ceilInt(rb);
  // When top and bottom corners overlap, both zones end at the midpoint: k = 10, l = 50 and radii
  // of 30 give 40 and 20, so both become 30.
  if (u64 < d64) d64 = u64 = (d64 + u64) / 2;
  k = std::clamp(k, e, f);
  l = std::clamp(l, e, f);
  auto d = static_cast<int32_t>(std::clamp<int64_t>(d64, e, f));
  auto u = static_cast<int32_t>(std::clamp<int64_t>(u64, e, f));
  int64_t tallest = std::max(int64_t{d} - k, int64_t{l} - u);

  auto addBand = [&](int64_t from, int64_t to) {
    auto y0 = static_cast<int32_t>(from);
    auto y1 = static_cast<int32_t>(to);
    if (y0 >= y1) return;
    band b{y0, y1, s.Left, s.Right, 0, 0};
    if (outer != nullptr) {
      rounded::extent w = outer->widest(static_cast<float>(y0), static_cast<float>(y1), 2);
      if (!w.ok) return;
      b.left = std::max(b.left, floorInt(w.left));
      b.right = std::min(b.right, ceilInt(w.right));
    }
    // Rows outside k to l can hold an edge of some shape, so such a band gets no hole. Equal hole
    // ends, as set above, mean the same.
    if (y0 >= k && y1 <= l) {
      bool ok = true;
      float hl = -std::numeric_limits<float>::infinity();
      float hr = std::numeric_limits<float>::infinity();
      for (const rounded& shape : shapes) {
        rounded::extent n = shape.narrowest(static_cast<float>(y0), static_cast<float>(y1), 2);
        if (!n.ok) {
          ok = false;
          break;
        }
        hl = std::max(hl, n.left);
        hr = std::min(hr, n.right);
      }
      if (ok && hl < hr) {
        // Rounding inwards keeps partly covered pixels out of the hole, while the outer ends above
        // are rounded outwards to keep theirs in.
        b.holeL = std::max(ceilInt(hl), b.left);
        b.holeR = std::min(floorInt(hr), b.right);
      }
    }
    if (b.left >= b.right) return;
    bandsTry_.push_back(b);
  };

  int64_t best = s.Area() + kPiecePrice;
  int64_t previous = std::numeric_limits<int64_t>::max();
  bool better = false;
  // Each corner zone is cut into c strips, with c doubling. More strips follow the arc more
  // closely but each adds its price, so the search stops once the cost no longer falls or strips
  // would get under 8 rows.
  for (int32_t c = 1; c <= 32; c *= 2) {
    if (c > 1 && tallest / c < 8) break;
    bandsTry_.clear();
    if (k < l) {
      addBand(e, k);
      // Neighbouring strips compute their shared border with the same expression, so rounding
      // leaves no gap: 100 rows in 8 strips break at 12, 25, 37, 50, 62, 75 and 87.
      for (int64_t j = 0; j < c; j++)
        addBand(k + j * (int64_t{d} - k) / c, k + (j + 1) * (int64_t{d} - k) / c);
      addBand(d, u);
      for (int64_t j = 0; j < c; j++)
        addBand(u + j * (int64_t{l} - u) / c, u + (j + 1) * (int64_t{l} - u) / c);
      addBand(l, f);
    } else {
      addBand(e, f);
    }
    int64_t cost = bandsCost(bandsTry_);
    if (cost < best) {
      std::swap(bands_, bandsTry_);
      best = cost;
      better = true;
    }
    if (!(cost < previous)) break;
    previous = cost;
  }
  return better;
}

void Builder::addBands(const Instance& inst, const scene::Affine& t) {
  for (const band& b : bands_) {
    Scissor pieces[2] = {{b.left, b.top, b.right, b.bottom}, {}};
    if (b.holeL < b.holeR) {
      pieces[0] = {b.left, b.top, b.holeL, b.bottom};
      pieces[1] = {b.holeR, b.top, b.right, b.bottom};
    }
    for (const Scissor& piece : pieces) {
      if (piece.Empty()) continue;
      scissorBatches(piece);
      addCut(inst, 0, t);
    }
  }
  endSplit();
}

// Cuts an instance with continuous corners into pieces that hold the curves and flat pieces that
// can do without radii. It works inside the current split scissor if there is one, else inside the
// clip.
void Builder::addCorners(const Instance& inst, uint64_t image, const scene::Affine& t) {
  bool shadow = inst.Params[0] == kKindShadow;
  bool qualifies = !t.Set && (anyNegative(inst.Radii) || (shadow && anyNegative(inst.Inner)));
  if (!qualifies) {
    add(inst, image, t);
    return;
  }
  Scissor lines;
  float margin = 1;
  int64_t weight = 1;
  if (shadow) {
    float sigma = inst.Params[2];
    float r = largestAbs(inst.Radii);
    lines = cornerLines(inst.Rect, 9 * sigma, 3 * sigma, {r, r, r, r});
    // A shadow whose UV holds a rectangle with area has a second set of corners, and flat pieces
    // must clear those as well.
    if (inst.UV[2] > 0 && inst.UV[3] > 0) {
      lines = lines.Intersect(cornerLines(inst.UV, 0, 0, inst.Inner));
    }
    margin = 3 * sigma + 1;
    weight = 6;
  } else {
    lines = cornerLines(inst.Rect, 0, 0, inst.Radii);
  }
  Scissor quad = quadOf(inst.Rect, margin);
  const Scissor s = split_ ? splitScissor_ : stack_.back().scissor;
  int32_t x0 = std::max(s.Left, quad.Left);
  int32_t x1 = std::min(s.Right, quad.Right);
  int32_t y0 = std::max(s.Top, quad.Top);
  int32_t y1 = std::min(s.Bottom, quad.Bottom);

  // If the corner lines cross, taking the smaller one leaves the middle empty and makes the two
  // zones meet at lines.Bottom, without gap or overlap.
  Scissor middle{x0, std::max(std::min(lines.Top, lines.Bottom), y0), x1,
                 std::min(y1, lines.Bottom)};
  int64_t flat = middle.Area();
  const Scissor zones[2] = {{x0, y0, x1, std::min({y1, lines.Top, lines.Bottom})},
                            {x0, std::max(lines.Bottom, y0), x1, y1}};
  struct piece {
    Scissor scissor;
    bool flat = false;
  };
  // Seven is the most there can be: the middle, and three pieces for each of the two zones.
  std::array<piece, 7> pieces{};
  size_t n = 0;
  std::array<Scissor, 2> flatMiddles{};
  for (size_t z = 0; z < 2; z++) {
    const Scissor& zone = zones[z];
    int32_t ml = std::max(lines.Left, zone.Left);
    int32_t mr = std::min(lines.Right, zone.Right);
    if (ml < mr && zone.Top < zone.Bottom) {
      Scissor left{zone.Left, zone.Top, ml, zone.Bottom};
      Scissor right{mr, zone.Top, zone.Right, zone.Bottom};
      int64_t sides = (left.Empty() ? 0 : 1) + (right.Empty() ? 0 : 1);
      int64_t wm = weight * (int64_t{zone.Bottom} - zone.Top) * (int64_t{mr} - ml);
      // Cutting out a zone's middle has to beat the price of its sides. A zone of 21 rows with a
      // middle 560 wide counts 11760 for a fill, less than 32768 for two sides, so it stays whole.
      if (sides * kCornerPiece < wm) {
        if (!left.Empty()) pieces[n++] = {left};
        if (!right.Empty()) pieces[n++] = {right};
        flatMiddles[z] = {ml, zone.Top, mr, zone.Bottom};
        flat += wm;
        continue;
      }
    }
    if (!zone.Empty()) pieces[n++] = {zone};
  }
  for (const Scissor& f : {middle, flatMiddles[0], flatMiddles[1]}) {
    if (!f.Empty()) pieces[n++] = {f, true};
  }
  if (n == 0 || static_cast<int64_t>(n - 1) * kCornerPiece >= flat) {
    add(inst, image, t);
    return;
  }
  bool wasSplit = split_;
  Scissor wasScissor = splitScissor_;
  // No curve reaches the flat pieces, so clearing the radii leaves their pixels as they were.
  Instance flatInst = inst;
  flatInst.Radii = {};
  flatInst.Inner = {};
  for (size_t i = 0; i < n; i++) {
    scissorBatches(pieces[i].scissor);
    add(pieces[i].flat ? flatInst : inst, image, t);
  }
  // The caller may be in the middle of its own split, so its scissor is put back instead of
  // calling endSplit.
  split_ = wasSplit;
  splitScissor_ = wasScissor;
}

}  // namespace orvo::gpu
