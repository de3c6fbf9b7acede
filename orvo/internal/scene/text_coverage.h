#pragma once

// The text-coverage curves shared by the software renderer and the shader
// program: contrast and gamma correction of glyph coverage, given the straight
// text colour (components 0 to 1) and the frame's TextParams.

#include <array>

#include "orvo/internal/scene/geometry.h"

namespace orvo::scene {

// Corrected coverage of a mask texel with coverage a (0 to 1); boost adds to
// the contrast (thin glyphs). The result is in [0, 1].
float TextCoverage(float a, const std::array<float, 3>& color, float contrast, float boost,
                   const Float4& gamma);

// The same for the three coverages of a subpixel texel: one contrast from the
// colour's luma, each channel's own colour component in the gamma term.
std::array<float, 3> SubpixelCoverage(const std::array<float, 3>& a,
                                      const std::array<float, 3>& color, float contrast,
                                      float boost, const Float4& gamma);

}  // namespace orvo::scene
