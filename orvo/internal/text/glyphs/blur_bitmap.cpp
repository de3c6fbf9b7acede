// A separable Gaussian blur of a glyph's coverage: the soft shadow of text.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "orvo/internal/text/glyphs/glyph_filters.h"

namespace orvo::text {
namespace {

// Convolves count values, step apart, of in with the kernel into out. Only
// the values [lo, hi) of the line may be other than 0: taps outside them
// (and outside the line) are skipped, which leaves every sum exactly as it
// would be with them, since adding a product with 0 to a sum of non-negative
// terms changes nothing.
void convolve(const float* in, float* out, int count, ptrdiff_t step,
              const std::vector<float>& kernel, int lo, int hi) {
  int a = static_cast<int>(kernel.size() / 2);
  for (int x = 0; x < count; x++) {
    int first = std::max(0, lo - x + a);
    int last = std::min(2 * a, hi - 1 - x + a);
    float sum = 0;
    for (int i = first; i <= last; i++)
      sum += kernel[static_cast<size_t>(i)] * in[(x + i - a) * step];
    out[x * step] = sum;
  }
}

}  // namespace

int blurGrowth(float sigma) {
  return sigma > 0 ? static_cast<int>(std::ceil(static_cast<double>(3.0f * sigma))) + 1 : 0;
}

bitmap blurBitmap(const bitmap& b, float sigma) {
  std::vector<float> cov = detail::coverageOf(b);
  if (cov.empty()) return {};
  int a = blurGrowth(sigma);
  int w = b.w + 2 * a;
  int h = b.h + 2 * a;
  size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<float> image(pixels);
  for (int y = 0; y < b.h; y++) {
    std::copy_n(cov.begin() + static_cast<ptrdiff_t>(y) * b.w, b.w,
                image.begin() + static_cast<ptrdiff_t>(y + a) * w + a);
  }

  if (a > 0) {
    std::vector<float> kernel(static_cast<size_t>(2 * a + 1));
    double spread = 2.0 * static_cast<double>(sigma) * static_cast<double>(sigma);
    float total = 0;
    for (int i = 0; i <= 2 * a; i++) {
      double x = i - a;
      kernel[static_cast<size_t>(i)] = static_cast<float>(std::exp(-(x * x) / spread));
      total += kernel[static_cast<size_t>(i)];
    }
    for (float& k : kernel) k /= total;
    // Only the glyph's own rows and columns hold coverage; the margin is 0.
    std::vector<float> rows(pixels);
    for (int y = a; y < a + b.h; y++) {
      ptrdiff_t at = static_cast<ptrdiff_t>(y) * w;
      convolve(image.data() + at, rows.data() + at, w, 1, kernel, a, a + b.w);
    }
    for (int x = 0; x < w; x++) {
      convolve(rows.data() + x, image.data() + x, h, w, kernel, a, a + b.h);
    }
  }

  bitmap out{.left = b.left - a, .top = b.top - a, .w = w, .h = h};
  out.pix.resize(pixels);
  for (size_t i = 0; i < pixels; i++) {
    out.pix[i] = static_cast<uint8_t>(255.0f * std::clamp(image[i], 0.0f, 1.0f) + 0.5f);
  }
  return out;
}

}  // namespace orvo::text
