#pragma once

// ClipShape is what a renderer needs to clip to a push-clip op: its rounded
// rect and transform and, for clips that fade what they hold, a paint and a
// mask image. Reshaped tells frame damage and the GPU builder whether an op's
// transforms change shapes or only move them. Values; UI thread.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "orvo/internal/scene/scene.h"

namespace orvo::scene {

struct ClipShape {
  // Most stops a clip paint takes from its op's range.
  static constexpr size_t kMaxStops = 32;

  scene::Rect Rect;
  scene::Radii Radii{};
  Affine Transform;
  bool Continuous = false;
  PaintKind Paint = PaintKind::kPlain;
  Float4 Gradient{};
  scene::Color Color;
  scene::Color Color2;
  std::vector<Stop> Stops;
  std::shared_ptr<Image> Mask;
  scene::Rect MaskSrc;
  uint64_t MaskVersion = 0;  // the mask's version when taken; 0 without a mask

  // The clip needs a coverage texture rather than a rounded rectangle.
  bool Masks() const { return Paint != PaintKind::kPlain || Mask != nullptr; }
  // Every field equal; the mask by identity, source and version.
  bool Same(const ClipShape& other) const;
};

// The clip shape of a push-clip op, with a pure translation folded into its
// geometry; stops are taken from `stops` only for a valid range of the op and
// at most kMaxStops of them.
ClipShape ClipShapeOf(const Op& op, std::span<const Stop> stops);

// A copy of the op in which a pure translation is folded into Rect and the
// paint geometry and the transform is unset; any other op comes back as is.
Op MovedClipOp(const Op& op);

// Moves the paint geometry of an op by (tx, ty): both points of two-colour
// and stop linear gradients, the centre of conic and radial ones.
void MovePaint(Op* op, float tx, float ty);

// The op's transform, or that of any glyph it draws (its own range, or the
// glyph range of the effect it names), changes shapes rather than only moving
// them. Invalid ranges count as not reshaped.
bool Reshaped(const Scene& scene, const Op& op);

}  // namespace orvo::scene
