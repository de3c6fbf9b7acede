#include "orvo/internal/raster/image.h"

#include <algorithm>
#include <limits>

namespace orvo::raster {

void Image::Resize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  size_t n = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  // The stride is an int: a row must fit one.
  if (static_cast<int64_t>(w) * 4 > std::numeric_limits<int>::max()) n = 0;
  // No window or picture drawn comes near it; a size past it (a window
  // reported at 100,000 points a side) would take gigabytes and then draw
  // every one of them.
  if (static_cast<int64_t>(w) * h > kMaxPixels) n = 0;
  if (mem_.size() < n) {
    mem_.free();  // before taking the new block, so both never exist at once
    mem_ = detail::PixelMemory(n);
  }
  if (mem_.size() < n) {
    Release();
    return;
  }
  used_ = n;
  w_ = n == 0 ? 0 : w;
  h_ = n == 0 ? 0 : h;
  stride_ = 4 * w_;
}

void Image::Release() {
  mem_.free();
  used_ = 0;
  w_ = h_ = stride_ = 0;
}

std::vector<uint8_t> Image::RGBA() const {
  std::vector<uint8_t> out(static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4);
  size_t o = 0;
  for (int y = 0; y < h_; y++) {
    const uint8_t* row = mem_.data() + static_cast<size_t>(y) * static_cast<size_t>(stride_);
    for (int x = 0; x < w_; x++, o += 4) {
      const uint8_t* p = row + static_cast<size_t>(x) * 4;
      out[o] = p[2];
      out[o + 1] = p[1];
      out[o + 2] = p[0];
      out[o + 3] = p[3];
    }
  }
  return out;
}

Image NewImage(int w, int h) {
  Image img;
  img.Resize(w, h);
  return img;
}

}  // namespace orvo::raster
