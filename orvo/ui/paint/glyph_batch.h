#pragma once

// A batch of neighbouring glyphs whose inked pixels touch (joined scripts,
// tight kerning): drawn as one image of the whole run when the text engine
// joins glyphs, so that their coverages add up once instead of blending
// twice where they overlap. The engine keeps one and lends it to text
// painting; it is empty between lines.
//
// Thread contract: UI thread only.

#include <cstdint>
#include <vector>

#include "orvo/internal/scene/scene.h"
#include "orvo/internal/text/values.h"

namespace orvo::text {
struct Font;
}

namespace orvo::ui {

struct glyphBatch {
  const text::Font* font = nullptr;
  text::Shade shade = 0;
  std::vector<uint32_t> ids;
  std::vector<float> pens;           // pen x of each glyph, device pixels
  std::vector<scene::Glyph> glyphs;  // the pending records
  text::GlyphImage last;             // the image of the last glyph

  bool empty() const { return glyphs.empty(); }
  // Empties the batch, keeping storage.
  void clear() {
    font = nullptr;
    ids.clear();
    pens.clear();
    glyphs.clear();
  }
};

}  // namespace orvo::ui
