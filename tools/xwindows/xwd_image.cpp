/*
 * Decodes a dump in stages: the header words are checked, the pixel offset and the total length
 * are worked out and compared with the input, and only then are pixels read. The byte reads rely
 * on that order, having no bounds checks of their own. Pixels are stored without row padding, so
 * lookups need only the width.
 */
#include "tools/xwindows/xwd_image.h"

#include <bit>
#include <string>

namespace kuvo::xwindows {
namespace {

constexpr std::size_t kHeaderWords = 25;
constexpr std::size_t kColorSize = 12;  // pixel, red, green, blue, flags, pad

// Needs at + 3 inside b; the casts through uint8_t keep bytes from 0x80 up from sign-extending.
std::uint32_t bigEndian(std::string_view b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
}

// The value of a mask's bits, scaled to 8 bits.
std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask) {
  // With no bits set, countr_zero gives 32, and shifting a 32-bit value that far is undefined.
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  std::uint32_t v = (pixel & mask) >> shift;
  // Narrow channels are not stretched to full range: five bits of 31 become 248, while ten bits of
  // 1023 become 255.
  return bits >= 8 ? v >> (bits - 8) : v << (8 - bits);
}

}  // namespace

std::uint32_t XwdImage::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height) base::Fatal("xwd: pixel outside the image");
  return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)];
}

base::Result<XwdImage> ReadXwd(std::string_view b) {
  if (b.size() < kHeaderWords * 4) return base::Fail(base::Error::New("xwd: header cut short"));
  std::uint32_t h[kHeaderWords];
  for (std::size_t i = 0; i < kHeaderWords; ++i) h[i] = bigEndian(b, i * 4);
  const std::uint32_t headerSize = h[0], version = h[1], format = h[2], width = h[4], height = h[5],
                      byteOrder = h[7], bitsPerPixel = h[11], bytesPerLine = h[12], redMask = h[14],
                      greenMask = h[15], blueMask = h[16], colours = h[19];
  if (version != 7) return base::Fail(base::Errorf("xwd: version {} is not read", version));
  if (format != 2) return base::Fail(base::Error::New("xwd: only ZPixmap images are read"));
  if (bitsPerPixel != 32 && bitsPerPixel != 24) {
    return base::Fail(base::Errorf("xwd: {} bits per pixel are not read", bitsPerPixel));
  }
  // The size limits come before the product, which therefore stays at or below 65536; a longer
  // bytesPerLine is accepted as row padding.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
      bytesPerLine < width * (bitsPerPixel / 8)) {
    return base::Fail(base::Error::New("xwd: impossible image size"));
  }
  // A 104-byte header, no colours and one 8-byte row give start 104 and need 112.
  std::size_t start = std::size_t(headerSize) + std::size_t(colours) * kColorSize;
  std::size_t need = start + std::size_t(bytesPerLine) * height;
  if (headerSize < kHeaderWords * 4 || b.size() < need) {
    return base::Fail(base::Error::New("xwd: pixels cut short"));
  }
  XwdImage image;
  image.Width = int(width);
  image.Height = int(height);
  image.Pixels.reserve(std::size_t(width) * height);
  const std::size_t bytes = bitsPerPixel / 8;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::size_t at = start + std::size_t(y) * bytesPerLine + std::size_t(x) * bytes;
      std::uint32_t pixel = 0;
      // Bytes 00 11 22 33 become 0x33221100 for byteOrder 0, otherwise 0x00112233.
      for (std::size_t i = 0; i < bytes; ++i) {
        std::uint32_t byte = std::uint8_t(b[at + i]);
        // byteOrder 0: least significant byte first.
        pixel |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (bytes - 1 - i));
      }
      image.Pixels.push_back(channel(pixel, redMask) << 16 | channel(pixel, greenMask) << 8 |
                             channel(pixel, blueMask));
    }
  }
  return image;
}

}  // namespace kuvo::xwindows
