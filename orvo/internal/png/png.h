#pragma once

// PNG pictures in memory, through libpng. The premultiplied forms serve the
// renderer's pixels (a window's capture, a drag preview, the SVG renderer's
// files): PNG keeps straight alpha, so colour is divided out on the way in and
// multiplied back on the way out, rounding so that reading back what was
// written gives the same premultiplied bytes. The raw forms store the bytes as
// given (grey or RGBA), for golden images compared byte for byte.
//
// Thread contract: pure functions.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace orvo::png {

// Pixels with rows of Channels * Width bytes: R, G, B, A with premultiplied
// colour from Decode; as stored from DecodeRaw.
struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;
};

// Encodes width x height premultiplied RGBA pixels (rows of 4 * width bytes)
// as a PNG. Fails when a side is not positive or pixels is too short.
[[nodiscard]] base::Result<std::string> Encode(int width, int height,
                                               std::span<const uint8_t> pixels);
// The most pixels a decoded picture may have (64 Mi: 256 MiB of RGBA). The
// header's size is checked against it before any pixel memory is taken, so a
// small file declaring a huge picture fails with an error instead of ending
// the process.
inline constexpr int64_t kMaxPixels = int64_t{1} << 26;

// The size a PNG declares, read from its header without decoding the pixels.
[[nodiscard]] base::Result<std::pair<int, int>> Size(std::string_view png);
// Decodes a PNG into premultiplied RGBA pixels; an error for bytes that are
// not a PNG or that declare more than kMaxPixels pixels.
[[nodiscard]] base::Result<Picture> Decode(std::string_view png);

// Encodes pixels as they are, with 1 (grey) or 4 (RGBA) channels.
[[nodiscard]] base::Result<std::string> EncodeRaw(int width, int height, int channels,
                                                  std::span<const uint8_t> pixels);
// Decodes into 1 (grey) or 4 (RGBA) channels without touching the colour;
// an error for a picture of more than maxPixels pixels (a caller with a
// larger bound of its own, such as the toolkit's picture decoding, passes it).
[[nodiscard]] base::Result<Picture> DecodeRaw(std::string_view png, int channels,
                                              int64_t maxPixels = kMaxPixels);

}  // namespace orvo::png
