#pragma once

// Small helpers shared by the glyph routines (plain, transformed, and
// effects drawn through glyph masks).

#include <array>
#include <cmath>
#include <optional>
#include <span>

#include "orvo/internal/raster/painter.h"
#include "orvo/internal/scene/scene.h"

namespace orvo::raster::detail {

// Thin glyphs gain this much contrast.
inline constexpr float kThinBoost = 0.5f;

// A glyph's pixel position: rounded, halves away from zero.
inline int roundedPixel(float v) { return scene::SaturatingInt(std::round(v)); }

// The painter of a run whose paint is a gradient (1, 2, 4 to 9), with the
// op's opacity; none for plain and striped runs, whose glyphs keep their own
// colours and ignore the opacity.
inline std::optional<painter> runPainter(const scene::Op& op, std::span<const scene::Stop> stops) {
  if (op.Paint == scene::PaintKind::kPlain || op.Paint == scene::PaintKind::kStripes) {
    return std::nullopt;
  }
  return newPainter(op, stops, opacityOf(op));
}

// The straight colour of a premultiplied one; 0 at alpha 0.
inline std::array<float, 3> straightOf(const color4& c) {
  if (!(c[3] > 0)) return {0, 0, 0};
  return {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
}

}  // namespace orvo::raster::detail
