/*
 * Turns pixel buffers into PNG bytes and back through libpng's png_image calls. Both encoders go
 * through checkPixels before encodeChecked, which hands libpng a bare pointer and so relies on the
 * length having been checked. Encode divides alpha out of a copy first, and Decode multiplies it
 * back after DecodeRaw, so the raw paths never touch colour. Failures come back as errors with the
 * offending sizes or libpng's message.
 */
#include "orvo/internal/png/png.h"

#include <png.h>

#include <algorithm>

namespace orvo::png {
namespace {

// Every count but 1 maps to RGBA, so callers refuse counts other than 1 and 4 beforehand.
png_uint_32 formatOf(int channels) { return channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA; }

base::Result<void> checkPixels(int width, int height, int channels, size_t have) {
  if (channels != 1 && channels != 4)
    return base::Fail(base::Errorf("orvo: cannot encode pixels of {} channels", channels));
  if (width <= 0 || height <= 0)
    return base::Fail(base::Errorf("orvo: cannot encode a {}x{} picture", width, height));
  // Both factors are known to be positive here, so the division below cannot be by zero. Dividing
  // also avoids the product stride * height. With width 2 and 4 channels the stride is 8: 30 bytes
  // hold 30 / 8 = 3 whole rows, so height 3 passes and 4 fails. Surplus bytes are accepted.
  size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
  if (have / stride < static_cast<size_t>(height))
    return base::Fail(
        base::Errorf("orvo: {} bytes are too few for a {}x{} picture", have, width, height));
  return base::Ok();
}

base::Result<std::string> encodeChecked(int width, int height, int channels,
                                        const uint8_t* pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = formatOf(channels);
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call writes. The row stride
  // of 0 means rows packed without padding, which is the layout checkPixels measured.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr))
    return base::Fail(base::Errorf("orvo: cannot encode PNG: {}", image.message));
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr))
    return base::Fail(base::Errorf("orvo: cannot encode PNG: {}", image.message));
  // The second call stores the number of bytes really written in size, so the string is cut to it.
  out.resize(size);
  return out;
}

}  // namespace

base::Result<std::string> Encode(int width, int height, std::span<const uint8_t> pixels) {
  if (base::Result<void> ok = checkPixels(width, height, 4, pixels.size()); !ok)
    return base::Fail(ok.error());
  size_t bytes = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
  // The division works on a copy because the caller's pixels are read-only; bytes past the last
  // row are left out.
  std::vector<uint8_t> straight(pixels.begin(),
                                pixels.begin() + static_cast<std::ptrdiff_t>(bytes));
  for (size_t i = 0; i < straight.size(); i += 4) {
    unsigned a = straight[i + 3];
    if (a == 255) continue;
    // Adding a / 2 rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128, which
    // Decode turns back into 64. Alpha 0 has no colour to recover and would divide by zero. The
    // cap handles colour above its alpha, such as 200 at alpha 100, which would give 510.
    for (size_t c = 0; c < 3; ++c)
      straight[i + c] =
          a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (straight[i + c] * 255u + a / 2) / a));
  }
  return encodeChecked(width, height, 4, straight.data());
}

base::Result<std::string> EncodeRaw(int width, int height, int channels,
                                    std::span<const uint8_t> pixels) {
  if (base::Result<void> ok = checkPixels(width, height, channels, pixels.size()); !ok)
    return base::Fail(ok.error());
  return encodeChecked(width, height, channels, pixels.data());
}

base::Result<std::pair<int, int>> Size(std::string_view png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png.empty() || !png_image_begin_read_from_memory(&image, png.data(), png.size()))
    return base::Fail(base::Errorf("orvo: not a PNG picture: {}", image.message));
  std::pair<int, int> size{static_cast<int>(image.width), static_cast<int>(image.height)};
  // A successful begin leaves libpng holding read state that finishing the read would release;
  // stopping at the header means freeing it here.
  png_image_free(&image);
  return size;
}

base::Result<Picture> DecodeRaw(std::string_view png, int channels, int64_t maxPixels) {
  if (channels != 1 && channels != 4)
    return base::Fail(base::Errorf("orvo: cannot decode into {} channels", channels));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png.empty() || !png_image_begin_read_from_memory(&image, png.data(), png.size()))
    return base::Fail(base::Errorf("orvo: not a PNG picture: {}", image.message));
  // The product is taken in 64 bits, since two 32-bit sides can overflow 32. Exactly maxPixels is
  // still accepted: with the default, 8192x8192 passes and 8193x8192 does not.
  if (int64_t{image.width} * image.height > maxPixels) {
    png_image_free(&image);
    return base::Fail(base::Errorf("orvo: a {}x{} PNG picture has more than {} pixels", image.width,
                                   image.height, maxPixels));
  }
  // The output format has to be set before PNG_IMAGE_SIZE, which derives the bytes per pixel from
  // it.
  image.format = formatOf(channels);
  Picture picture{.Width = static_cast<int>(image.width), .Height = static_cast<int>(image.height)};
  picture.Pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.Pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return base::Fail(base::Errorf("orvo: not a PNG picture: {}", image.message));
  }
  return picture;
}

base::Result<Picture> Decode(std::string_view png) {
  base::Result<Picture> picture = DecodeRaw(png, 4);
  if (!picture) return picture;
  std::vector<uint8_t>& pix = picture->Pixels;
  for (size_t i = 0; i < pix.size(); i += 4) {
    unsigned a = pix[i + 3];
    // Adding 127 rounds to nearest: 128 * 128 + 127 = 16511, and 16511 / 255 = 64. Alpha 255
    // leaves the colour unchanged and alpha 0 gives 0.
    for (size_t c = 0; c < 3; ++c) pix[i + c] = static_cast<uint8_t>((pix[i + c] * a + 127) / 255);
  }
  return picture;
}

}  // namespace orvo::png
