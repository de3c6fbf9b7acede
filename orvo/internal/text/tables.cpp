/*
 * Builds constant lookup values inside function-local statics, so the first call computes them and
 * later calls return the same object.
 */
#include "orvo/internal/text/tables.h"

#include <cmath>
#include <numbers>
#include <string_view>

namespace orvo::text::detail {

double slant() {
  static const double value = std::tan(14 * std::numbers::pi / 180);
  return value;
}

const std::array<uint8_t, 128>& numberSymbols() {
  static const std::array<uint8_t, 128> table = [] {
    std::array<uint8_t, 128> t{};
    std::string_view symbols = "0123456789.,+-%$";
    for (size_t i = 0; i < symbols.size(); i++) {
      // Adding 1 keeps 0 free to mean "not a number symbol": '.' has index 10 and is stored as 11.
      t[static_cast<size_t>(symbols[i])] = static_cast<uint8_t>(i + 1);
    }
    return t;
  }();
  return table;
}

const std::array<float, 256>& srgbToLinear() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (size_t n = 0; n < t.size(); n++) {
      double x = static_cast<double>(n) / 255;
      // Entries 0 to 10 take the straight part, as 10 / 255 is about 0.039; 11 / 255 is about
      // 0.043 and takes the power.
      t[n] = static_cast<float>(x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

}  // namespace orvo::text::detail
