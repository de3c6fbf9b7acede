#pragma once

// Helpers for the package's tests: parse a document and draw it into a
// freshly cleared RGBA buffer.

#include <cstdint>
#include <string_view>
#include <vector>

#include "orvo/internal/svg/doc.h"

namespace orvo::svg {

struct Pixels {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> pix;

  Pixels(int width, int height)
      : w(width), h(height), pix(static_cast<size_t>(width) * height * 4) {}
  Image image() { return {pix, static_cast<int64_t>(w) * 4, 0, 0, w, h}; }
  // The four bytes of pixel (x, y) packed as 0xRRGGBBAA.
  uint32_t at(int x, int y) const;
  bool operator==(const Pixels& o) const { return w == o.w && h == o.h && pix == o.pix; }
};

// Parses text, failing the current test when it does not parse.
Doc mustParse(std::string_view text);
// Draws the document into a cleared w x h buffer.
Pixels render(const Doc& doc, int w, int h, Color color = {0, 0, 0, 255},
              Stretch stretch = Stretch::kNo);
Pixels render(std::string_view text, int w, int h, Color color = {0, 0, 0, 255});

}  // namespace orvo::svg
