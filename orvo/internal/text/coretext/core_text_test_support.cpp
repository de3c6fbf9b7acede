/*
 * Builds engines and converts files, text and shaped lines into plain values for the tests.
 */
#include "orvo/internal/text/coretext/core_text_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/utf8.h"

namespace orvo::text::coretext {

std::unique_ptr<coreText> newTestEngine() {
  base::Result<std::unique_ptr<coreText>> e = coreText::make();
  // EXPECT_TRUE records the failure without ending the test; the caller then gets null.
  EXPECT_TRUE(e) << (e ? "" : e.error().Message());
  return e ? std::move(*e) : nullptr;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::u32string runesOf(std::string_view utf8) {
  std::u32string out;
  for (const base::RuneAt& at : base::Runes(utf8)) out += at.rune;
  return out;
}

std::vector<Glyph> glyphsOf(std::span<const shapedLine> lines) {
  std::vector<Glyph> out;
  for (const shapedLine& l : lines) {
    // Glyphs are copied, so they outlast the engine's scratch.
    for (const shapedRun& r : l.runs) out.insert(out.end(), r.glyphs.begin(), r.glyphs.end());
  }
  return out;
}

}  // namespace orvo::text::coretext
