/*
 * Helpers for text tests: a System built around a fake engine the test can still observe, and
 * conversions of layouts, glyphs and atlas pixels into plain values to compare.
 */
#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/text/test_support.h"

namespace orvo::text {

TestSystem::TestSystem(testengine::Options options) {
  auto made = std::make_unique<testengine::Engine>(std::move(options));
  engine = made.get();
  // The shared holder keeps the lambda copyable although the engine is move-only; the first call
  // empties it, so a second would return null.
  auto handed = std::make_shared<std::unique_ptr<text::engine>>(std::move(made));
  system = detail::newSystem([handed] { return std::move(*handed); });
}

std::u32string lineText(const Layout& l, const Line& line) {
  return std::u32string(l.Runes.begin() + line.Start, l.Runes.begin() + line.End);
}

std::u32string glyphText(const Line& line) {
  std::u32string out;
  // Reads back as text because the test engine uses the rune as glyph ID; an "fi" ligature comes
  // back as the single U+FB01.
  for (const Glyph& g : line.Glyphs) out.push_back(static_cast<char32_t>(g.ID));
  return out;
}

std::vector<std::pair<int64_t, int64_t>> lineRanges(const Layout& l) {
  std::vector<std::pair<int64_t, int64_t>> out;
  for (const Line& line : l.Lines) out.emplace_back(line.Start, line.End);
  return out;
}

std::vector<uint8_t> pixelsOf(const System& s, const GlyphImage& image) {
  const scene::Atlas& atlas = *s.MaskAtlas;
  std::vector<uint8_t> out;
  for (int y = 0; y < image.H; y++) {
    auto at = atlas.Pix.begin() + static_cast<ptrdiff_t>(image.Y + y) * atlas.W + image.X;
    out.insert(out.end(), at, at + image.W);
  }
  return out;
}

}  // namespace orvo::text
