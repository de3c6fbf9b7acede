// Drop and inner shadows without transform, from the blurred-box model:
// drop shadows fill their solid middle in spans and use a per-column profile
// wherever a row's samples are straight.

#include <algorithm>
#include <cmath>
#include <optional>

#include "orvo/internal/raster/band.h"
#include "orvo/internal/raster/blend.h"
#include "orvo/internal/raster/shadow_model.h"

namespace orvo::raster::detail {
namespace {

// Below this sigma a shadow is drawn sharp.
constexpr float kShadowMinSigma = 0.5f;
// A shadow reaches this many sigmas beyond its rectangle.
constexpr float kShadowReach = 3;

// The columns of a row where every sample's horizontal integral is nearly
// whole: narrower than the narrowest half width by the solid margin.
span solidMiddle(float cx, float narrowest, float margin) {
  return {ceilInt(cx - narrowest + margin - 0.5f), floorInt(cx + narrowest - margin - 0.5f) + 1};
}

// One row's horizontal coverage for columns met left to right, worked out
// four columns at a time as they are reached; columns skipped by a solid span
// are mostly never worked out.
class columnsOfFour {
 public:
  columnsOfFour(const rowSamples& rs, float cx, float k, int firstColumn)
      : rs_(rs), cx_(cx), k_(k), from_(firstColumn - 4) {}

  // x never less than the last call's.
  float at(int x) {
    if (x >= from_ + 4) {
      horizontalFour(rs_, x, cx_, k_, four_);
      from_ = x;
    }
    return four_[x - from_];
  }

 private:
  const rowSamples& rs_;
  float cx_;
  float k_;
  int from_;  // the first column four_ holds
  float four_[4] = {};
};

}  // namespace

void renderer::shadow(const scene::Op& op, const scene::Op* over) {
  if (op.Rect.Empty()) return;
  float sigma = op.Blur * 0.5f;
  color4 colour = op.Color.Premul(opacityOf(op));
  bool hasCast = !op.Cast.Empty();
  if (!(sigma >= kShadowMinSigma) && !hasCast) {
    scene::Op copy = op;
    copy.Kind = scene::OpKind::kFill;
    copy.Border = {};
    copy.Paint = scene::PaintKind::kPlain;
    fill(copy);
    return;
  }
  shape sh = opShape(op.Rect, op.Radii, op.Continuous);
  shape cast = opShape(op.Cast, op.CastRadii, op.Continuous);
  if (!(sigma >= kShadowMinSigma)) {
    dropShadowSharp(op, sh, cast, colour);
    return;
  }
  const scene::Rect& r = op.Rect;
  float reach = kShadowReach * sigma;
  pixelBox range = boxOf(floorInt(r.X - reach), floorInt(r.Y - reach), ceilInt(r.X + r.W + reach),
                         ceilInt(r.Y + r.H + reach));
  if (range.empty()) return;
  float k = kSqrtHalf / sigma;
  float margin = kSolidMargin / k;
  blurredBox bb = newBlurredBox(sh);
  profile_.resize(static_cast<size_t>(range.x1 - range.x0));
  for (int x = range.x0; x < range.x1; x++) {
    float xc = static_cast<float>(x) + 0.5f - bb.cx;
    profile_[static_cast<size_t>(x - range.x0)] =
        0.5f * (erfApprox((xc + bb.w / 2) * k) - erfApprox((xc - bb.w / 2) * k));
  }
  span castX{floorInt(op.Cast.X), ceilInt(op.Cast.X + op.Cast.W)};
  span castY{floorInt(op.Cast.Y), ceilInt(op.Cast.Y + op.Cast.H)};
  // A box drawn opaque right over its shadow hides the shadow's middle: those
  // columns are left to the box, which replaces them whole.
  std::optional<fillInterior> hiding;
  pixelBox overBox;
  if (over != nullptr && !hasCast) {
    hiding = interiorOf(*over);
    overBox = boxOf(over->Rect);
  }

  for (int y = range.y0; y < range.y1; y++) {
    float fy = static_cast<float>(y);
    rowSamples rs = samplesAt(bb, fy + 0.5f - bb.cy, sigma);
    if (rs.sum <= kVisible) continue;
    span clipSpan = clipSolid(y);
    span middle = solidMiddle(bb.cx, rs.narrowest, margin)
                      .intersect({range.x0, range.x1})
                      .intersect(clipSpan);
    span castCols;
    span castSolid;
    if (hasCast && castY.has(y)) {
      castCols = castX;
      castSolid = cast.solidSpan(fy, fy + 1);
    }
    span hidden;
    if (hiding && overBox.y0 <= y && y < overBox.y1) {
      hidden = interiorRow(*hiding, y, hiding->outer.solidSpan(fy, fy + 1), clipSpan,
                           {overBox.x0, overBox.x1});
    }
    uint8_t* row = dst_.row(y);
    // The span fills: the middle, less the cast box's or the hidden columns.
    span gap = castCols.empty() ? hidden : castCols;
    span before = middle;
    span after;
    if (!gap.empty()) {
      before = middle.intersect({middle.x0, gap.x0});
      after = middle.intersect({gap.x1, middle.x1});
    }
    blendSpan(row, before.x0, before.x1, rs.sum, colour);
    blendSpan(row, after.x0, after.x1, rs.sum, colour);
    bool curved = rs.curved();
    columnsOfFour across(rs, bb.cx, k, range.x0);
    for (int x = range.x0; x < range.x1; x++) {
      if (before.has(x)) {
        x = before.x1 - 1;
        continue;
      }
      if (after.has(x)) {
        x = after.x1 - 1;
        continue;
      }
      if (castSolid.has(x)) {
        x = castSolid.x1 - 1;
        continue;
      }
      if (hidden.has(x)) {
        x = hidden.x1 - 1;
        continue;
      }
      // Four columns clear of the spans above and of the cast box, inside the
      // clips' solid span, are blended side by side.
      const auto clearOf = [x](span s) { return s.empty() || x + 4 <= s.x0 || s.x1 <= x; };
      if (x + 4 <= range.x1 && clearOf(before) && clearOf(after) && clearOf(castSolid) &&
          clearOf(hidden) && clearOf(castCols) && clipSpan.has(x) && clipSpan.has(x + 3)) {
        float four[4];
        for (int i = 0; i < 4; i++) {
          float c =
              curved ? across.at(x + i) : rs.sum * profile_[static_cast<size_t>(x + i - range.x0)];
          four[i] = c <= kVisible ? 0 : c;
        }
        blendFour(row + static_cast<ptrdiff_t>(x) * 4, four, colour);
        x += 3;
        continue;
      }
      float cx = static_cast<float>(x) + 0.5f;
      float c = curved ? across.at(x) : rs.sum * profile_[static_cast<size_t>(x - range.x0)];
      if (castCols.has(x)) c *= 1 - coverage(cast, cx, fy + 0.5f);
      if (c <= kVisible) continue;
      if (!clipSpan.has(x)) c *= clipCoverage(x, y);
      blend(row + static_cast<ptrdiff_t>(x) * 4, c, colour);
    }
  }
}

void renderer::dropShadowSharp(const scene::Op& op, const shape& sh, const shape& cast,
                               const color4& colour) {
  pixelBox box = boxOf(op.Rect);
  for (int y = box.y0; y < box.y1; y++) {
    float cy = static_cast<float>(y) + 0.5f;
    for (int x = box.x0; x < box.x1; x++) {
      float cx = static_cast<float>(x) + 0.5f;
      float c = coverage(sh, cx, cy) * (1 - coverage(cast, cx, cy));
      if (!(c > 0)) continue;
      blend(dst_.at(x, y), clipCoverage(x, y) * c, colour);
    }
  }
}

void renderer::insetShadow(const scene::Op& op) {
  if (op.Cast.Empty()) return;
  float sigma = op.Blur * 0.5f;
  color4 colour = op.Color.Premul(opacityOf(op));
  shape box = opShape(op.Cast, op.CastRadii, op.Continuous);
  bool hasHole = !op.Rect.Empty();
  shape holeShape = opShape(op.Rect, op.Radii, op.Continuous);
  pixelBox range = boxOf(op.Cast);
  if (range.empty()) return;

  if (!(sigma >= kShadowMinSigma) || !hasHole) {
    for (int y = range.y0; y < range.y1; y++) {
      float fy = static_cast<float>(y);
      span holeSolid = hasHole ? holeShape.solidSpan(fy, fy + 1) : span{};
      for (int x = range.x0; x < range.x1; x++) {
        if (holeSolid.has(x)) {
          x = holeSolid.x1 - 1;
          continue;
        }
        float cx = static_cast<float>(x) + 0.5f;
        float c = coverage(box, cx, fy + 0.5f);
        if (hasHole) c *= 1 - coverage(holeShape, cx, fy + 0.5f);
        if (!(c > 0)) continue;
        blend(dst_.at(x, y), clipCoverage(x, y) * c, colour);
      }
    }
    return;
  }

  float k = kSqrtHalf / sigma;
  float margin = kSolidMargin / k;
  blurredBox bb = newBlurredBox(holeShape);
  for (int y = range.y0; y < range.y1; y++) {
    float fy = static_cast<float>(y);
    rowSamples rs = samplesAt(bb, fy + 0.5f - bb.cy, sigma);
    span hidden;
    if (1 - rs.sum <= kVisible) hidden = solidMiddle(bb.cx, rs.narrowest, margin);
    span clipSpan = clipSolid(y);
    uint8_t* row = dst_.row(y);
    columnsOfFour across(rs, bb.cx, k, range.x0);
    for (int x = range.x0; x < range.x1; x++) {
      if (hidden.has(x)) {
        x = hidden.x1 - 1;
        continue;
      }
      float cx = static_cast<float>(x) + 0.5f;
      float h = across.at(x);
      float c = coverage(box, cx, fy + 0.5f) * (1 - h);
      if (c <= kVisible) continue;
      if (!clipSpan.has(x)) c *= clipCoverage(x, y);
      blend(row + static_cast<ptrdiff_t>(x) * 4, c, colour);
    }
  }
}

}  // namespace orvo::raster::detail
