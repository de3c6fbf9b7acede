/*
 * Adjusts glyph coverage in two steps: a contrast curve whose strength depends on the text's luma,
 * then a gamma term that depends on its colour. Whole-pixel and subpixel coverage share both steps
 * and differ in the colour value given to the second.
 */
#include "orvo/internal/scene/text_coverage.h"

#include <algorithm>

namespace orvo::scene {
namespace {

// How much a coverage is boosted for text of this colour: dark text gains
// contrast, light text on dark keeps its weight.
float contrastOf(const std::array<float, 3>& color, float contrast, float boost) {
  float luma = 0.30f * color[0] + 0.59f * color[1] + 0.11f * color[2];
  // Luma up to 0.5 gets the full contrast and from 0.75 none. The boost is added outside the
  // clamp, so it reaches light text too.
  return contrast * std::clamp(3 - 4 * luma, 0.0f, 1.0f) + boost;
}

float corrected(float a, float k, float f, const Float4& g) {
  // Keeps 0 and 1 fixed and lifts the middle: a = 0.5 with k = 1 gives 1 / 1.5, about 0.67.
  float boosted = a * (k + 1) / (a * k + 1);
  // The factor boosted * (1 - boosted) is zero at both ends, so gamma leaves empty and full
  // coverage unchanged.
  float v = boosted + boosted * (1 - boosted) * ((g[0] * f + g[1]) * boosted + (g[2] * f + g[3]));
  return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

float TextCoverage(float a, const std::array<float, 3>& color, float contrast, float boost,
                   const Float4& gamma) {
  float k = contrastOf(color, contrast, boost);
  float f = 0.25f * color[0] + 0.5f * color[1] + 0.25f * color[2];
  return corrected(a, k, f, gamma);
}

std::array<float, 3> SubpixelCoverage(const std::array<float, 3>& a,
                                      const std::array<float, 3>& color, float contrast,
                                      float boost, const Float4& gamma) {
  float k = contrastOf(color, contrast, boost);
  return {corrected(a[0], k, color[0], gamma), corrected(a[1], k, color[1], gamma),
          corrected(a[2], k, color[2], gamma)};
}

}  // namespace orvo::scene
