#pragma once

// Gradient paints of element fills and borders, as the view gives them. The
// painter turns them into display-list stops; these records only carry what
// was asked for. Plain values, safe to copy anywhere.

#include <cstdint>
#include <vector>

#include "orvo/internal/scene/geometry.h"
#include "orvo/ui/style/color.h"

namespace orvo::ui {

// A point of a gradient's geometry, in the element's float coordinates.
using Point = scene::Vec2;

struct GradientStop {
  ui::Color Color;
  float At = 0;  // 0..1 along the gradient
  bool operator==(const GradientStop&) const = default;
};

// Two colours From and To between Start and End (fractions of the gradient
// line at Angle degrees), or the Stops when there are any.
struct LinearGradient {
  Color From;
  Color To;
  float Angle = 0;
  float Start = 0;
  float End = 0;
  bool Oklab = false;  // interpolate in Oklab instead of sRGB
  std::vector<GradientStop> Stops;
  bool operator==(const LinearGradient&) const = default;
};

struct RadialGradient {
  std::vector<GradientStop> Stops;
  Point Center;  // fractions of the box
  float Radius = 0;
  bool Oklab = false;
  bool operator==(const RadialGradient&) const = default;
};

struct ConicGradient {
  std::vector<GradientStop> Stops;
  Point Center;  // fractions of the box
  float Angle = 0;
  bool Oklab = false;
  bool operator==(const ConicGradient&) const = default;
};

// Which paint a border takes.
inline constexpr uint8_t kBorderPaintColor = 0;
inline constexpr uint8_t kBorderPaintLinear = 1;
inline constexpr uint8_t kBorderPaintConic = 2;

// The gradients a node holds beside its linear fill, made on first use.
struct gradients {
  ConicGradient conic;
  RadialGradient radial;
  LinearGradient borderLinear;
  ConicGradient borderConic;
  uint8_t border = kBorderPaintColor;

  // Empties the record, keeping the storage of its stop lists.
  void clear();
};

// Border styles.
enum class BorderStyle : uint8_t {
  kSolid = 0,
  kDashed = 1,
};

}  // namespace orvo::ui
