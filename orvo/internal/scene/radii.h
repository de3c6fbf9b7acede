#pragma once

// Corner-radius helpers shared by painting and both renderers. Radii are
// ordered top-left, top-right, bottom-right, bottom-left; borders top, right,
// bottom, left. Inside the renderers a negative radius marks a continuous
// corner of that magnitude.

#include "orvo/internal/scene/geometry.h"

namespace orvo::scene {

// The radii scaled down by one common factor so that the two corners of each
// side fit its length; negative radii become 0.
Radii FitRadii(const Rect& rect, const Radii& radii);

struct InnerShape {
  scene::Rect Rect;
  scene::Radii Radii{};
};

// The rect inside the borders and its radii: each corner's magnitude less the
// larger of its two borders, fitted to the inner rect, and all negated when
// any input radius was negative.
InnerShape InnerRadii(const Rect& rect, const Radii& radii, const Float4& borders);

}  // namespace orvo::scene
