/*
 * Converts an 8-bit sRGB colour to Oklab by linearising its channels, mixing them into three cone
 * responses, taking cube roots and mixing again.
 */
#include "orvo/internal/scene/oklab.h"

#include <cmath>

namespace orvo::scene {
namespace {

float linear(uint8_t channel) {
  float c = static_cast<float>(channel) / 255;
  if (c <= 0.04045f) return c / 12.92f;
  return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

std::array<float, 3> Oklab(Color color) {
  float r = linear(color.R);
  float g = linear(color.G);
  float b = linear(color.B);
  // The weights apply to linear light, so decoding comes first. White gives l = m = s = 1, hence
  // lightness 1 and a and b near 0.
  float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

}  // namespace orvo::scene
