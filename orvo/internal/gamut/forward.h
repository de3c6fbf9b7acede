#pragma once

// Forward declarations of the colour-gamut package.

#include <cstdint>

namespace orvo::gamut {

enum class Space : uint8_t;  // the target gamut of Map

}  // namespace orvo::gamut
