#pragma once

// The names of the materials behind a window's content: the visual-effect
// material table and the glass table (a glass style, and the material used
// where the system has no glass view).
//
// Thread contract: plain functions.

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvo::darwin::backend {

struct glassStyle {
  std::int64_t style = 0;
  std::int64_t fallbackMaterial = 0;
};

// The NSVisualEffectView material of a name; nullopt when the table lacks it.
std::optional<std::int64_t> materialFor(std::string_view name);
// The glass entry of a name; nullopt when the table lacks it.
std::optional<glassStyle> glassFor(std::string_view name);

}  // namespace orvo::darwin::backend
