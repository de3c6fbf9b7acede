/*
 * Serves every engine call from constants or from the font size alone. shape gets its font through
 * font and fixedFont, which keep one font per size, and builds its line, run and glyphs in arrays
 * taken from scratch_, the storage resetScratch resets.
 */
#include "orvo/internal/text/stub_engine.h"

#include <cmath>

namespace orvo::text {

std::vector<FontFamily> stubEngine::appFamilies() { return {}; }

float stubEngine::baseline(float y) { return std::round(y); }

std::vector<Stroke> stubEngine::decorate(const decoRange&) { return {}; }

std::shared_ptr<const Font> fixedFont(std::map<float, std::shared_ptr<const Font>>& fonts,
                                      float size) {
  // operator[] inserts a null pointer for a new size, and f refers to that map entry, so the
  // assignment below fills the cache.
  std::shared_ptr<const Font>& f = fonts[size];
  if (!f) {
    auto made = std::make_shared<Font>();
    made->Size = size;
    made->Ascent = 0.8f * size;
    made->Descent = 0.2f * size;
    f = std::move(made);
  }
  return f;
}

std::shared_ptr<const Font> stubEngine::font(const Style& style) {
  // A zero, negative or NaN size becomes 14. This also keeps NaN out of the map, whose key order
  // it would break.
  return fixedFont(fonts, style.Size > 0 ? style.Size : 14);
}

bitmap stubEngine::glyph(const Font*, uint32_t, float, float, Shade, bool) { return {}; }

bool stubEngine::join() { return false; }

placement stubEngine::positions(const Font*, float, bool) { return {.n = 1, .round = true}; }

base::Result<void> stubEngine::registerFont(std::span<const uint8_t>, const std::string&) {
  return base::Fail(base::Error::New("orvo: this system has no text engine to add fonts to"));
}

void stubEngine::resetScratch() { scratch_.resetScratch(); }

std::span<shapedLine> stubEngine::shape(std::span<const char32_t> runes, const Style& style,
                                        std::span<const Span>, float, bool rtl, bool) {
  std::shared_ptr<const Font> f = font(style);
  // At size 14 each rune advances 7, so the third glyph starts at X = 14.
  float advance = 0.5f * f->Size;
  std::span<Glyph> glyphs = scratch_.glyphs.take(runes.size());
  for (size_t i = 0; i < runes.size(); i++) {
    glyphs[i] = Glyph{.Font = f.get(),
                      .X = advance * static_cast<float>(i),
                      .Advance = advance,
                      .RTL = rtl,
                      .Cluster = static_cast<int64_t>(i)};
  }
  auto n = static_cast<int64_t>(runes.size());
  std::span<shapedRun> runs = scratch_.runs.take(1);
  // The run shares ownership of the font that its glyphs point to by raw pointer. Empty text still
  // gives one line with one run, both from 0 to 0 and without glyphs.
  runs[0] = shapedRun{.font = f, .start = 0, .end = n, .glyphs = glyphs};
  std::span<shapedLine> lines = scratch_.lines.take(1);
  lines[0] = shapedLine{.start = 0, .end = n, .runs = runs};
  return lines;
}

// A null function makes FontFamilies skip the listing step altogether.
std::function<std::vector<FontFamily>()> stubEngine::systemFamilies() { return nullptr; }

std::pair<scene::TextParams, bool> stubEngine::textParams() { return {scene::TextParams{}, false}; }

}  // namespace orvo::text
