#pragma once

// Transform is an element's visual transform: a 2D affine map, or a 4 x 4
// matrix once a 3D rotation or a perspective is involved. It never changes
// layout; painting, hit testing and anchoring see the element through it.
//
//   n->Transform(ui::Rotation(15))->TransformOrigin(0, 0);
//
// The zero value is the identity. A 3D matrix is never changed after it is
// made, so copies share it safely. Constructors and composition end the
// program on NaN or infinite values: those are mistakes of the caller.
// Values are safe anywhere; the element queries are UI-thread only.

#include <array>
#include <memory>

#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/scene/transform.h"

namespace orvo::ui {

class engine;
struct node;
struct state;

// Row-major, column vectors: a point p maps to M p, w taken from row 3.
using Mat4 = std::array<float, 16>;

struct Transform {
  scene::Affine m;                 // used when d3 is absent
  std::shared_ptr<const Mat4> d3;  // present only for 3D transforms

  bool IsIdentity() const { return !m.Set && d3 == nullptr; }
  // The full matrix: d3, else the affine widened, else the identity.
  Mat4 mat4() const;
  // The transform in the plane z = 0; a w term of 0 or NaN collapses the
  // element to a point (a set, all-zero affine).
  scene::Affine flat() const;
  // This transform first, then u.
  Transform Then(const Transform& u) const;
  // A 3D transform whose surface normal points away from the viewer.
  bool facesAway() const;
};

Transform Translation(float dx, float dy);
Transform Scaling(float sx, float sy);
Transform Rotation(float degrees);
Transform Skewing(float ax, float ay);
Transform RotationX(float degrees);
Transform RotationY(float degrees);
Transform Perspective(float distance);

// Ends the program unless every value is finite.
void requireFinite(std::initializer_list<float> values);

// The element's local transform for its box placed at (x, y), about its
// transform origin; unset when it has none.
scene::Affine transformAt(const node& n, float x, float y);
// Axis-aligned bounds of r mapped through a.
scene::Rect transformRect(const scene::Affine& a, const scene::Rect& r);

// Whether (px, py) lies in r (right and bottom edges outside) and inside its
// rounded shape with continuous corners; radii top-left, top-right,
// bottom-right, bottom-left.
bool roundedContains(const scene::Rect& r, float px, float py, const scene::Radii& radii);
// The hit test of st's rectangle r (element space) at window point (px, py):
// through st's world transform, its own rounded clip, its hit callback, the
// clips of its ancestors (unless lifted) and the window's bounds.
bool contains(engine& rt, const state& st, const scene::Rect& r, float px, float py);
// The same test without the window's bounds, for callers that tested the
// point against them once for many regions.
bool containsInWindow(const engine& rt, const state& st, const scene::Rect& r, float px, float py);
// Whether (px, py) lies inside the window, as rt's host reports its size.
bool insideWindow(engine& rt, float px, float py);

}  // namespace orvo::ui
