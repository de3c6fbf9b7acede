#include "base/color.h"

#include "base/ascii.h"

namespace base {

// Only products and quotients: no contraction can change these bits, so the
// display list's images do not depend on how base is compiled.
std::array<float, 4> StraightRGBA8::Premul(float opacity) const {
  float a = opacity * static_cast<float>(A) / 255;
  return {static_cast<float>(R) / 255 * a, static_cast<float>(G) / 255 * a,
          static_cast<float>(B) / 255 * a, a};
}

std::optional<StraightRGBA8> ParseHexRGBA(std::string_view digits) {
  size_t n = digits.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  int d[8] = {};
  for (size_t i = 0; i < n; ++i) {
    d[i] = HexValue(digits[i]);
    if (d[i] < 0) return std::nullopt;
  }
  auto single = [&](size_t i) { return static_cast<uint8_t>(d[i] * 17); };
  auto pair = [&](size_t i) { return static_cast<uint8_t>(d[i] * 16 + d[i + 1]); };
  if (n <= 4)
    return StraightRGBA8{single(0), single(1), single(2), n == 4 ? single(3) : uint8_t{255}};
  return StraightRGBA8{pair(0), pair(2), pair(4), n == 8 ? pair(6) : uint8_t{255}};
}

}  // namespace base
