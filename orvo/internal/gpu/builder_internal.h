#pragma once

// The builder's working records, shared by its source files (conversion,
// splitting, culling and the clip stack). Not part of the package interface.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "orvo/internal/gpu/builder.h"
#include "orvo/internal/scene/image.h"

namespace orvo::gpu {

// One entry of the clip stack.
struct Builder::clip {
  scene::Rect rect;        // in its own local space
  scene::Radii radii{};    // fitted; negative for continuous corners
  scene::Rect bounds;      // frame bounds within the parent's
  gpu::Scissor scissor;    // bounds widened to whole pixels
  scene::ClipShape shape;  // the push op's clip shape
  bool moved = false;      // this clip or an enclosing one is transformed
  bool masks = false;      // this clip or an enclosing one paints or has a mask image
  bool masked = false;     // instances under it read a mask texture
  int maskSlot = -1;
  uint64_t maskTexture = 0;  // made this frame, 0 before
};

// One cached clip mask.
struct Builder::clipMaskSlot {
  std::vector<scene::ClipShape> shapes;  // deep copy (stops included) the mask was drawn from
  scene::IRect area;
  std::shared_ptr<scene::Image> image;
  uint64_t frame = 0;
  int slot = -1;
};

struct Builder::cullInfo {
  gpu::Scissor vis;  // what the op may touch
  gpu::Scissor occ;  // what it surely covers fully opaque
  bool barrier = false;
};

// One horizontal band of a split plan; the columns [holeL, holeR) are not
// drawn when holeL < holeR.
struct Builder::band {
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t left = 0;
  int32_t right = 0;
  int32_t holeL = 0;
  int32_t holeR = 0;
};

struct Builder::rounded {
  scene::Rect rect;
  scene::Radii radii{};  // non-negative

  struct extent {
    bool ok = false;
    float left = 0;
    float right = 0;
  };
  // The horizontal extent at row t of the shape grown by g.
  extent span(float t, float g) const;
  extent widest(float y0, float y1, float g) const;
  extent narrowest(float y0, float y1, float g) const;
};

namespace detail {

inline Float4 rectOf(const scene::Rect& r) { return {r.X, r.Y, r.W, r.H}; }
inline bool positive(const scene::Rect& r) { return r.W > 0 && r.H > 0; }

// Integer pixel coordinates of float values, saturated.
inline int32_t floorInt(float v) { return scene::SaturatingInt(std::floor(v)); }
inline int32_t ceilInt(float v) { return scene::SaturatingInt(std::ceil(v)); }

// A pixel coordinate computed in 64 bits, saturated as floorInt and ceilInt
// saturate, so that sums of coordinates of absurd frames cannot overflow.
inline int32_t saturated(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30));
}

// The integer rectangle around a quad of x, y, w, h grown by m.
inline Scissor quadOf(const Float4& r, float m) {
  return {floorInt(r[0] - m), floorInt(r[1] - m), ceilInt(r[0] + r[2] + m),
          ceilInt(r[1] + r[3] + m)};
}

// The frame rectangle a clip may draw: its bounds widened to whole pixels.
inline Scissor scissorOf(const scene::Rect& r) {
  if (!positive(r)) return {};
  return {floorInt(r.X), floorInt(r.Y), ceilInt(r.X + r.W), ceilInt(r.Y + r.H)};
}

inline bool anyNegative(const Float4& v) {
  return std::ranges::any_of(v, [](float x) { return x < 0; });
}

inline bool anyPositive(const Float4& v) {
  return std::ranges::any_of(v, [](float x) { return x > 0; });
}

// The largest magnitude of four values.
inline float largestAbs(const Float4& v) {
  return std::max(std::max(std::fabs(v[0]), std::fabs(v[1])),
                  std::max(std::fabs(v[2]), std::fabs(v[3])));
}

}  // namespace detail
}  // namespace orvo::gpu
