/*
 * Converts between the window layer's premultiplied RGBA pixels and PNG bytes through libpng's
 * simplified png_image interface. Encode divides the colour by the alpha before writing, Decode
 * multiplies it back after reading, and Size stops after the header. No state outlives a call;
 * each call fills its own png_image, whose version must be set before libpng is used.
 */
#include "orvo/window/png.h"

#include <png.h>

#include <algorithm>

namespace orvo::windowpng {

base::Result<std::string> Encode(int width, int height, std::span<const uint8_t> pixels) {
  if (width <= 0 || height <= 0)
    return base::Fail(base::Errorf("orvo: cannot encode a {}x{} picture", width, height));
  size_t stride = static_cast<size_t>(width) * 4;
  // Dividing instead of multiplying keeps a huge height from overflowing the check. For 2x2 the
  // stride is 8 and 16 bytes are needed: 15 / 8 = 1 is below 2 and fails. A longer buffer passes
  // and its tail is ignored.
  if (pixels.size() / stride < static_cast<size_t>(height))
    return base::Fail(base::Errorf("orvo: {} bytes are too few for a {}x{} picture", pixels.size(),
                                   width, height));
  // PNG keeps straight alpha.
  std::vector<uint8_t> straight(pixels.begin(), pixels.begin() + stride * height);
  // Adding a / 2 rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128. The cap
  // at 255 covers a colour larger than its alpha, and alpha 0 is answered apart because it cannot
  // divide.
  for (size_t i = 0; i < straight.size(); i += 4) {
    unsigned a = straight[i + 3];
    if (a == 255) continue;
    for (size_t c = 0; c < 3; ++c)
      straight[i + c] =
          a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (straight[i + c] * 255u + a / 2) / a));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no output buffer libpng only reports the size needed; the second call fills the string.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, straight.data(), 0, nullptr))
    return base::Fail(base::Errorf("orvo: cannot encode PNG: {}", image.message));
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, straight.data(), 0, nullptr))
    return base::Fail(base::Errorf("orvo: cannot encode PNG: {}", image.message));
  out.resize(size);
  return out;
}

base::Result<std::pair<int, int>> Size(std::string_view png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png.empty() || !png_image_begin_read_from_memory(&image, png.data(), png.size()))
    return base::Fail(base::Errorf("orvo: not a PNG picture: {}", image.message));
  std::pair<int, int> size{static_cast<int>(image.width), static_cast<int>(image.height)};
  // The begin call allocates read state that only a finishing read would release, so it is freed
  // here.
  png_image_free(&image);
  return size;
}

base::Result<Picture> Decode(std::string_view png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png.empty() || !png_image_begin_read_from_memory(&image, png.data(), png.size()))
    return base::Fail(base::Errorf("orvo: not a PNG picture: {}", image.message));
  // Set before the resize below, because PNG_IMAGE_SIZE depends on the format.
  image.format = PNG_FORMAT_RGBA;
  Picture picture{.Width = static_cast<int>(image.width), .Height = static_cast<int>(image.height)};
  picture.Pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.Pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return base::Fail(base::Errorf("orvo: not a PNG picture: {}", image.message));
  }
  // Adding 127 rounds to nearest: 128 at alpha 128 gives 16511 / 255 = 64, the value Encode
  // started from in its example. Opaque pixels come out unchanged.
  for (size_t i = 0; i < picture.Pixels.size(); i += 4) {
    unsigned a = picture.Pixels[i + 3];
    for (size_t c = 0; c < 3; ++c)
      picture.Pixels[i + c] = static_cast<uint8_t>((picture.Pixels[i + c] * a + 127) / 255);
  }
  return picture;
}

}  // namespace orvo::windowpng
