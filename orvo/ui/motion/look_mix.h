#pragma once

// Looks and transforms in between: what a lifted shared-element flight
// interpolates besides the box. A look is the part of an element's
// appearance that travels with it (corner radii, opacity, text colour and
// its own transform); background and border colours go through the
// element's colour transition instead. Two transforms are mixed by taking
// each apart into translation, rotation, skew, scale and perspective,
// mixing the parts and putting them back together, so a rotation turns the
// short way round instead of squashing through a shear.
//
//   Transform t = mixTransform(Rotation(170), Rotation(-170), 0.5f);  // 180°
//
// Thread contract: the pure functions are safe anywhere; lookOf,
// worldAround and under read or change elements and are UI-thread only.

#include <array>

#include "orvo/internal/scene/transform.h"
#include "orvo/ui/paint/transform.h"
#include "orvo/ui/style/color.h"

namespace orvo::ui {

struct node;

struct matchLook {
  std::array<float, 4> radius{};
  float opacity = 1;
  Color text;
  Transform turn;
};

// A 2D affine taken apart: translation x, y, angle (radians), scale x, y,
// skew.
using affineParts = std::array<double, 6>;
// A 4 x 4 matrix taken apart as Q·T·R·K·S: perspective (4), translation
// (3), rotation quaternion x, y, z, w (4), skew xy, xz, yz (3), scale (3).
using matrixParts = std::array<double, 17>;

inline constexpr int kPartsPerspective = 0;
inline constexpr int kPartsTranslation = 4;
inline constexpr int kPartsRotation = 7;
inline constexpr int kPartsSkew = 11;
inline constexpr int kPartsScale = 14;

matchLook lookOf(const node& n);
// Opacity clamped to 0..1, radii kept non-negative; equal text colours are
// taken as they are rather than mixed.
matchLook mixLook(bool oklab, const matchLook& a, const matchLook& b, float t);
Transform mixTransform(const Transform& a, const Transform& b, float t);

affineParts decompose(const scene::Affine& m);
// Not ok (all zero) when entry 15 is 0 or the linear part is singular.
std::pair<matrixParts, bool> decompose3(const Mat4& m);
std::pair<std::array<double, 9>, bool> inverse3(const std::array<double, 9>& m);
matrixParts mix3(const matrixParts& a, const matrixParts& b, double t);
Mat4 recompose3(const matrixParts& d);

// The transform the ancestors of n apply to it, up to and including the
// overlay root when n is inside it.
scene::Affine worldAround(const node& n);
// Rewrites n's own transform so that n, drawn under the surroundings' have,
// looks as if drawn under want; nothing when they are equal or have cannot
// be inverted.
void under(node& n, const scene::Affine& want, const scene::Affine& have);

}  // namespace orvo::ui
