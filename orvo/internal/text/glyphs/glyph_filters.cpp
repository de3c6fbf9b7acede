/*
 * Reduces grey, colour and per-channel bitmaps to one coverage value per pixel, the form
 * blurBitmap works on.
 */
#include "orvo/internal/text/glyphs/glyph_filters.h"

#include <algorithm>
#include <cstddef>

namespace orvo::text::detail {

std::vector<float> coverageOf(const bitmap& b) {
  // Must come before the casts, which would turn a negative side into a huge size.
  if (b.w <= 0 || b.h <= 0) return {};
  size_t pixels = static_cast<size_t>(b.w) * static_cast<size_t>(b.h);
  bool wide = b.color || b.subpixel;
  // Keeps the loop inside pix: a 2 x 2 colour bitmap needs 16 bytes.
  if (b.pix.size() < pixels * (wide ? 4 : 1)) return {};
  std::vector<float> cov(pixels);
  for (size_t i = 0; i < pixels; i++) {
    uint8_t v = b.pix[i];
    if (b.color) {
      v = b.pix[4 * i + 3];
    } else if (b.subpixel) {
      v = std::max({b.pix[4 * i], b.pix[4 * i + 1], b.pix[4 * i + 2]});
    }
    cov[i] = static_cast<float>(v) / 255.0f;
  }
  return cov;
}

}  // namespace orvo::text::detail
