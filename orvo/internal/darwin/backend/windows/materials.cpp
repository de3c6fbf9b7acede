/*
 * Looks up a material or glass name in a small fixed table by exact, case-sensitive comparison,
 * and gives nullopt for a name it does not hold.
 */
#include "orvo/internal/darwin/backend/windows/materials.h"

#include <utility>

namespace orvo::darwin::backend {

std::optional<std::int64_t> materialFor(std::string_view name) {
  static constexpr std::pair<std::string_view, std::int64_t> kMaterials[] = {
      {"titlebar", 3},      {"selection", 4},      {"menu", 5},     {"popover", 6},
      {"sidebar", 7},       {"header", 10},        {"sheet", 11},   {"window", 12},
      {"hud", 13},          {"fullscreen-ui", 15}, {"tooltip", 17}, {"content", 18},
      {"under-window", 21}, {"under-page", 22},    {"mica", 21},    {"tabbed", 21},
      {"acrylic", 13},
  };
  // A linear scan that returns the first match. Several names may share a number, as "mica",
  // "tabbed" and "under-window" do with 21.
  for (const auto& [n, material] : kMaterials) {
    if (n == name) return material;
  }
  return std::nullopt;
}

std::optional<glassStyle> glassFor(std::string_view name) {
  if (name == "glass") return glassStyle{0, 6};
  if (name == "glass-clear") return glassStyle{1, 13};
  return std::nullopt;
}

}  // namespace orvo::darwin::backend
