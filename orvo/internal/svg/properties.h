#pragma once

// The 22 presentation properties this renderer understands. A presentation
// attribute counts only when written exactly so; a style declaration's name is
// lowered first. The table is read-only, so any thread may use it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvo::svg {

enum class Prop : uint8_t {
  kFill,
  kFillOpacity,
  kFillRule,
  kStroke,
  kStrokeWidth,
  kStrokeOpacity,
  kStrokeLinecap,
  kStrokeLinejoin,
  kStrokeMiterlimit,
  kStrokeDasharray,
  kStrokeDashoffset,
  kOpacity,
  kColor,
  kDisplay,
  kVisibility,
  kPaintOrder,
  kClipPath,
  kClipRule,
  kMask,
  kMaskType,
  kStopColor,
  kStopOpacity,
};

inline constexpr int kPropCount = 22;

// The property of that exact (lower-case) name, or nothing.
std::optional<Prop> findProperty(std::string_view name);
std::string_view propertyName(Prop prop);

// One cascaded declaration. The value has its surrounding white space
// removed; it points into text owned by the parsed document (an attribute or
// a style sheet) and lives as long as that document.
struct decl {
  Prop prop;
  std::string_view value;

  std::string_view name() const { return propertyName(prop); }
};

}  // namespace orvo::svg
