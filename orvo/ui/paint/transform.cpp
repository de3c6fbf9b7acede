/*
 * Builds 2D affines and 4 x 4 matrices, composes them on nodes and answers hit tests through the
 * result. Node setters chain each new step with Then into the transform held in the node's rare
 * data; percentages are kept apart, since they need the box's size. transformAt later flattens
 * that transform and adds the percentages, the pose and the origin. Hit testing goes the other
 * way: a window point is taken back through the inverse of a state's world transform, then checked
 * against its ancestors' clips.
 */
#include "orvo/ui/paint/transform.h"

#include <cmath>
#include <numbers>

#include "base/error.h"
#include "orvo/internal/raster/contains.h"
#include "orvo/internal/scene/fold.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {

namespace {

constexpr const char* kNotFinite = "ui: transform values must be finite";

Mat4 identity4() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Transform from3D(const Mat4& m) { return Transform{{}, std::make_shared<const Mat4>(m)}; }

Transform from2D(const scene::Affine& a) { return Transform{a, nullptr}; }

void requireFiniteAffine(const scene::Affine& a) {
  requireFinite({a.A, a.B, a.C, a.D, a.X, a.Y, a.G, a.H});
}

}  // namespace

void requireFinite(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) base::Fatal(kNotFinite);
  }
}

Mat4 Transform::mat4() const {
  if (d3 != nullptr) return *d3;
  if (!m.Set) return identity4();
  // Rows give the new x, y, z and w: B sits in the y row, G and H feed w, and z passes through
  // unchanged.
  return {m.A, m.C, 0, m.X, m.B, m.D, 0, m.Y, 0, 0, 1, 0, m.G, m.H, 0, 1};
}

scene::Affine Transform::flat() const {
  if (d3 == nullptr) return m;
  const Mat4& t = *d3;
  float w = t[15];
  // Marked as set although all zeros: an unset affine means the identity, and the collapse would
  // be lost.
  if (w == 0 || std::isnan(w)) return scene::Affine{0, 0, 0, 0, 0, 0, 0, 0, true};
  // Row 2 and column 2 drop out, as z is 0 going in and ignored coming out. Dividing by t[15]
  // brings the last term to 1, which Affine leaves implicit. RotationY(60) then Perspective(500)
  // gives A = 0.5 and G = 0.866 / 500, so x = 100 lands at 50 / 1.173, about 42.6.
  scene::Affine a{t[0] / w, t[4] / w,  t[1] / w,  t[5] / w, t[3] / w,
                  t[7] / w, t[12] / w, t[13] / w, true};
  // An exact identity goes back to unset, which lets transformAt return early.
  if (a.A == 1 && a.D == 1 && a.B == 0 && a.C == 0 && a.X == 0 && a.Y == 0 && a.G == 0 &&
      a.H == 0) {
    return {};
  }
  return a;
}

// With column vectors the later step stands on the left, so u's matrix comes first in both
// branches. Scaling(2, 2) then Translation(10, 0) takes x = 1 to 12, not 22.
Transform Transform::Then(const Transform& u) const {
  if (d3 != nullptr || u.d3 != nullptr) {
    Mat4 a = u.mat4();
    Mat4 b = mat4();
    Mat4 r{};
    for (int i = 0; i < 4; i++) {
      for (int j = 0; j < 4; j++) {
        float sum = 0;
        for (int k = 0; k < 4; k++) sum += a[4 * i + k] * b[4 * k + j];
        // Finite factors can still overflow when multiplied, so the product is checked as well as
        // the inputs.
        if (!std::isfinite(sum)) base::Fatal(kNotFinite);
        r[4 * i + j] = sum;
      }
    }
    return from3D(r);
  }
  scene::Affine product = u.m.Mul(m);
  requireFiniteAffine(product);
  return from2D(product);
}

// The x-y cofactor over the determinant is the z term of the inverse transpose, and its sign tells
// where the normal points. RotationY(180) has cofactor -1 and determinant 1, so it faces away. A
// flattened matrix with determinant 0 has no such normal and counts as facing the viewer.
bool Transform::facesAway() const {
  if (d3 == nullptr) return false;
  const Mat4& t = *d3;
  float det = t[0] * (t[5] * t[10] - t[6] * t[9]) - t[1] * (t[4] * t[10] - t[6] * t[8]) +
              t[2] * (t[4] * t[9] - t[5] * t[8]);
  if (det == 0) return false;
  return (t[0] * t[5] - t[4] * t[1]) / det < 0;
}

Transform Translation(float dx, float dy) {
  requireFinite({dx, dy});
  // Runs for zero offsets too: Translation(0, 0) yields the identity but still turns folding on.
  scene::FoldTranslations();
  return from2D(scene::Translation(dx, dy));
}

Transform Scaling(float sx, float sy) {
  requireFinite({sx, sy});
  return from2D(scene::Scaling(sx, sy));
}

Transform Rotation(float degrees) {
  requireFinite({degrees});
  return from2D(scene::Rotation(degrees));
}

Transform Skewing(float ax, float ay) {
  requireFinite({ax, ay});
  auto tangent = [](float deg) {
    // Computed in double and checked after narrowing to float. At 90 degrees pi / 2 is not exact,
    // so the tangent is huge but finite and passes.
    float t = static_cast<float>(std::tan(static_cast<double>(deg) * std::numbers::pi / 180));
    requireFinite({t});
    return t;
  };
  float tx = tangent(ax);
  float ty = tangent(ay);
  if (ax == 0 && ay == 0) return {};
  // The second field is B and the third is C, so ty precedes tx: x becomes x + tx * y.
  return from2D(scene::Affine{1, ty, tx, 1, 0, 0, 0, 0, true});
}

Transform RotationX(float degrees) {
  requireFinite({degrees});
  double r = static_cast<double>(degrees) * std::numbers::pi / 180;
  auto s = static_cast<float>(std::sin(r));
  auto c = static_cast<float>(std::cos(r));
  return from3D({1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1});
}

Transform RotationY(float degrees) {
  requireFinite({degrees});
  double r = static_cast<double>(degrees) * std::numbers::pi / 180;
  auto s = static_cast<float>(std::sin(r));
  auto c = static_cast<float>(std::cos(r));
  return from3D({c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1});
}

Transform Perspective(float distance) {
  // Must come before the sign check, since NaN <= 0 is false and would slip past it.
  requireFinite({distance});
  if (distance <= 0) base::Fatal("ui: Perspective's distance must be positive");
  Mat4 m = identity4();
  // Makes w = 1 - z / distance: at distance 500 a point at z = -500 gets w = 2 and is drawn at
  // half size.
  m[14] = -1 / distance;
  return from3D(m);
}

scene::Affine transformAt(const node& n, float x, float y) {
  const nodeRare& r = n.rare();
  scene::Affine f = r.transform.flat();
  float tx = r.translatePct[0] / 100 * n.w;
  float ty = r.translatePct[1] / 100 * n.h;
  // Percentages apply after the whole own transform, wherever TranslatePercent stood among the
  // setters; the pose then applies on top of both.
  if (tx != 0 || ty != 0) f = scene::Translation(tx, ty).Mul(f);
  f = r.poseM.Mul(f);
  if (!f.Set) return {};
  float ox = r.originSet ? r.originX : 0.5f;
  float oy = r.originSet ? r.originY : 0.5f;
  // The pivot is a fraction of the box: a 20 x 20 box at (10, 10) turns about (20, 20) by default.
  // The point is moved to the pivot's frame, mapped and moved back.
  float px = x + ox * n.w;
  float py = y + oy * n.h;
  return scene::Translation(px, py).Mul(f).Mul(scene::Translation(-px, -py));
}

scene::Rect transformRect(const scene::Affine& a, const scene::Rect& r) { return a.Bounds(r); }

node* node::Transform(const ui::Transform& t) {
  nodeRare& r = more();
  r.transform = t;
  // Replaces everything the earlier setters built up, so pending percentages go too; the origin
  // and the pose stay.
  r.translatePct = {0, 0};
  return this;
}

node* node::Translate(float dx, float dy) {
  more().transform = more().transform.Then(Translation(dx, dy));
  return this;
}

node* node::TranslatePercent(float px, float py) {
  requireFinite({px, py});
  // This setter bypasses Translation, so it has to turn folding on itself.
  scene::FoldTranslations();
  nodeRare& r = more();
  r.translatePct[0] += px;
  r.translatePct[1] += py;
  return this;
}

node* node::Scale(float sx, float sy) {
  more().transform = more().transform.Then(Scaling(sx, sy));
  return this;
}

node* node::TransformOrigin(float fx, float fy) {
  requireFinite({fx, fy});
  nodeRare& r = more();
  r.originX = fx;
  r.originY = fy;
  r.originSet = true;
  return this;
}

node* node::Skew(float ax, float ay) {
  more().transform = more().transform.Then(Skewing(ax, ay));
  return this;
}

node* node::Rotate(float degrees) {
  // Checked here because the icon branch never reaches Rotation, which has its own check.
  requireFinite({degrees});
  if (kind == Kind::kIcon) {
    // An icon keeps the angle by itself, outside the transform, and a second call replaces it
    // instead of adding to it.
    more().rotate = degrees;
    return this;
  }
  more().transform = more().transform.Then(Rotation(degrees));
  return this;
}

node* node::RotateX(float degrees) {
  more().transform = more().transform.Then(RotationX(degrees));
  return this;
}

node* node::RotateY(float degrees) {
  more().transform = more().transform.Then(RotationY(degrees));
  return this;
}

node* node::Perspective(float distance) {
  // The ui:: prefix is needed, as the member's name hides the free function. Only 3D rotations
  // made before this call are foreshortened: a later RotateY leaves G and H at 0 once flattened.
  more().transform = more().transform.Then(ui::Perspective(distance));
  return this;
}

node* node::BackfaceHidden() {
  more().backface = true;
  return this;
}

bool roundedContains(const scene::Rect& r, float px, float py, const scene::Radii& radii) {
  if (!r.Contains(px, py)) return false;
  return raster::Contains(raster::Corners::kContinuous, r, radii, px, py);
}

bool contains(engine& rt, const state& st, const scene::Rect& r, float px, float py) {
  return containsInWindow(rt, st, r, px, py) && insideWindow(rt, px, py);
}

bool insideWindow(engine& rt, float px, float py) {
  surfaceSize size = rt.size();
  return 0 <= px && px < size.w && 0 <= py && py < size.h;
}

bool containsInWindow(const engine& rt, const state& st, const scene::Rect& r, float px, float py) {
  std::optional<scene::Affine> inverse = st.world.Inverse();
  // A collapsed element has no inverse and cannot be hit.
  if (!inverse) return false;
  scene::Vec2 l = inverse->Point(px, py);
  if (!r.Contains(l.X, l.Y)) return false;
  if (st.selfClips) {
    float sr = st.selfRadius;
    if (!roundedContains(st.selfClip, l.X, l.Y, {sr, sr, sr, sr})) return false;
  }
  if (st.hitFn && !st.hitFn(l.X, l.Y, {st.x, st.y, st.w, st.h})) return false;
  // Walks up by id until the root's 0 or an id that is not in the map. The window point is mapped
  // afresh through each clipping ancestor's own inverse, since every clip is stored in that
  // ancestor's space.
  if (!st.lifted) {
    for (uint64_t id = st.parent; id != 0;) {
      auto found = rt.states.find(id);
      if (found == rt.states.end()) break;
      const state& a = *found->second;
      if (a.clips || a.selfClips) {
        std::optional<scene::Affine> inv = a.world.Inverse();
        if (!inv) return false;
        scene::Vec2 p = inv->Point(px, py);
        if (a.clips && !roundedContains(a.clipRect, p.X, p.Y, a.clipRadii)) return false;
        float sr = a.selfRadius;
        if (a.selfClips && !roundedContains(a.selfClip, p.X, p.Y, {sr, sr, sr, sr})) return false;
      }
      // Tested after the clips above, so a lifted ancestor still clips its content while those
      // further up do not.
      if (a.lifted) break;
      id = a.parent;
    }
  }
  return true;
}

}  // namespace orvo::ui
