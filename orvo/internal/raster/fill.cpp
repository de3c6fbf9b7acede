// Fill and hole ops without transform: interiors in whole spans, edges and
// clip edges per pixel.

#include <algorithm>

#include "orvo/internal/raster/band.h"
#include "orvo/internal/raster/blend.h"
#include "orvo/internal/raster/painter.h"
#include "orvo/internal/scene/radii.h"

namespace orvo::raster::detail {
namespace {

bool anyAbove0(const scene::Float4& v) { return v[0] > 0 || v[1] > 0 || v[2] > 0 || v[3] > 0; }

// A border colour with zero alpha yields zero widths, so the op is treated as borderless and its
// fill interior reaches to the outer shape.
scene::Float4 borderWidths(const scene::Op& op) {
  if (op.BorderColor.A > 0) return op.Border;
  return {};
}

}  // namespace

// Builds the outer shape and, only if some width is above zero, the inner one. Without a border,
// inner keeps its default, so callers check bordered before they use it; innerEmpty marks a border
// that leaves no room inside.
renderer::fillInterior renderer::interiorOf(const scene::Op& op) {
  fillInterior f;
  scene::Float4 widths = borderWidths(op);
  scene::Radii radii = signedRadii(op.Rect, op.Radii, op.Continuous);
  f.outer = newShape(op.Rect, radii);
  f.bordered = anyAbove0(widths);
  if (f.bordered) {
    scene::InnerShape in = scene::InnerRadii(op.Rect, radii, widths);
    f.inner = newShape(in.Rect, in.Radii);
    f.innerEmpty = in.Rect.Empty();
  }
  return f;
}

// Returns the columns of row y that need no edge or clip arithmetic. A solid span of 12 to 88, a
// clip span of 20 to 100 and columns 0 to 64 leave 20 to 64, end excluded. With a border the inner
// shape replaces solid, since border pixels need their own colour.
span renderer::interiorRow(const fillInterior& f, int y, span solid, span clipSpan, span columns) {
  float fy = static_cast<float>(y);
  span interior = solid;
  if (f.bordered) interior = f.innerEmpty ? span{} : f.inner.solidSpan(fy, fy + 1);
  return interior.intersect(clipSpan).intersect(columns);
}

// Returns the op at next if it is an untransformed fill that overlaps this area and whose interior
// hides what lies below, otherwise null. The colour is built with the same borderPainter call as
// in fill, opacity included, so both agree on what is opaque. Only the interior is vouched for:
// rounded corners, edges and borders may still let pixels below show through.
const scene::Op* renderer::opaqueFillAt(const bandWork& work, int next, int to) const {
  if (next >= to || static_cast<size_t>(next) >= work.bounds.size()) return nullptr;
  const scene::Op& op = s_->Ops[static_cast<size_t>(next)];
  if (op.Kind != scene::OpKind::kFill || op.Transform.Set || op.Rect.Empty()) return nullptr;
  const scene::IRect& b = work.bounds[static_cast<size_t>(next)];
  if (b.Empty() || !b.Overlaps(area_)) return nullptr;
  // blendSpan copies a colour of alpha 1 whole over the interior.
  borderPainters paints = borderPainter(op, s_->Stops, opacityOf(op));
  const painter& inside = paints.inside;
  if (!inside.solid() || !inside.visible() || !(inside.c1[3] >= 1)) return nullptr;
  return &op;
}

void renderer::fill(const scene::Op& op) {
  if (op.Rect.Empty()) return;
  float opacity = opacityOf(op);
  borderPainters paints = borderPainter(op, s_->Stops, opacity);
  const painter& inside = paints.inside;
  const painter* borderPaint = paints.border ? &*paints.border : nullptr;
  scene::Float4 widths = borderWidths(op);
  fillInterior shapes = interiorOf(op);
  const shape& outer = shapes.outer;
  const shape& inner = shapes.inner;
  bool bordered = shapes.bordered;
  bool innerEmpty = shapes.innerEmpty;
  color4 borderColor = op.BorderColor.Premul(opacity);
  bool plain = inside.solid();
  bool visible = inside.visible();

  pixelBox box = boxOf(op.Rect);
  for (int y = box.y0; y < box.y1; y++) {
    float fy = static_cast<float>(y);
    float cy = fy + 0.5f;
    span clipSpan = clipSolid(y);
    span solid = outer.solidSpan(fy, fy + 1);
    span interior = interiorRow(shapes, y, solid, clipSpan, {box.x0, box.x1});
    uint8_t* row = dst_.row(y);
    // A single-colour interior is blended here in one go; a gradient is left to the pixel loop,
    // which evaluates it at each centre.
    if (!interior.empty() && plain && visible) {
      blendSpan(row, interior.x0, interior.x1, 1, inside.c1);
    }
    for (int x = box.x0; x < box.x1; x++) {
      float cx = static_cast<float>(x) + 0.5f;
      uint8_t* px = row + static_cast<ptrdiff_t>(x) * 4;
      if (interior.has(x)) {
        if (plain || !visible) {
          // Jumps to the last interior column so that the loop's increment lands on the first one
          // after it: for 20 to 64, x becomes 63 and then 64. An invisible fill jumps too, as the
          // interior holds no border.
          x = interior.x1 - 1;
          continue;
        }
        blend(px, 1, inside.at(cx, cy));
        continue;
      }
      float k = clipSpan.has(x) ? 1 : clipCoverage(x, y);
      if (k == 0) continue;
      float c = solid.has(x) ? 1 : coverage(outer, cx, cy);
      if (c == 0) continue;
      color4 colour = visible ? inside.at(cx, cy) : kTransparent;
      if (!bordered) {
        blend(px, c * k, colour);
        continue;
      }
      // The border's share is what the outer shape covers and the inner does not: 1 outside and
      // 0.25 inside give 0.75. With an empty inner shape all of c belongs to the border.
      float b = c - (innerEmpty ? 0 : coverage(inner, cx, cy));
      if (b > 0 && op.Dashed) b *= dash(op.Rect, cx, cy, widths);
      color4 border =
          b > 0 ? borderAt(borderPaint, op.BorderColor, cx, cy, borderColor) : kTransparent;
      // b turns negative where inner coverage exceeds outer coverage, hence the clamp.
      blendFilled(px, c, std::max(b, 0.0f), k, colour, border);
    }
  }
}

// Fades existing pixels towards transparent instead of painting. All four channels are scaled
// alike because they are premultiplied: at opacity 1, a half-covered pixel keeps half of its
// colour and half of its alpha.
void renderer::hole(const scene::Op& op) {
  if (op.Rect.Empty()) return;
  float opacity = opacityOf(op);
  shape sh = opShape(op.Rect, op.Radii, op.Continuous);
  pixelBox box = boxOf(op.Rect);
  for (int y = box.y0; y < box.y1; y++) {
    float fy = static_cast<float>(y);
    span clipSpan = clipSolid(y);
    span solid = sh.solidSpan(fy, fy + 1);
    span both = solid.intersect(clipSpan).intersect({box.x0, box.x1});
    uint8_t* row = dst_.row(y);
    if (!both.empty()) {
      uint8_t* p = row + static_cast<ptrdiff_t>(both.x0) * 4;
      size_t bytes = static_cast<size_t>(both.x1 - both.x0) * 4;
      if (opacity >= 1) {
        std::fill(p, p + bytes, uint8_t{0});
      } else {
        for (size_t i = 0; i < bytes; i++) p[i] = fade(p[i], 1 - opacity);
      }
    }
    for (int x = box.x0; x < box.x1; x++) {
      if (both.has(x)) {
        x = both.x1 - 1;
        continue;
      }
      float k = clipCoverage(x, y);
      if (k == 0) continue;
      // Columns inside the solid span but outside the clip span come here too; they need only the
      // clip coverage already in k.
      if (!solid.has(x)) k *= coverage(sh, static_cast<float>(x) + 0.5f, fy + 0.5f);
      if (!(k > 0)) continue;
      uint8_t* px = row + static_cast<ptrdiff_t>(x) * 4;
      for (int i = 0; i < 4; i++) px[i] = fade(px[i], 1 - k * opacity);
    }
  }
}

}  // namespace orvo::raster::detail
