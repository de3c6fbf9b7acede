#pragma once

// Forward declarations of base's shared value records, for headers that only
// pass them around.

namespace base {

struct IntPoint;       // an integer point (geometry.h)
struct StraightRGBA8;  // 8-bit sRGB with straight alpha (color.h)

}  // namespace base
