/*
 * Works out which pixels differ between a remembered display list and a new one. Diff first tries
 * the cheap path, which bounds and compares only the runs a scene declares as edited, and
 * otherwise bounds every op and matches the lists from both ends. Either way the new per-op
 * results land in next_ and the lists ending in 2, and Remember then copies them over the
 * remembered ones. Remember therefore has to follow Diff on the same scene, before serial_ or the
 * remembered lists change. AddBackdrops widens a finished damage list afterwards, using the bounds
 * still held in next_.
 */
#include "orvo/internal/scene/damage.h"

#include <algorithm>
#include <cmath>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/scene/clip_shape.h"
#include "orvo/internal/scene/effect.h"
#include "orvo/internal/scene/image.h"

namespace orvo::scene {
namespace {

// Transformed ops are filtered and anti-aliased in their own space; this many
// more pixels cover that reach in the frame.
constexpr float kTransformReach = 3;

// The pixel bounds of a local rect under a transform, grown by the reach.
IRect grow(const Affine& transform, const Rect& rect, float reach) {
  // Rounding goes outwards so partly covered pixels are included: X 10.4 and W 5 with a reach of 1
  // and no transform give 9 to 17.
  float r = reach + (transform.Set ? kTransformReach : 0);
  Rect b = transform.Bounds(rect);
  return {{SaturatingInt(std::floor(b.X - r)), SaturatingInt(std::floor(b.Y - r))},
          {SaturatingInt(std::ceil(b.X + b.W + r)), SaturatingInt(std::ceil(b.Y + b.H + r))}};
}

// An outer shadow's blur reaches 1.5 blurs (three sigmas) and a pixel past its rect.
Rect widenedByBlur(const Op& op) {
  // A blur of 10 gives 16 on each side, so a rectangle 100 wide is bounded as 132 wide.
  float e = 1.5f * op.Blur + 1;
  return {op.Rect.X - e, op.Rect.Y - e, op.Rect.W + 2 * e, op.Rect.H + 2 * e};
}

// Takes the larger of the glyph's own size and its atlas texel size on each axis, so the box
// covers whichever reaches further.
Rect glyphBox(const Glyph& g) {
  return {g.X, g.Y, std::max(g.W, static_cast<float>(g.UW)),
          std::max(g.H, static_cast<float>(g.VH))};
}

// Glyphs without a transform of their own are gathered into one local box that is mapped once;
// each of the others is mapped separately and joined in. An invalid range gives empty bounds. The
// result is not clipped here; boundRun does that.
IRect glyphRunBounds(const Scene& scene, const Op& op, float reach) {
  if (!ValidRange(op.Start, op.End, scene.Glyphs.size())) return {};
  IRect bounds;
  bool any = false;
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  for (int32_t k = op.Start; k < op.End; k++) {
    const Glyph& g = scene.Glyphs[static_cast<size_t>(k)];
    Rect box = glyphBox(g);
    if (g.Transform.Set) {
      bounds = bounds.Union(grow(op.Transform.Mul(g.Transform), box, reach));
      continue;
    }
    // The first box sets the corners outright. Taking minimums against the initial zeros would
    // stretch a run at (200, 100) back to the origin.
    if (!any) {
      x0 = box.X;
      y0 = box.Y;
      x1 = box.X + box.W;
      y1 = box.Y + box.H;
      any = true;
      continue;
    }
    x0 = std::min(x0, box.X);
    y0 = std::min(y0, box.Y);
    x1 = std::max(x1, box.X + box.W);
    y1 = std::max(y1, box.Y + box.H);
  }
  if (any) bounds = bounds.Union(grow(op.Transform, Rect{x0, y0, x1 - x0, y1 - y0}, reach));
  return bounds;
}

// Every field but the list references (Start, End, Stops, Wide), the image by identity.
bool sameFields(const Op& a, const Op& b) {
  // The skipped references are positions in per-scene lists, which can shift while the content
  // stays equal; sameOp compares what they point to instead.
  return a.Kind == b.Kind && a.Rect == b.Rect && a.Color == b.Color && a.Radii == b.Radii &&
         a.Transform == b.Transform && a.Continuous == b.Continuous && a.Paint == b.Paint &&
         a.Color2 == b.Color2 && a.Gradient == b.Gradient && a.Border == b.Border &&
         a.BorderColor == b.BorderColor && a.Dashed == b.Dashed && a.BorderPaint == b.BorderPaint &&
         a.Inset == b.Inset && a.Blur == b.Blur && a.Cast == b.Cast && a.CastRadii == b.CastRadii &&
         a.Image == b.Image && a.Src == b.Src && a.Grayscale == b.Grayscale &&
         a.Pixelated == b.Pixelated && a.Opacity == b.Opacity;
}

bool sameGlyphFields(const Glyph& a, const Glyph& b) {
  // The wide colour index is left out because it too is a list position; sameGlyphs resolves it
  // when Wide is on.
  return a.X == b.X && a.Y == b.Y && a.W == b.W && a.H == b.H && a.U == b.U && a.V == b.V &&
         a.UW == b.UW && a.VH == b.VH && a.Color == b.Color && a.Colored == b.Colored &&
         a.Subpixel == b.Subpixel && a.Thin == b.Thin && a.Transform == b.Transform;
}

bool touchesAny(const IRect& r, std::span<const IRect> changes) {
  return std::ranges::any_of(changes, [&](const IRect& c) { return c.Overlaps(r); });
}

// Every clip pushed in the run is popped in it, and none popped that it did not push.
bool balancedClips(std::span<const Op> run) {
  // Order matters as well as the count: a pop followed by a push fails at the pop, although the
  // totals agree.
  int depth = 0;
  for (const Op& op : run) {
    if (op.Kind == OpKind::kPushClip) depth++;
    if (op.Kind != OpKind::kPopClip) continue;
    if (depth == 0) return false;
    depth--;
  }
  return depth == 0;
}

// Ops whose pixels may change while the op stays the same: those showing an
// image, whose version is compared, and effects sampling one, never the same.
bool showsImage(const Scene& scene, const Op& op) {
  if (op.Image) return true;
  if (op.Kind != OpKind::kEffect || op.Start < 0 ||
      static_cast<size_t>(op.Start) >= scene.Effects.size()) {
    return false;
  }
  const EffectOp& fx = scene.Effects[static_cast<size_t>(op.Start)];
  return std::ranges::any_of(fx.Images, [](const auto& img) { return img != nullptr; });
}

template <class T>
void freeVector(std::vector<T>* v) {
  // Swapping with an empty temporary gives the storage back, whereas clear() would keep the
  // capacity.
  std::vector<T>().swap(*v);
}

}  // namespace

void AddDamage(std::vector<IRect>* damage, const IRect& r) {
  if (r.Empty()) return;
  for (IRect& entry : *damage) {
    // An entry ending at x 100 takes in a rectangle starting at 107 on the same rows, but not one
    // starting at 120. The grown entry is not tested against the others, so entries may come to
    // overlap.
    if (entry.Grown(Differ::kMergeDistance).Overlaps(r)) {
      entry = entry.Union(r);
      return;
    }
  }
  damage->push_back(r);
  // The ninth entry triggers the collapse, leaving a single rectangle that may cover much
  // unchanged area.
  if (damage->size() <= Differ::kMaxDamage) return;
  IRect all;
  for (const IRect& entry : *damage) all = all.Union(entry);
  damage->assign(1, all);
}

// Bounds the whole scene from scratch, starting from a clip the size of the frame. A negative
// width or height counts as zero, which leaves an empty clip.
void Differ::opBounds(const Scene& scene) {
  size_t count = scene.Ops.size();
  next_.assign(count, IRect{});
  encloses2_.assign(count, 0);
  clipsAt2_.assign(count, IRect{});
  reshaped2_.assign(count, 0);
  IRect clip{{0, 0},
             {SaturatingInt(static_cast<double>(std::max<int64_t>(scene.Width, 0))),
              SaturatingInt(static_cast<double>(std::max<int64_t>(scene.Height, 0)))}};
  endClip2_ = boundRun(scene, 0, count, clip);
}

// Walks the ops with two parallel stacks: pushes_ holds the index of each open push and clips_ the
// clip to restore at its pop. Both start empty, so clips opened before `from` are known only
// through the `clip` argument. The per-op lists must already be long enough to hold `to` entries.
IRect Differ::boundRun(const Scene& scene, size_t from, size_t to, IRect clip) {
  pushes_.clear();
  clips_.clear();
  bounded_ += to - from;
  for (size_t i = from; i < to; i++) {
    const Op& op = scene.Ops[i];
    // Recorded before the op takes effect, so a push stores the clip outside it. editedDiff starts
    // a replaced run from this value.
    clipsAt2_[i] = clip;
    // Cleared on reaching the op, before anything inside it can set the flag; a resized list may
    // still hold values from an earlier pass.
    encloses2_[i] = 0;
    reshaped2_[i] = 0;
    IRect b;
    switch (op.Kind) {
      case OpKind::kFill:
      case OpKind::kImage:
      case OpKind::kEffect:
      case OpKind::kHole:
        b = grow(op.Transform, op.Rect, Reach);
        break;
      case OpKind::kShadow:
        // An inset shadow is bounded by its Cast rectangle with no blur margin; only an outer one
        // spreads beyond Rect.
        if (op.Inset) {
          b = grow(op.Transform, op.Cast, Reach);
          break;
        }
        b = grow(op.Transform, widenedByBlur(op), Reach);
        break;
      case OpKind::kGlyphs:
        b = glyphRunBounds(scene, op, Reach);
        break;
      case OpKind::kPushClip:
        b = grow(op.Transform, op.Rect, Reach);
        pushes_.push_back(static_cast<int>(i));
        clips_.push_back(clip);
        clip = clip.Intersect(b);
        break;
      case OpKind::kPopClip:
        // A pop with no open push is ignored. Pops keep an empty b, so they add no damage
        // themselves.
        if (!pushes_.empty()) {
          clip = clips_.back();
          clips_.pop_back();
          pushes_.pop_back();
        }
        break;
    }
    if (op.Kind != OpKind::kPopClip && Reshaped(scene, op)) {
      reshaped2_[i] = 1;
      // A clip holding a reshaped op is drawn differently (through a mask on
      // the GPU), so its enclosing clips must count as changed when that flips.
      size_t k = pushes_.size();
      // The push has just put itself on the stack; its own transform is compared by sameFields, so
      // only the clips around it are flagged.
      if (op.Kind == OpKind::kPushClip) k--;
      while (k > 0) {
        uint8_t& flag = encloses2_[static_cast<size_t>(pushes_[k - 1])];
        // Flags are set from the inside out, so a clip already flagged means all those outside it
        // are too.
        if (flag) break;
        flag = 1;
        k--;
      }
    }
    next_[i] = b.Intersect(clip);
  }
  return clip;
}

// Returns whether the atlas can be compared with its mark, putting the rewritten areas in
// `changes`. Having no atlas both times counts as unchanged; a different atlas, or a true result
// from Changes, makes Diff ask for a full redraw.
bool Differ::atlasChanges(const std::shared_ptr<Atlas>& atlas, const AtlasMark& mark,
                          std::vector<IRect>* changes) const {
  changes->clear();
  if (!atlas && !mark.atlas) return true;
  if (atlas != mark.atlas) return false;
  return !atlas->Changes(mark.gen, mark.version, changes);
}

// Indices are one-based with 0 for none, so 3 reads entry 2. `a` points into the remembered list
// and `b` into the scene's, and an index past its list counts as different.
bool Differ::sameWide(uint16_t a, uint16_t b, const Scene& scene) const {
  if (a == 0 && b == 0) return true;
  if (a == 0 || b == 0) return false;
  if (a > wide_.size() || b > scene.Wide.size()) return false;
  return wide_[a - 1] == scene.Wide[b - 1];
}

bool Differ::sameGlyphs(GlyphRange a, GlyphRange b, const Scene& scene) const {
  // Widened to 64 bits because subtracting two extreme 32-bit values could overflow.
  int64_t length = static_cast<int64_t>(a.end) - a.first;
  if (length != static_cast<int64_t>(b.end) - b.first) return false;
  // Empty or reversed ranges of equal length hold no glyphs to compare, wherever they start.
  if (length <= 0) return true;
  if (!ValidRange(a.first, a.end, glyphs_.size()) ||
      !ValidRange(b.first, b.end, scene.Glyphs.size())) {
    return false;
  }
  for (int64_t k = 0; k < length; k++) {
    const Glyph& x = glyphs_[static_cast<size_t>(a.first + k)];
    const Glyph& y = scene.Glyphs[static_cast<size_t>(b.first + k)];
    if (!sameGlyphFields(x, y)) return false;
    if (Wide && !sameWide(x.Wide, y.Wide, scene)) return false;
    // Equal fields are not enough: if the atlas area was rewritten, the same glyph now shows other
    // pixels. One lookup serves both glyphs, since their texel fields were just found equal.
    IRect texels = IRect::FromXYWH(y.U, y.V, y.UW, y.VH);
    bool inColor = y.Colored || y.Subpixel;
    if (touchesAny(texels, inColor ? colorChanges_ : maskChanges_)) return false;
  }
  return true;
}

// Compares remembered op i with new op j, which need not share an index, by following each side's
// references into its own lists. Anything unresolvable, such as a bad stop range or effect index,
// counts as changed, which costs extra drawing but misses nothing.
bool Differ::sameOp(size_t i, size_t j, const Scene& scene) const {
  const Op& a = ops_[i];
  const Op& b = scene.Ops[j];
  if (!sameFields(a, b)) return false;
  // A clip whose own fields match is still drawn differently once it gains or loses a reshaped op
  // inside.
  if (a.Kind == OpKind::kPushClip && encloses_[i] != encloses2_[j]) return false;

  int64_t stopCount = static_cast<int64_t>(a.Stops[1]) - a.Stops[0];
  if (stopCount != static_cast<int64_t>(b.Stops[1]) - b.Stops[0]) return false;
  if (stopCount > 0) {
    if (!ValidRange(a.Stops[0], a.Stops[1], stops_.size()) ||
        !ValidRange(b.Stops[0], b.Stops[1], scene.Stops.size()) ||
        !std::equal(stops_.begin() + a.Stops[0], stops_.begin() + a.Stops[1],
                    scene.Stops.begin() + b.Stops[0])) {
      return false;
    }
  }

  if (Wide && !sameWide(a.Wide, b.Wide, scene)) return false;

  const EffectOp* fxA = nullptr;
  const EffectOp* fxB = nullptr;
  if (a.Kind == OpKind::kEffect) {
    if (a.Start >= 0 && static_cast<size_t>(a.Start) < effects_.size()) fxA = &effects_[a.Start];
    if (b.Start >= 0 && static_cast<size_t>(b.Start) < scene.Effects.size()) {
      fxB = &scene.Effects[b.Start];
    }
  }
  // These stay empty for ops that draw no glyphs, and sameGlyphs then answers true at once.
  GlyphRange ga;
  GlyphRange gb;
  if (a.Kind == OpKind::kGlyphs) {
    ga = {a.Start, a.End};
    gb = {b.Start, b.End};
  } else if (fxA && fxB) {
    ga = {fxA->Glyphs[0], fxA->Glyphs[1]};
    gb = {fxB->Glyphs[0], fxB->Glyphs[1]};
  }
  if (!sameGlyphs(ga, gb, scene)) return false;

  switch (a.Kind) {
    case OpKind::kImage:
    case OpKind::kPushClip:
      // sameFields already found the same image object, so its current version is checked against
      // the one noted when the frame was remembered.
      return !b.Image || b.Image->Version() == versions_[i];
    case OpKind::kEffect:
      return fxA && fxB && fxA->Same(*fxB);
    case OpKind::kFill:
    case OpKind::kShadow:
    case OpKind::kGlyphs:
    case OpKind::kPopClip:
    case OpKind::kHole:
      return true;
  }
  return true;
}

Differ::DiffResult Differ::Diff(const Scene& scene) {
  pre_ = suf_ = n_ = 0;
  m_ = scene.Ops.size();
  damage_.clear();
  bounded_ = compared_ = 0;
  edited_ = false;
  bool same = valid_ && w_ == scene.Width && h_ == scene.Height && clear_ == scene.Clear &&
              text_ == scene.Text;
  // The comparison stops at the first failure and can leave a change list from an earlier call.
  // That is harmless, as the lists are read only when both atlases were kept.
  bool atlasesKept = same && atlasChanges(scene.MaskAtlas, mask_, &maskChanges_) &&
                     atlasChanges(scene.ColorAtlas, color_, &colorChanges_);
  // The edited path never looks at most kept glyphs, so it is open only when no texels were
  // rewritten.
  if (atlasesKept && maskChanges_.empty() && colorChanges_.empty() && editedDiff(scene)) {
    return {damage_, true};
  }
  // editedDiff may have bounded some runs before giving up, so the work counts start again.
  damage_.clear();
  compared_ = bounded_ = 0;
  // Done before the early return so Bounds and Remember have current data even when everything is
  // redrawn.
  opBounds(scene);
  if (!atlasesKept) return {{}, false};

  // Until this point n_ is 0, so after a refused diff Match finds no partner for any op.
  n_ = ops_.size();
  size_t common = std::min(n_, m_);
  for (; pre_ < common; pre_++) {
    compared_++;
    if (!sameOp(pre_, pre_, scene)) break;
  }
  // Limited to what the prefix left, so no op is matched twice. Going from A A to A A A, the
  // prefix takes two, the suffix none, and only the third new op is damaged.
  for (; suf_ < common - pre_; suf_++) {
    compared_++;
    if (!sameOp(n_ - 1 - suf_, m_ - 1 - suf_, scene)) break;
  }

  // With equal counts, ops pair up by position, so an unchanged op between two changed ones adds
  // nothing.
  if (n_ == m_) {
    for (size_t i = pre_; i < m_ - suf_; i++) {
      compared_++;
      if (sameOp(i, i, scene)) continue;
      AddDamage(&damage_, bounds_[i]);
      AddDamage(&damage_, next_[i]);
    }
    return {damage_, true};
  }
  // With unequal counts there is no pairing in the middle: everything old there is erased and
  // everything new drawn.
  for (size_t i = pre_; i < n_ - suf_; i++) AddDamage(&damage_, bounds_[i]);
  for (size_t j = pre_; j < m_ - suf_; j++) AddDamage(&damage_, next_[j]);
  return {damage_, true};
}

// Checks that the declared edits describe a consistent replacement before any remembered result is
// reused.
bool Differ::editsFit(const Scene& scene) const {
  // Kept ops go on using their old list positions and rememberEdited only appends, so none of
  // these lists may have shrunk.
  if (scene.Glyphs.size() < glyphs_.size() || scene.Stops.size() < stops_.size() ||
      scene.Effects.size() < effects_.size() || (Wide && scene.Wide.size() < wide_.size())) {
    return false;
  }
  size_t n = ops_.size();
  size_t m = scene.Ops.size();
  if (bounds_.size() != n || clipsAt_.size() != n || reshaped_.size() != n) return false;
  size_t oldAt = 0;
  size_t newAt = 0;
  for (const OpEdit& e : scene.Edits) {
    // Runs must be in order and disjoint, with equal kept stretches between them. After old 2 to 4
    // became new 2 to 5, a next run at old 6 must start at new 7. The order tests come first so
    // the unsigned subtractions cannot wrap.
    if (e.OldStart < oldAt || e.NewStart < newAt || e.OldEnd < e.OldStart ||
        e.NewEnd < e.NewStart || e.OldEnd > n || e.NewEnd > m ||
        e.OldStart - oldAt != e.NewStart - newAt) {
      return false;
    }
    if (!balancedClips(std::span(ops_).subspan(e.OldStart, e.OldEnd - e.OldStart)) ||
        !balancedClips(std::span(scene.Ops).subspan(e.NewStart, e.NewEnd - e.NewStart))) {
      return false;
    }
    oldAt = e.OldEnd;
    newAt = e.NewEnd;
  }
  return n - oldAt == m - newAt;
}

// Fills the new per-op lists by copying kept stretches and bounding only the replaced runs, then
// collects damage. A false return leaves those lists half filled, and Diff then rebuilds them with
// opBounds.
bool Differ::editedDiff(const Scene& scene) {
  // Zero never matches. A changed Wide setting also rules this out, because wide_ is filled only
  // while Wide is on.
  if (scene.EditOf == 0 || scene.EditOf != serial_ || rememberedWide_ != Wide) return false;
  if (!editsFit(scene)) return false;
  size_t n = ops_.size();
  size_t m = scene.Ops.size();
  next_.resize(m);
  encloses2_.resize(m);
  clipsAt2_.resize(m);
  reshaped2_.resize(m);
  size_t oldAt = 0;
  size_t newAt = 0;
  // Copies results from the old positions to the new ones, reading oldAt and newAt as they stand,
  // so it must run before they move past the run.
  auto keep = [&](size_t oldEnd) {
    auto from = static_cast<ptrdiff_t>(oldAt);
    auto to = static_cast<ptrdiff_t>(oldEnd);
    auto at = static_cast<ptrdiff_t>(newAt);
    std::copy(bounds_.begin() + from, bounds_.begin() + to, next_.begin() + at);
    std::copy(encloses_.begin() + from, encloses_.begin() + to, encloses2_.begin() + at);
    std::copy(clipsAt_.begin() + from, clipsAt_.begin() + to, clipsAt2_.begin() + at);
    std::copy(reshaped_.begin() + from, reshaped_.begin() + to, reshaped2_.begin() + at);
  };
  auto anyReshaped = [](const std::vector<uint8_t>& flags, size_t from, size_t to) {
    return std::any_of(flags.begin() + static_cast<ptrdiff_t>(from),
                       flags.begin() + static_cast<ptrdiff_t>(to), [](uint8_t f) { return f; });
  };
  for (const OpEdit& e : scene.Edits) {
    keep(e.OldStart);
    // Runs keep their clips balanced, so each starts in the clip its old one did.
    boundRun(scene, e.NewStart, e.NewEnd, e.OldStart < n ? clipsAt_[e.OldStart] : endClip_);
    // Whether the enclosing clips hold a reshaped op must not change.
    if (anyReshaped(reshaped_, e.OldStart, e.OldEnd) !=
        anyReshaped(reshaped2_, e.NewStart, e.NewEnd)) {
      return false;
    }
    oldAt = e.OldEnd;
    newAt = e.NewEnd;
  }
  keep(n);
  endClip2_ = endClip_;

  // Kept ops that show an image may still have changed: the image's pixels.
  size_t edit = 0;
  for (int32_t k : imaged_) {
    auto i = static_cast<size_t>(k);
    while (edit < scene.Edits.size() && scene.Edits[edit].OldEnd <= i) edit++;
    // Ops inside a replaced run are left to the loop over the edits below.
    if (edit < scene.Edits.size() && scene.Edits[edit].OldStart <= i) continue;
    // Kept ops shift by the edits before them: with old 2 to 4 replaced by new 2 to 5, old op 6 is
    // new op 6 - 4 + 5 = 7.
    size_t j = edit == 0 ? i : i - scene.Edits[edit - 1].OldEnd + scene.Edits[edit - 1].NewEnd;
    compared_++;
    if (sameOp(i, j, scene)) continue;
    AddDamage(&damage_, bounds_[i]);
    AddDamage(&damage_, next_[j]);
  }
  for (const OpEdit& e : scene.Edits) {
    size_t was = e.OldEnd - e.OldStart;
    if (was == e.NewEnd - e.NewStart) {
      for (size_t k = 0; k < was; k++) {
        compared_++;
        if (sameOp(e.OldStart + k, e.NewStart + k, scene)) continue;
        AddDamage(&damage_, bounds_[e.OldStart + k]);
        AddDamage(&damage_, next_[e.NewStart + k]);
      }
      continue;
    }
    for (size_t i = e.OldStart; i < e.OldEnd; i++) AddDamage(&damage_, bounds_[i]);
    for (size_t j = e.NewStart; j < e.NewEnd; j++) AddDamage(&damage_, next_[j]);
  }
  edited_ = true;
  // Copied because Match is called later and is not given the scene.
  edits_ = scene.Edits;
  return true;
}

// Follows the path Diff took: patch the remembered lists after an edited diff, or copy everything.
// serial_ must still be the old one when the test is made.
void Differ::Remember(const Scene& scene) {
  if (edited_ && next_.size() == scene.Ops.size() && scene.EditOf == serial_) {
    rememberEdited(scene);
    return;
  }
  // Bounds must describe this scene; recompute them if the caller skipped Diff.
  if (next_.size() != scene.Ops.size()) opBounds(scene);
  valid_ = true;
  serial_ = scene.Serial;
  rememberedWide_ = Wide;
  w_ = scene.Width;
  h_ = scene.Height;
  clear_ = scene.Clear;
  text_ = scene.Text;
  ops_ = scene.Ops;
  glyphs_ = scene.Glyphs;
  stops_ = scene.Stops;
  effects_ = scene.Effects;
  if (Wide) {
    wide_ = scene.Wide;
  } else {
    wide_.clear();
  }
  keepPass();
  versions_.resize(ops_.size());
  imaged_.clear();
  // Running upwards keeps imaged_ sorted, which the walks alongside the edits depend on.
  for (size_t i = 0; i < ops_.size(); i++) {
    versions_[i] = ops_[i].Image ? ops_[i].Image->Version() : 0;
    if (showsImage(scene, ops_[i])) imaged_.push_back(static_cast<int32_t>(i));
  }
  markAtlases(scene);
}

// What the last pass worked out becomes what the next one compares with.
void Differ::keepPass() {
  // Copied rather than moved, because Bounds and AddBackdrops still read next_ afterwards.
  bounds_ = next_;
  encloses_ = encloses2_;
  clipsAt_ = clipsAt2_;
  reshaped_ = reshaped2_;
  endClip_ = endClip2_;
}

void Differ::markAtlases(const Scene& scene) {
  auto mark = [](const std::shared_ptr<Atlas>& atlas, AtlasMark* m) {
    // Holding the pointer keeps the atlas alive, so a new atlas cannot appear at the same address
    // and pass for this one.
    m->atlas = atlas;
    if (!atlas) return;
    m->gen = atlas->Generation();
    m->version = atlas->Version();
  };
  mark(scene.MaskAtlas, &mask_);
  mark(scene.ColorAtlas, &color_);
}

// Brings the remembered frame up to date while copying only new list entries and replaced ops.
// Frame size, clear colour and text settings need no update, since Diff takes the edited path only
// when they are equal.
void Differ::rememberEdited(const Scene& scene) {
  // The lists only grew: their new entries join the remembered ones.
  auto grown = [](auto* kept, const auto& now) {
    kept->insert(kept->end(), now.begin() + static_cast<ptrdiff_t>(kept->size()), now.end());
  };
  grown(&glyphs_, scene.Glyphs);
  grown(&stops_, scene.Stops);
  grown(&effects_, scene.Effects);
  if (Wide) grown(&wide_, scene.Wide);

  auto version = [](const Op& op) -> uint64_t { return op.Image ? op.Image->Version() : 0; };
  std::vector<int32_t> imaged;
  imaged.reserve(imaged_.size());
  size_t edit = 0;
  auto noteRun = [&](const OpEdit& e) {
    for (size_t j = e.NewStart; j < e.NewEnd; j++) {
      if (showsImage(scene, scene.Ops[j])) imaged.push_back(static_cast<int32_t>(j));
    }
  };
  // Merges kept image ops with those in the new runs by position, so the rebuilt list stays
  // sorted.
  for (int32_t k : imaged_) {
    auto i = static_cast<size_t>(k);
    for (; edit < scene.Edits.size() && scene.Edits[edit].OldEnd <= i; edit++) {
      noteRun(scene.Edits[edit]);
    }
    if (edit < scene.Edits.size() && scene.Edits[edit].OldStart <= i) continue;
    size_t j = edit == 0 ? i : i - scene.Edits[edit - 1].OldEnd + scene.Edits[edit - 1].NewEnd;
    // Written at the old index on purpose: versions_ is still in old order here, and the rebuild
    // below carries it over.
    versions_[i] = version(scene.Ops[j]);
    imaged.push_back(static_cast<int32_t>(j));
  }
  for (; edit < scene.Edits.size(); edit++) noteRun(scene.Edits[edit]);
  imaged_ = std::move(imaged);

  // When every run keeps its length no op changes position, so the lists can be patched without
  // being rebuilt.
  bool inPlace = std::ranges::all_of(
      scene.Edits, [](const OpEdit& e) { return e.OldEnd - e.OldStart == e.NewEnd - e.NewStart; });
  if (inPlace) {
    for (const OpEdit& e : scene.Edits) {
      for (size_t k = 0; k < e.NewEnd - e.NewStart; k++) {
        ops_[e.OldStart + k] = scene.Ops[e.NewStart + k];
        versions_[e.OldStart + k] = version(scene.Ops[e.NewStart + k]);
      }
    }
  } else {
    std::vector<Op> ops;
    std::vector<uint64_t> versions;
    ops.reserve(scene.Ops.size());
    versions.reserve(scene.Ops.size());
    size_t oldAt = 0;
    auto keep = [&](size_t oldEnd) {
      for (size_t i = oldAt; i < oldEnd; i++) {
        // Each kept op is moved out just once, and ops_ is replaced as soon as the new list is
        // complete.
        ops.push_back(std::move(ops_[i]));
        versions.push_back(versions_[i]);
      }
    };
    for (const OpEdit& e : scene.Edits) {
      keep(e.OldStart);
      for (size_t j = e.NewStart; j < e.NewEnd; j++) {
        ops.push_back(scene.Ops[j]);
        versions.push_back(version(scene.Ops[j]));
      }
      oldAt = e.OldEnd;
    }
    keep(ops_.size());
    ops_ = std::move(ops);
    versions_ = std::move(versions);
  }
  serial_ = scene.Serial;
  keepPass();
  markAtlases(scene);
}

// Also lets go of the images and atlases the remembered frame was holding. With valid_ false and
// serial_ zero, the next Diff can take neither comparing path.
void Differ::Release() {
  valid_ = false;
  w_ = h_ = 0;
  clear_ = {};
  text_ = {};
  freeVector(&ops_);
  freeVector(&glyphs_);
  freeVector(&stops_);
  freeVector(&effects_);
  freeVector(&wide_);
  freeVector(&bounds_);
  freeVector(&next_);
  freeVector(&encloses_);
  freeVector(&encloses2_);
  freeVector(&pushes_);
  freeVector(&clips_);
  freeVector(&versions_);
  freeVector(&clipsAt_);
  freeVector(&clipsAt2_);
  freeVector(&reshaped_);
  freeVector(&reshaped2_);
  freeVector(&imaged_);
  freeVector(&edits_);
  serial_ = 0;
  edited_ = false;
  freeVector(&maskChanges_);
  freeVector(&colorChanges_);
  freeVector(&damage_);
  mask_ = {};
  color_ = {};
  pre_ = suf_ = n_ = m_ = 0;
}

std::optional<int> Differ::Match(int index) const {
  if (index < 0) return std::nullopt;
  size_t j = static_cast<size_t>(index);
  if (edited_) {
    // Kept ops shift by the runs before them; a replaced run matches op for
    // op when it kept its length.
    size_t oldAt = 0;
    size_t newAt = 0;
    for (const OpEdit& e : edits_) {
      // The op lies in the kept stretch before this run, so only earlier runs shift it.
      if (j < e.NewStart) return static_cast<int>(j - newAt + oldAt);
      if (j < e.NewEnd) {
        if (e.OldEnd - e.OldStart != e.NewEnd - e.NewStart) return std::nullopt;
        return static_cast<int>(e.OldStart + (j - e.NewStart));
      }
      oldAt = e.OldEnd;
      newAt = e.NewEnd;
    }
    if (j >= m_) return std::nullopt;
    return static_cast<int>(j - newAt + oldAt);
  }
  if (j < pre_) return index;
  // With 5 old ops, 7 new ones and a suffix of 2, new op 5 matches old op 5 + 5 - 7 = 3.
  if (j < m_ && j >= m_ - suf_) return static_cast<int>(j + n_ - m_);
  // This includes ops that changed, because Diff compared them by position too.
  if (n_ == m_ && j < m_) return index;
  return std::nullopt;
}

void Differ::AddBackdrops(const Scene& scene, std::vector<IRect>* damage) const {
  if (scene.Effects.empty() || damage->empty()) return;
  size_t count = std::min(scene.Ops.size(), next_.size());
  // Repeats until nothing changes, since an area added for one effect may touch what another
  // reads, even one earlier in the list.
  bool changed = true;
  while (changed) {
    changed = false;
    for (size_t i = 0; i < count; i++) {
      const Op& op = scene.Ops[i];
      if (op.Kind != OpKind::kEffect || op.Start < 0 ||
          static_cast<size_t>(op.Start) >= scene.Effects.size() || next_[i].Empty()) {
        continue;
      }
      const EffectOp& fx = scene.Effects[static_cast<size_t>(op.Start)];
      if (!fx.Effect || !fx.Effect->Backdrop) continue;
      Rect frame = op.Transform.Bounds(op.Rect);
      // Joined with the op's own bounds so the effect is redrawn whole along with what it samples.
      IRect reads = scene
                        .BackdropOf(static_cast<int>(std::clamp<int64_t>(scene.Width, 0, 1 << 30)),
                                    static_cast<int>(std::clamp<int64_t>(scene.Height, 0, 1 << 30)),
                                    frame, fx.Blur)
                        .Area.Union(next_[i]);
      for (const IRect& entry : *damage) {
        // Areas already inside one entry are skipped, which is what lets the loop settle.
        if (entry.Overlaps(reads) && !reads.In(entry)) {
          AddDamage(damage, reads);
          changed = true;
          // AddDamage may have reallocated or collapsed the list, so this iteration over it cannot
          // go on.
          break;
        }
      }
    }
    // Overlapping entries would draw some pixels twice: merge them.
    for (size_t i = 0; i < damage->size(); i++) {
      for (size_t j = i + 1; j < damage->size();) {
        IRect& a = (*damage)[i];
        const IRect& b = (*damage)[j];
        if (!a.Overlaps(b)) {
          j++;
          continue;
        }
        a = a.Union(b);
        damage->erase(damage->begin() + static_cast<std::ptrdiff_t>(j));
        changed = true;
        // The merged entry is larger and may now overlap ones already passed, so the scan starts
        // over behind it.
        j = i + 1;
      }
    }
  }
}

}  // namespace orvo::scene
