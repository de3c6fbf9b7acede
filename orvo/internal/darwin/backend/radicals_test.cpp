/*
 * Checks which ideographs are reported for radicals that share their glyph in a font, first
 * confirming that the expected font is installed, since the mappings in the case table hold for
 * that font.
 */
#include "orvo/internal/darwin/backend/radicals.h"

#include <gtest/gtest.h>

#include <optional>

#include "standin/appkit/printed_pdf.h"
#include "standin/coretext/face.h"

namespace orvo::darwin::backend {
namespace {

using Answer = std::optional<std::map<char32_t, char32_t>>;

// The font is pinned by path: the first face of Noto Sans CJK, which draws
// 279 of the 329 radicals it covers with a glyph of an ideograph.
constexpr const char* kNoto = "NotoSansCJKjp-Regular";

TEST(RadicalIdeographs, NotoSansCJKIsTheFontAskedFor) {
  std::shared_ptr<standin::coretext::Face> face = standin::coretext::PostScriptFace(kNoto);
  // Fatal, because the checks below dereference face.
  ASSERT_NE(face, nullptr) << "fonts-noto-cjk is not installed (tools/setup installs it)";
  EXPECT_EQ(face->path, standin::appkit::kPrintFontPath);
  EXPECT_EQ(face->index, 0);
}

TEST(RadicalIdeographs, AnswersByGlyphOfTheFontNamedExactly) {
  struct Case {
    const char* name;
    std::string font;
    std::vector<char32_t> radicals;
    // An empty map and nullopt are different answers: U+0041 in the font yields an empty map,
    // while an unmatched name or a list with no usable code point yields nullopt.
    Answer answer;
  };
  // In the first case five radicals go in and four come back: U+2E80 is left out, not mapped to
  // itself.
  const std::vector<Case> cases = {
      {"radicals of the first range, of Extension A and of their own glyph",
       kNoto,
       {0x2E80, 0x2E8B, 0x2F00, 0x2F47, 0x2F2D},
       std::map<char32_t, char32_t>{
           {0x2E8B, 0x353E}, {0x2F00, 0x4E00}, {0x2F2D, 0x5C71}, {0x2F47, 0x65E5}}},
      {"a code point that no ideograph shares", kNoto, {0x41}, std::map<char32_t, char32_t>{}},
      {"another letter case", "notosanscjkjp-regular", {0x2F00}, std::nullopt},
      {"a font that is not installed", "NoSuchFont-Regular", {0x2F00}, std::nullopt},
      {"nothing in U+0001 to U+FFFF", kNoto, {0, 0x2F800}, std::nullopt},
      {"no radicals", kNoto, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RadicalIdeographs(c.font, c.radicals), c.answer);
  }
}

}  // namespace
}  // namespace orvo::darwin::backend
