#pragma once

// The fallback engine: fixed metrics, no wrapping, nothing drawn. Every rune
// (spaces, tabs and line feeds included) is half an em wide, a font of size s
// has ascent 0.8 s and descent 0.2 s, and shape returns the whole text as one
// line. With it, layout, caches, carets and selection keep working with
// plausible geometry where Core Text cannot be loaded: text takes space on
// screen but shows no glyphs. It offers none of the optional interfaces.
//
// Thread contract: that of engine (engine.h).

#include <map>
#include <memory>

#include "orvo/internal/text/engine.h"
#include "orvo/internal/text/shape_scratch.h"

namespace orvo::text {

// The font of the given size in fonts, made on first use with fixed metrics:
// ascent 0.8 and descent 0.2 of the size, no line gap, no native handle.
std::shared_ptr<const Font> fixedFont(std::map<float, std::shared_ptr<const Font>>& fonts,
                                      float size);

class stubEngine final : public engine {
 public:
  std::vector<FontFamily> appFamilies() override;
  float baseline(float y) override;
  std::vector<Stroke> decorate(const decoRange& r) override;
  std::shared_ptr<const Font> font(const Style& style) override;
  bitmap glyph(const Font* font, uint32_t id, float scale, float subX, Shade shade,
               bool subpixel) override;
  bool join() override;
  placement positions(const Font* font, float scale, bool subpixel) override;
  base::Result<void> registerFont(std::span<const uint8_t> data,
                                  const std::string& family) override;
  void resetScratch() override;
  std::span<shapedLine> shape(std::span<const char32_t> runes, const Style& style,
                              std::span<const Span> spans, float width, bool rtl,
                              bool noBreakWords) override;
  std::function<std::vector<FontFamily>()> systemFamilies() override;
  std::pair<scene::TextParams, bool> textParams() override;

  // The scratch, for tests of its reuse.
  const shapeScratch& scratch() const { return scratch_; }

 private:
  shapeScratch scratch_;
  std::map<float, std::shared_ptr<const Font>> fonts;  // one per size, only grows
};

}  // namespace orvo::text
