#pragma once

// Reads a screenshot in the X Window Dump format that `xwd` writes: a
// big-endian header, the window name, the colour map, then the pixels. Only
// true-colour images of 24 or 32 bits per pixel are read, which is what a
// 24-bit display dumps.
//
//   base::Result<XwdImage> shot = ReadXwd(bytes);
//   std::uint32_t rgb = shot->Pixel(10, 20);   // 0xRRGGBB
//
// Thread contract: plain values.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace kuvo::xwindows {

struct XwdImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;  // 0xRRGGBB, row by row

  // The pixel at (x, y); Fatal outside the image.
  std::uint32_t Pixel(int x, int y) const;
};

// Fails with "xwd: ..." for a file that is cut short or of a kind not read.
[[nodiscard]] base::Result<XwdImage> ReadXwd(std::string_view bytes);

}  // namespace kuvo::xwindows
