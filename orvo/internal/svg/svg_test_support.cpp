/*
 * Parses documents and draws them into RGBA buffers for tests. The text form of render goes
 * through mustParse, so a document that does not parse fails the test but still yields a picture.
 */
#include "orvo/internal/svg/svg_test_support.h"

#include <gtest/gtest.h>

namespace orvo::svg {

uint32_t Pixels::at(int x, int y) const {
  // Rows are packed at w * 4 bytes; x and y must lie inside the picture, as nothing checks them.
  const uint8_t* p = pix.data() + (static_cast<size_t>(y) * w + x) * 4;
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

Doc mustParse(std::string_view text) {
  base::Result<Doc> doc = Parse(text);
  if (!doc) {
    ADD_FAILURE() << "parse: " << doc.error().Message();
    // An empty document stands in, so the caller can carry on.
    return *Parse("<svg/>");
  }
  return *doc;
}

Pixels render(const Doc& doc, int w, int h, Color color, Stretch stretch) {
  Pixels p(w, h);
  doc.Draw(p.image(), color, stretch);
  return p;
}

Pixels render(std::string_view text, int w, int h, Color color) {
  return render(mustParse(text), w, h, color);
}

}  // namespace orvo::svg
