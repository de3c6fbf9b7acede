/*
 * Maps property names to Prop values and back through one table, searched linearly one way and
 * indexed directly the other.
 */
#include "orvo/internal/svg/properties.h"

#include <array>

namespace orvo::svg {

namespace {

// Order must match Prop: "fill-rule" at index 2 is kFillRule. A missing entry still compiles,
// leaving an empty last name that findProperty("") would match.
constexpr std::array<std::string_view, kPropCount> kNames = {
    "fill",
    "fill-opacity",
    "fill-rule",
    "stroke",
    "stroke-width",
    "stroke-opacity",
    "stroke-linecap",
    "stroke-linejoin",
    "stroke-miterlimit",
    "stroke-dasharray",
    "stroke-dashoffset",
    "opacity",
    "color",
    "display",
    "visibility",
    "paint-order",
    "clip-path",
    "clip-rule",
    "mask",
    "mask-type",
    "stop-color",
    "stop-opacity",
};

}  // namespace

std::optional<Prop> findProperty(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<Prop>(i);
  }
  return std::nullopt;
}

// No bounds check: prop must be a declared enumerator.
std::string_view propertyName(Prop prop) { return kNames[static_cast<size_t>(prop)]; }

}  // namespace orvo::svg
