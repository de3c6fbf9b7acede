// The clip stack: which clips the shader computes itself (one rounded
// rectangle in frame space) and which it reads from a mask texture that the
// software rasteriser draws from the whole stack, cached across frames.

#include <algorithm>

#include "orvo/internal/gpu/builder_internal.h"
#include "orvo/internal/raster/clip_mask.h"
#include "orvo/internal/scene/radii.h"

namespace orvo::gpu {
namespace {

using detail::positive;
using detail::rectOf;

// The difference is taken in 64 bits: edges saturated at -2^30 and 2^30 are 2^31 apart, one more
// than int32_t can hold.
Float4 scissorRect(const Scissor& s) {
  return {static_cast<float>(s.Left), static_cast<float>(s.Top),
          static_cast<float>(int64_t{s.Right} - s.Left),
          static_cast<float>(int64_t{s.Bottom} - s.Top)};
}

// Compares pairwise in stack order, so the same shapes nested differently count as a different
// mask.
bool sameShapes(std::span<const scene::ClipShape> a, std::span<const scene::ClipShape> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (!a[i].Same(b[i])) return false;
  }
  return true;
}

// Unset, or a pure translation: shapes in its space keep their frame shape.
bool translates(const scene::Affine& t) {
  if (!t.Set) return true;
  return t.A == 1 && t.B == 0 && t.C == 0 && t.D == 1 && t.G == 0 && t.H == 0;
}

}  // namespace

// Marks each push that has a reshaped op somewhere inside it. It needs the whole op list, because
// pushed must know this before the clip's content has been visited.
void Builder::markEnclosing(const scene::Scene& s) {
  encloses_.assign(s.Ops.size(), false);
  pushes_.clear();
  for (size_t i = 0; i < s.Ops.size(); i++) {
    const scene::Op& op = s.Ops[i];
    if (op.Kind == scene::OpKind::kPopClip) {
      if (!pushes_.empty()) pushes_.pop_back();
      continue;
    }
    if (scene::Reshaped(s, op)) {
      for (auto it = pushes_.rbegin(); it != pushes_.rend(); ++it) {
        // A marked push implies that all pushes around it are marked, so the walk outwards can
        // stop here and each push is marked once.
        if (encloses_[*it]) break;
        encloses_[*it] = true;
      }
    }
    // Pushed after the test above, so a reshaped clip marks the clips around it but not itself.
    if (op.Kind == scene::OpKind::kPushClip) pushes_.push_back(i);
  }
}

Builder::clip Builder::pushed(const scene::Scene& s, const clip& parent, const scene::Op& op,
                              bool encloses) const {
  clip c;
  c.shape = scene::ClipShapeOf(op, s.Stops);
  c.bounds = c.shape.Transform.Bounds(c.shape.Rect).Intersect(parent.bounds);
  c.rect = c.shape.Rect;
  c.radii = scene::FitRadii(c.rect, op.Radii);
  if (op.Continuous) {
    // Negated after fitting, so FitRadii sees the radii as the op gave them.
    for (float& r : c.radii) r = -r;
  }
  c.moved = parent.moved || c.shape.Transform.Set;
  c.masks = parent.masks || c.shape.Masks();
  bool rounded = std::ranges::any_of(c.radii, [](float r) { return r != 0; });
  // A rounded clip over untransformed content stays with the shader; one rotated op inside it sets
  // encloses and moves it to a mask.
  c.masked = c.moved || c.masks || (encloses && (parent.masked || rounded));
  c.scissor = detail::scissorOf(c.bounds);
  return c;
}

// Fills the transform and clip fields of inst and leaves the mask texture, or 0, in preparedMask_.
// False means the instance must not be drawn. The clip mode ends up in Transform1[3].
bool Builder::prepare(Instance& inst, const scene::Affine& t, clip& c) {
  preparedMask_ = 0;
  // Written as !(x > 0) so that a NaN size is rejected too.
  if (c.scissor.Empty() || !(inst.Rect[2] > 0) || !(inst.Rect[3] > 0)) return false;
  if (!t.Inverse()) return false;
  inst.Transform0 = {1, 0, 0, 0};
  inst.Transform1 = {0, 1, 0, 0};
  inst.Transform2 = {0, 0, 0, 0};
  if (t.Set) {
    inst.Transform0 = {t.A, t.C, t.X, 1};
    inst.Transform1 = {t.B, t.D, t.Y, 0};
    inst.Transform2 = {t.G, t.H, 0, 0};
  }
  inst.Clip = rectOf(c.rect);
  inst.ClipRadii = c.radii;
  if (!c.masked) return true;

  const scene::Affine& ct = c.shape.Transform;
  bool local = false;
  float dx = 0;
  float dy = 0;
  if (t.Set) {
    // Local means the clip's rectangle can be expressed in the instance's own space: both share a
    // transform, or the instance has none and the clip is merely shifted by dx, dy.
    local = t == ct;
  } else if (translates(ct)) {
    local = true;
    if (ct.Set) {
      dx = ct.X;
      dy = ct.Y;
    }
  }
  bool plainShape = c.shape.Radii == scene::Radii{} && !c.shape.Masks();
  // A plain rectangle inside a masked clip is tested by the shader, on top of the parent's mask.
  // That mask does not depend on the inner rectangle, so a moving inner clip needs no redraw. The
  // clip must be the top of the stack, since dropping the last of clipShapes_ has to leave exactly
  // the parent's shapes.
  if (plainShape && local && stack_.size() >= 2 && &c == &stack_.back() &&
      stack_[stack_.size() - 2].masked) {
    clip& parent = stack_[stack_.size() - 2];
    uint64_t texture = clipTexture(parent, std::span(clipShapes_).first(clipShapes_.size() - 1));
    if (texture == 0) return false;
    inst.Clip = {c.rect.X + dx, c.rect.Y + dy, c.rect.W, c.rect.H};
    // A plain rectangle has no radii, so the field carries the area that the parent's mask covers.
    inst.ClipRadii = scissorRect(parent.scissor);
    inst.Transform1[3] = 2;
    preparedMask_ = texture;
    return true;
  }
  uint64_t texture = clipTexture(c, clipShapes_);
  if (texture == 0) return false;
  inst.Clip = scissorRect(c.scissor);
  inst.ClipRadii = {};
  inst.Transform1[3] = 1;
  preparedMask_ = texture;
  return true;
}

uint64_t Builder::clipTexture(clip& c, std::span<const scene::ClipShape> shapes) {
  // Further instances under the same clip reuse this frame's texture. A result of 0 is not
  // remembered and is asked for again.
  if (c.maskTexture != 0) return c.maskTexture;
  scene::IRect area{
      {std::min(c.scissor.Left, c.scissor.Right), std::min(c.scissor.Top, c.scissor.Bottom)},
      {std::max(c.scissor.Left, c.scissor.Right), std::max(c.scissor.Top, c.scissor.Bottom)}};
  clipMaskSlot* found = nullptr;
  clipMaskSlot* reuse = nullptr;
  for (const auto& slot : maskSlots_) {
    if (slot->area == area && sameShapes(slot->shapes, shapes)) {
      found = slot.get();
      break;
    }
    // A slot may be redrawn if it was last used in the previous frame under the same slot number;
    // masks already used in this frame are left alone.
    if (reuse == nullptr && slot->frame + 1 == frame_ && slot->slot == c.maskSlot) {
      reuse = slot.get();
    }
  }
  if (found == nullptr) {
    if (reuse == nullptr) reuse = maskSlots_.emplace_back(std::make_unique<clipMaskSlot>()).get();
    found = reuse;
    found->image = raster::ClipMask(found->image, shapes, area.Min, area.Max);
    found->area = area;
    found->shapes.assign(shapes.begin(), shapes.end());
  }
  found->frame = frame_;
  found->slot = c.maskSlot;
  c.maskTexture = (*imageTexture_)(*found->image);
  return c.maskTexture;
}

// Sorts the most recently used slots first, so those of this frame come before the idle ones and
// idle slots are charged from newest to oldest.
void Builder::dropIdleMasks(int64_t budget) {
  std::ranges::stable_sort(maskSlots_,
                           [](const auto& a, const auto& b) { return a->frame > b->frame; });
  for (size_t i = 0; i < maskSlots_.size(); i++) {
    const clipMaskSlot& slot = *maskSlots_[i];
    if (slot.frame == frame_) continue;
    int64_t bytes = slot.image == nullptr ? 0 : int64_t{4} * slot.image->W * slot.image->H;
    budget -= bytes;
    if (budget < 0) {
      // Slots from here on are at least as old as this one, so none of them is in use this frame.
      maskSlots_.resize(i);
      return;
    }
  }
}

}  // namespace orvo::gpu
