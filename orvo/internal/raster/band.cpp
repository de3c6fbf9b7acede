/*
 * Draws a run of a scene's ops into one area of the frame while keeping a stack of clips. render
 * dispatches each op by kind; pushClip and popClip keep clips_, the cached spans in spanBuf_ and
 * the bounds x0_ to y1_ in step. boxOf cuts a shape's box to those bounds. For each row clipSolid
 * finds the pixels no clip touches, and boxCoverage asks the slower clipCoverage only for the
 * others.
 */
#include "orvo/internal/raster/band.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "orvo/internal/scene/clip_shape.h"

namespace orvo::raster::detail {
namespace {

using scene::OpKind;

// A cached clip span not computed yet.
constexpr int32_t kUnknownSpan = std::numeric_limits<int32_t>::min();

// One transformed glyph is enough to send the whole run down the transformed path. The indices are
// not checked here, so render calls ValidRange first.
bool glyphsTransformed(const scene::Scene& s, const scene::Op& op) {
  if (op.Transform.Set) return true;
  for (int32_t i = op.Start; i < op.End; i++) {
    if (s.Glyphs[static_cast<size_t>(i)].Transform.Set) return true;
  }
  return false;
}

}  // namespace

void renderer::render(const bandWork& work) {
  dst_ = work.dst;
  s_ = work.s;
  // The renderer keeps its buffers between calls, so clips left from an earlier run must go before
  // this one starts.
  clips_.clear();
  spanBuf_.clear();
  area_ = work.area.Intersect(scene::IRect{{0, 0}, {dst_.w, dst_.h}});
  if (area_.Empty()) return;
  const scene::Scene& s = *s_;
  // Only the run that starts the op list clears; later runs draw over what is already in the
  // frame.
  if (work.from == 0) clear(s.Clear);
  updateBounds();
  int to = std::min(work.to, static_cast<int>(s.Ops.size()));
  // The walk starts at 0 even when from is later, because clips pushed earlier may still be open.
  // With from = 10, ops 0 to 9 only push and pop clips, and drawing starts at op 10.
  for (int i = 0; i < to; i++) {
    const scene::Op& op = s.Ops[static_cast<size_t>(i)];
    if (op.Kind == OpKind::kPushClip) {
      pushClip(op);
      continue;
    }
    if (op.Kind == OpKind::kPopClip) {
      popClip();
      continue;
    }
    if (i < work.from || static_cast<size_t>(i) >= work.bounds.size()) continue;
    const scene::IRect& b = work.bounds[static_cast<size_t>(i)];
    if (b.Empty() || !b.Overlaps(area_)) continue;
    switch (op.Kind) {
      case OpKind::kFill:
        if (op.Transform.Set) {
          transformed(op, /*px=*/nullptr, /*b=*/nullptr);
        } else {
          fill(op);
        }
        break;
      case OpKind::kShadow:
        if (op.Transform.Set) {
          transformed(op, /*px=*/nullptr, /*b=*/nullptr);
        } else if (op.Inset) {
          insetShadow(op);
        } else {
          shadow(op, opaqueFillAt(work, i + 1, to));
        }
        break;
      case OpKind::kGlyphs:
        if (!scene::ValidRange(op.Start, op.End, s.Glyphs.size())) break;
        if (glyphsTransformed(s, op)) {
          transformedGlyphs(op);
        } else {
          glyphs(op);
        }
        break;
      case OpKind::kImage: {
        const blurredImage* blurred = static_cast<size_t>(i) < work.blurred.size()
                                          ? work.blurred[static_cast<size_t>(i)].get()
                                          : nullptr;
        if (blurred != nullptr) {
          // The prepared picture is already blurred, so the op is copied with its image and source
          // replaced and Blur set to 0; the scene itself stays unchanged.
          scene::Op copy = op;
          copy.Image = blurred->img;
          copy.Src = blurred->src;
          copy.Blur = 0;
          if (copy.Transform.Set) {
            transformed(copy, /*px=*/nullptr, /*b=*/nullptr);
          } else {
            image(copy);
          }
        } else if (op.Transform.Set) {
          transformed(op, /*px=*/nullptr, /*b=*/nullptr);
        } else {
          image(op);
        }
        break;
      }
      case OpKind::kEffect: {
        // px and b come with the work as a whole, so only an effect that is the first op of its
        // run is drawn.
        if (i != work.from || work.px == nullptr) break;
        if (op.Start < 0 || static_cast<size_t>(op.Start) >= s.Effects.size()) break;
        const scene::EffectOp& eop = s.Effects[static_cast<size_t>(op.Start)];
        if (eop.Masked()) {
          maskedEffect(op, eop, work.px);
        } else if (op.Transform.Set) {
          transformed(op, work.px, work.b);
        } else {
          effect(op, work.px, work.b);
        }
        break;
      }
      case OpKind::kHole:
        if (op.Transform.Set) {
          transformed(op, /*px=*/nullptr, /*b=*/nullptr);
        } else {
          hole(op);
        }
        break;
      // Both kinds were handled before the switch; they are listed so that it names them too.
      case OpKind::kPushClip:
      case OpKind::kPopClip:
        break;
    }
  }
}

void renderer::clear(scene::Color c) {
  float a = unit(c.A);
  // The frame holds premultiplied colour: red 200 at alpha 128 is stored as about 100.
  const uint8_t px[4] = {to8(unit(c.B) * a), to8(unit(c.G) * a), to8(unit(c.R) * a), c.A};
  uint8_t* first = dst_.at(area_.Min.X, area_.Min.Y);
  size_t bytes = static_cast<size_t>(area_.Dx()) * 4;
  for (size_t i = 0; i < bytes; i += 4) std::memcpy(first + i, px, 4);
  // Only the first row is built pixel by pixel; the others are copied from it. This needs a
  // non-empty area, which render has made sure of.
  for (int y = area_.Min.Y + 1; y < area_.Max.Y; y++) {
    std::memcpy(dst_.at(area_.Min.X, y), first, bytes);
  }
}

// The bounds are rebuilt from the whole stack rather than adjusted, since a pop has to widen them
// again.
void renderer::updateBounds() {
  x0_ = area_.Min.X;
  y0_ = area_.Min.Y;
  x1_ = area_.Max.X;
  y1_ = area_.Max.Y;
  for (const clip& c : clips_) {
    // A clip whose transform has no inverse lets nothing through, so the bounds become empty.
    if (!c.valid) {
      x1_ = x0_;
      y1_ = y0_;
      return;
    }
    scene::Rect b = c.transform.Bounds(c.shp.r);
    // Edges round outwards to keep partly covered pixels: a clip from 10.3 to 15.3 keeps columns
    // 10 to 15, with x1_ at 16.
    x0_ = std::max(x0_, floorInt(b.X));
    y0_ = std::max(y0_, floorInt(b.Y));
    x1_ = std::min(x1_, ceilInt(b.X + b.W));
    y1_ = std::min(y1_, ceilInt(b.Y + b.H));
  }
}

void renderer::pushClip(const scene::Op& op) {
  scene::ClipShape cs = scene::ClipShapeOf(op, s_->Stops);
  clip& c = clips_.emplace_back();
  c.shp = newShape(cs.Rect, signedRadii(cs.Rect, cs.Radii, cs.Continuous));
  c.round = c.shp.rounded();
  c.transform = cs.Transform;
  std::optional<scene::Affine> inverse = cs.Transform.Inverse();
  // A clip that cannot be inverted is still pushed, so that its pop removes it and not an outer
  // clip.
  c.valid = inverse.has_value();
  c.inverse = inverse.value_or(scene::Affine{});
  c.masked = cs.Masks();
  if (c.masked) c.mask = newClipMasking(cs);
  // Solid spans are cached only for untransformed continuous shapes, two numbers per row of the
  // area: 16 rows take 32 entries. The clip keeps an offset and not a pointer, because the buffer
  // may move when it grows.
  if (c.shp.continuous && !c.transform.Set) {
    c.spans = static_cast<int>(spanBuf_.size());
    spanBuf_.resize(spanBuf_.size() + 2 * static_cast<size_t>(area_.Dy()), kUnknownSpan);
  }
  updateBounds();
}

void renderer::popClip() {
  if (clips_.empty()) return;
  // The cache grows and shrinks with the clip stack, so the top clip's entries are the last ones
  // and can be cut off. A pop without a push is ignored above.
  if (clips_.back().spans >= 0) spanBuf_.resize(static_cast<size_t>(clips_.back().spans));
  clips_.pop_back();
  updateBounds();
}

// Multiplies the coverage of all open clips at the pixel's centre, and stops as soon as the
// product is no longer positive.
float renderer::clipCoverage(int x, int y) {
  float k = 1;
  float cx = static_cast<float>(x) + 0.5f;
  float cy = static_cast<float>(y) + 0.5f;
  for (const clip& c : clips_) {
    if (c.transform.Set) {
      if (!c.valid) return 0;
      k *= transformedCoverage(c.shp, c.transform, c.inverse, cx, cy);
    } else if (c.round) {
      k *= coverage(c.shp, cx, cy);
    } else {
      const scene::Rect& r = c.shp.r;
      // Each axis takes the distance from the centre to the nearer edge plus a half. With the left
      // edge at 10.25, pixel 10 has its centre at 10.5 and gets 0.25 + 0.5 = 0.75.
      k *= clamp01(std::min(cx - r.X, r.X + r.W - cx) + 0.5f) *
           clamp01(std::min(cy - r.Y, r.Y + r.H - cy) + 0.5f);
    }
    if (c.masked && k > 0) k *= c.mask.atFrame(c.transform, c.inverse, c.valid, cx, cy);
    if (!(k > 0)) return 0;
  }
  return k;
}

span renderer::clipSolid(int y) {
  span r{x0_, x1_};
  for (const clip& c : clips_) {
    // An empty span claims no pixel as solid, so every pixel of the row is tested against the
    // clips.
    if (c.transform.Set || c.masked) return {x0_, x0_};
    span s;
    // Only rows of area_ have entries in the cache; other rows are computed afresh. A row's first
    // entry stays kUnknownSpan until it is first asked for.
    if (c.spans >= 0 && y >= area_.Min.Y && y < area_.Max.Y) {
      size_t at = static_cast<size_t>(c.spans) + 2 * static_cast<size_t>(y - area_.Min.Y);
      if (spanBuf_[at] == kUnknownSpan) {
        span fresh = c.shp.solidSpan(static_cast<float>(y), static_cast<float>(y) + 1);
        spanBuf_[at] = fresh.x0;
        spanBuf_[at + 1] = fresh.x1;
      }
      s = {spanBuf_[at], spanBuf_[at + 1]};
    } else {
      s = c.shp.solidSpan(static_cast<float>(y), static_cast<float>(y) + 1);
    }
    r = r.intersect(s);
  }
  return r;
}

renderer::pixelBox renderer::boxOf(const scene::Rect& r) const {
  return boxOf(floorInt(r.X), floorInt(r.Y), ceilInt(r.X + r.W), ceilInt(r.Y + r.H));
}

// The two spans are shortcuts for row y: inside solid the shape's edge is not evaluated, and
// inside clipSpan the clips are not. Both must have been computed for that same row. A pixel the
// shape does not cover returns before the clips are looked at.
float renderer::boxCoverage(const shape& sh, span solid, span clipSpan, float opacity, int x,
                            int y) {
  float g = solid.has(x) ? opacity
                         : opacity * coverage(sh, static_cast<float>(x) + 0.5f,
                                              static_cast<float>(y) + 0.5f);
  if (!(g > 0) || clipSpan.has(x)) return g;
  return g * clipCoverage(x, y);
}

// A box that misses the bounds comes out with an end at or before its start, which stands for
// empty.
renderer::pixelBox renderer::boxOf(int x0, int y0, int x1, int y1) const {
  return {std::max(x0_, x0), std::max(y0_, y0), std::min(x1_, x1), std::min(y1_, y1)};
}

}  // namespace orvo::raster::detail
