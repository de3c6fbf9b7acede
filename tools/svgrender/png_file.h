#pragma once

// PNG files of premultiplied RGBA pixels, the form the SVG renderer draws.
// Files hold straight (unpremultiplied) alpha so that viewers show them
// correctly; the conversion rounds both ways so that reading back what was
// written gives the same premultiplied bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace kuvo::svgrender {

struct Picture {
  int width = 0;
  int height = 0;
  // Premultiplied RGBA, rows of width * 4 bytes.
  std::vector<uint8_t> pix;
};

[[nodiscard]] base::Result<void> WritePNG(const std::string& path, const Picture& picture);
[[nodiscard]] base::Result<Picture> ReadPNG(const std::string& path);

}  // namespace kuvo::svgrender
