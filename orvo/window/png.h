#pragma once

// PNG pictures of the window layer: a drawn window's capture, and the preview
// of a data drag. Both sides hold pixels with premultiplied alpha, the form
// the renderer and the platform's drag images use.
//
// Thread contract: pure functions.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace orvo::windowpng {

// Pixels in R, G, B, A order with premultiplied colour, rows of 4 * Width bytes.
struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;
};

// Encodes width x height premultiplied RGBA pixels (rows of 4 * width bytes)
// as a PNG. Fails when a side is not positive or pixels is too short.
[[nodiscard]] base::Result<std::string> Encode(int width, int height,
                                               std::span<const uint8_t> pixels);
// The size a PNG declares, read from its header without decoding the pixels.
[[nodiscard]] base::Result<std::pair<int, int>> Size(std::string_view png);
// Decodes a PNG into premultiplied RGBA pixels; an error for bytes that are
// not a PNG.
[[nodiscard]] base::Result<Picture> Decode(std::string_view png);

}  // namespace orvo::windowpng
