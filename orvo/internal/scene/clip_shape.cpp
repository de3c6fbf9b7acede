/*
 * Reduces a clip op to a ClipShape that can be compared by value, and tells whether an op or its
 * glyphs are drawn under a reshaping transform. ClipShapeOf goes through MovedClipOp, which folds
 * a pure translation into the rectangle and, by way of MovePaint, into the gradient. A clip placed
 * by its coordinates and one placed by a translation can therefore compare equal.
 */
#include "orvo/internal/scene/clip_shape.h"

#include <algorithm>

#include "orvo/internal/scene/image.h"

namespace orvo::scene {
namespace {

bool anyReshaped(std::span<const Glyph> glyphs, int32_t first, int32_t end) {
  // Checked before any iterator is formed; an invalid range counts as not reshaped.
  if (!ValidRange(first, end, glyphs.size())) return false;
  return std::any_of(glyphs.begin() + first, glyphs.begin() + end,
                     [](const Glyph& g) { return g.Transform.Reshapes(); });
}

}  // namespace

// MaskVersion tells apart two shapes with the same Mask when its Version() changed between them.
bool ClipShape::Same(const ClipShape& other) const {
  return Rect == other.Rect && Radii == other.Radii && Transform == other.Transform &&
         Continuous == other.Continuous && Paint == other.Paint && Gradient == other.Gradient &&
         Color == other.Color && Color2 == other.Color2 && Stops == other.Stops &&
         Mask == other.Mask && MaskSrc == other.MaskSrc && MaskVersion == other.MaskVersion;
}

void MovePaint(Op* op, float tx, float ty) {
  switch (op->Paint) {
    case PaintKind::kLinear:
    case PaintKind::kLinearOklab:
    case PaintKind::kLinearStops:
    case PaintKind::kLinearStopsOklab:
      // Linear kinds hold two points, and both move: (0, 0, 10, 0) shifted by (5, 2) becomes (5,
      // 2, 15, 2).
      op->Gradient[0] += tx;
      op->Gradient[1] += ty;
      op->Gradient[2] += tx;
      op->Gradient[3] += ty;
      return;
    case PaintKind::kConicStops:
    case PaintKind::kConicStopsOklab:
    case PaintKind::kRadialStops:
    case PaintKind::kRadialStopsOklab:
      // Only the first pair is a position here; the remaining values stay as they are.
      op->Gradient[0] += tx;
      op->Gradient[1] += ty;
      return;
    case PaintKind::kPlain:
    case PaintKind::kStripes:
      return;
  }
}

Op MovedClipOp(const Op& op) {
  Op moved = op;
  std::optional<Vec2> t = op.Transform.Translation();
  // Any transform other than a pure translation is kept, with rectangle and gradient unmoved.
  if (!t) return moved;
  moved.Rect.X += t->X;
  moved.Rect.Y += t->Y;
  // Cleared because the shift now sits in the rectangle; keeping it would apply it twice.
  moved.Transform = {};
  MovePaint(&moved, t->X, t->Y);
  return moved;
}

ClipShape ClipShapeOf(const Op& op, std::span<const Stop> stops) {
  Op moved = MovedClipOp(op);
  ClipShape shape;
  shape.Rect = moved.Rect;
  shape.Radii = moved.Radii;
  shape.Transform = moved.Transform;
  shape.Continuous = moved.Continuous;
  shape.Paint = moved.Paint;
  // A plain paint leaves these fields at their defaults, so leftover gradient values or colours do
  // not make two plain clips differ.
  if (moved.Paint != PaintKind::kPlain) {
    shape.Gradient = moved.Gradient;
    shape.Color = moved.Color;
    shape.Color2 = moved.Color2;
    int32_t first = moved.Stops[0];
    int32_t end = moved.Stops[1];
    if (HasStops(moved.Paint) && first < end && ValidRange(first, end, stops.size())) {
      // The sum is made in 64 bits so that it cannot overflow. The stops are copied by value,
      // since equal ones may sit at other indices in another span.
      int32_t last = std::min<int64_t>(static_cast<int64_t>(first) + ClipShape::kMaxStops, end);
      shape.Stops.assign(stops.begin() + first, stops.begin() + last);
    }
  }
  shape.Mask = moved.Image;
  shape.MaskSrc = moved.Src;
  shape.MaskVersion = moved.Image ? moved.Image->Version() : 0;
  return shape;
}

bool Reshaped(const Scene& scene, const Op& op) {
  if (op.Transform.Reshapes()) return true;
  if (op.Kind == OpKind::kGlyphs) return anyReshaped(scene.Glyphs, op.Start, op.End);
  // For an effect, Start is an index into Effects, and the glyph range comes from that entry; an
  // index out of bounds yields false.
  if (op.Kind == OpKind::kEffect && op.Start >= 0 &&
      static_cast<size_t>(op.Start) < scene.Effects.size()) {
    const EffectOp& fx = scene.Effects[static_cast<size_t>(op.Start)];
    return anyReshaped(scene.Glyphs, fx.Glyphs[0], fx.Glyphs[1]);
  }
  return false;
}

}  // namespace orvo::scene
