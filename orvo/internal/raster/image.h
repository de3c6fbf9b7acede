#pragma once

// Image is a picture drawn by the software renderer: W x H pixels of 4 bytes
// in the order B, G, R, A, premultiplied, sRGB-encoded, rows Stride bytes
// apart (always 4 x W here). It is the frame buffer of a Renderer and the
// target of the one-shot Render.
//
//   raster::Image img = raster::NewImage(96, 96);
//   raster::Render(&img, scene);
//   std::vector<uint8_t> rgba = img.RGBA();
//
// Large images live in memory mapped from the system. An image whose memory
// could not be had is 0 x 0. Copying copies the pixels. One owner; an image
// is written by the renderer's workers only while a Render call lasts.

#include <cstdint>
#include <span>
#include <vector>

#include "orvo/internal/raster/pixel_memory.h"

namespace orvo::raster {

class Image {
 public:
  // The most pixels an image holds: 2 GiB of them.
  static constexpr int64_t kMaxPixels = int64_t{1} << 29;

  Image() = default;

  int W() const { return w_; }
  int H() const { return h_; }
  int Stride() const { return stride_; }
  // H rows of W pixels; valid until the next Resize or until the image dies.
  std::span<uint8_t> Pix() { return {mem_.data(), used_}; }
  std::span<const uint8_t> Pix() const { return {mem_.data(), used_}; }
  // The first byte of pixel (x, y), which must lie inside the image.
  uint8_t* At(int x, int y) {
    return mem_.data() + static_cast<size_t>(y) * static_cast<size_t>(stride_) +
           static_cast<size_t>(x) * 4;
  }

  // Sets the size; keeps the memory (and its bytes) when it holds
  // w x h x 4 bytes, else takes new zeroed memory of exactly that length.
  // Negative sizes count as 0; without memory, and past kMaxPixels, the
  // image becomes 0 x 0.
  void Resize(int w, int h);
  // Returns the memory; the image becomes 0 x 0.
  void Release();
  // A new, tightly packed copy in R, G, B, A order, still premultiplied.
  std::vector<uint8_t> RGBA() const;

 private:
  detail::PixelMemory mem_;
  size_t used_ = 0;
  int w_ = 0;
  int h_ = 0;
  int stride_ = 0;
};

// A zeroed w x h image (made by Resize).
Image NewImage(int w, int h);

}  // namespace orvo::raster
