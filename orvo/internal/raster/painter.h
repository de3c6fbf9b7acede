#pragma once

// The paint of one op, ready to evaluate per pixel: a plain colour, a
// two-colour linear gradient (mixed in sRGB or Oklab), stripes, or linear,
// conic and radial gradients of up to 32 stops (sRGB or Oklab). The op's
// opacity and premultiplication are folded in once, when the painter is made.
// Gradient geometry is in the op's local pixels. Also the dashed-border and
// border-colour helpers of fills. Values; safe to share read-only.

#include <array>
#include <optional>
#include <span>

#include "orvo/internal/raster/channel.h"
#include "orvo/internal/scene/scene.h"

namespace orvo::raster::detail {

// Most stops one op's gradient uses.
inline constexpr int kMaxStops = 32;

// The scene's opacity convention: 0 stands for fully opaque.
inline float opacityOf(const scene::Op& op) { return op.Opacity == 0 ? 1 : op.Opacity; }

struct paintStop {
  color4 c{};                  // premultiplied colour x opacity
  std::array<float, 3> lab{};  // Oklab of the colour x its alpha x opacity
  float at = 0;                // position
};

struct painter {
  scene::PaintKind paint = scene::PaintKind::kPlain;
  color4 c1{};  // Color, premultiplied x opacity
  color4 c2{};  // Color2, likewise
  std::array<float, 3> lab1{};
  std::array<float, 3> lab2{};
  scene::Float4 g{};  // the op's Gradient
  float originX = 0;  // the op's Rect origin: where stripes start
  float originY = 0;
  std::array<paintStop, kMaxStops> stops;
  int count = 0;  // stops in use

  // The premultiplied colour at a local point.
  color4 at(float x, float y) const;
  // The premultiplied colour of the stops at position t.
  color4 stopsAt(float t) const;
  bool solid() const { return paint == scene::PaintKind::kPlain; }
  // Any of its colours has alpha above 0.
  bool visible() const;
};

// The op's paint with opacity folded in; stops come from `stops` by the op's
// range (an invalid range gives none).
painter newPainter(const scene::Op& op, std::span<const scene::Stop> stops, float opacity);

struct borderPainters {
  painter inside;
  std::optional<painter> border;  // set when the border takes the op's paint
};
borderPainters borderPainter(const scene::Op& op, std::span<const scene::Stop> stops,
                             float opacity);

// The conic position of a vector from the centre: 0 straight up, growing
// clockwise, in [0, 1).
float conicT(float dx, float dy, float start);

// How much of a dashed border shows at (x, y), 0..1, for the op rectangle and
// its border widths (top, right, bottom, left).
float dash(const scene::Rect& r, float x, float y, const scene::Float4& widths);

// The border's colour at a point: the border painter's colour tinted by
// borderColor, or the premultiplied border colour without a border painter.
color4 borderAt(const painter* border, scene::Color borderColor, float x, float y,
                const color4& premul);

}  // namespace orvo::raster::detail
