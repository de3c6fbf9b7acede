#pragma once

// Oklab of 8-bit sRGB colours in 32-bit floats, for Oklab gradient stops in
// the software renderer and the GPU instance builder (which must agree).

#include <array>

#include "orvo/internal/scene/geometry.h"

namespace orvo::scene {

// Oklab lightness, a and b of the colour's red, green and blue (alpha ignored).
std::array<float, 3> Oklab(Color color);

}  // namespace orvo::scene
