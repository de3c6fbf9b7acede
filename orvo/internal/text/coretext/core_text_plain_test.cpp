#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "orvo/internal/text/coretext/core_text_engine.h"
#include "orvo/internal/text/coretext/core_text_test_support.h"
#include "orvo/internal/text/span_string.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"

namespace orvo::text::coretext {
namespace {

constexpr char32_t kPlainFirst = 0x20;
constexpr char32_t kPlainLast = 0x7E;

Style plainStyle(std::string family, std::string features = {}, float spacing = 0) {
  return Style{
      .Family = std::move(family), .Size = 13.7f, .LetterSpacing = spacing, .Features = features};
}

uint32_t floatBits(float f) { return std::bit_cast<uint32_t>(f); }

// Which fonts and styles get plain advances: only those whose shaping of
// printable ASCII is proved to be one glyph of the font itself per rune.
TEST(CoreTextPlain, OfferedExactlyWhereTheFontProvesThem) {
  struct Case {
    const char* name;
    Style style;
    bool offered;
  };
  Style italic = plainStyle("DejaVu Sans Mono");
  italic.Italic = true;
  Style bold = plainStyle("DejaVu Sans Mono");
  bold.Weight = 700;
  const std::vector<Case> cases = {
      {"kerns AV", plainStyle("DejaVu Sans"), false},
      {"its fi ligature stays with kerning off", plainStyle("DejaVu Sans", "kern=0"), false},
      {"kerns in GPOS", plainStyle("WenQuanYi Micro Hei"), false},
      {"no Latin letters of its own", plainStyle("KacstOne"), false},
      {"monospace", plainStyle("DejaVu Sans Mono"), true},
      {"oblique face", italic, true},
      {"bold face", bold, true},
      {"letter spacing", plainStyle("DejaVu Sans Mono", "", 1.25f), true},
      {"default ligatures off", plainStyle("DejaVu Sans Mono", "liga=0"), true},
      {"discretionary ligatures on", plainStyle("DejaVu Sans Mono", "dlig"), false},
      {"the code font", plainStyle("monospace"), true},
      {"kerning and ligatures both off", plainStyle("DejaVu Sans", "kern=0, liga=0"), true},
      {"slashed zero asked for", plainStyle("FreeMono", "zero"), false},
      {"slashed zero left off", plainStyle("FreeMono"), true},
  };
  std::unique_ptr<coreText> e = newTestEngine();
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->asPlainAdvancer(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<float, 95> advances{};
    advances.fill(-1);
    EXPECT_EQ(e->plainAdvances(c.style, advances), c.offered);
    // Refused, the table is left as it was.
    if (!c.offered) {
      EXPECT_EQ(advances[0], -1);
    }
  }
}

// The advances are the very floats shaping gives each rune, alone and next
// to every other printable rune on either side.
TEST(CoreTextPlain, AdvancesAreThoseShapingGives) {
  std::unique_ptr<coreText> e = newTestEngine();
  ASSERT_NE(e, nullptr);
  Style italic = plainStyle("DejaVu Sans Mono");
  italic.Italic = true;
  Style bold = plainStyle("DejaVu Sans Mono");
  bold.Weight = 700;
  for (const Style& style :
       {plainStyle("DejaVu Sans Mono"), plainStyle("DejaVu Sans Mono", "", 1.25f), italic, bold,
        plainStyle("DejaVu Sans", "kern=0, liga=0")}) {
    SCOPED_TRACE(style.Family + " " + style.Features);
    std::array<float, 95> plain{};
    ASSERT_TRUE(e->plainAdvances(style, plain));
    for (char32_t a = kPlainFirst; a <= kPlainLast; a++) {
      e->resetScratch();
      // a, then each rune after a: every pair (a, b) and (b, a).
      std::u32string runes(1, a);
      for (char32_t b = kPlainFirst; b <= kPlainLast; b++) runes += {b, a};
      const std::vector<Glyph> glyphs = glyphsOf(e->shape(runes, style, {}, 0, false, false));
      ASSERT_EQ(glyphs.size(), runes.size());
      for (size_t i = 0; i < glyphs.size(); i++) {
        ASSERT_EQ(glyphs[i].Cluster, static_cast<int64_t>(i));
        ASSERT_EQ(floatBits(glyphs[i].Advance), floatBits(plain[runes[i] - kPlainFirst])) << i;
      }
      const std::vector<Glyph> alone =
          glyphsOf(e->shape(std::u32string(1, a), style, {}, 0, false, false));
      ASSERT_EQ(alone.size(), 1u);
      EXPECT_EQ(floatBits(alone[0].Advance), floatBits(plain[a - kPlainFirst]));
    }
    // A monospaced face: one advance for every rune, the spacing included.
    if (style.Family == "DejaVu Sans Mono") {
      EXPECT_EQ(floatBits(plain['i' - kPlainFirst]), floatBits(plain['M' - kPlainFirst]));
    }
  }
}

// NaturalWidth adds up plain advances where the engine offers them, without
// shaping, and gets the very float the shaped layout has; where a span's
// style is not plain it shapes, with the same result.
TEST(CoreTextPlain, NaturalWidthWithoutShapingIsTheLayoutsWidth) {
  std::unique_ptr<coreText> core = newTestEngine();
  ASSERT_NE(core, nullptr);
  coreText* e = core.get();
  std::unique_ptr<System> system = detail::newSystem([&] { return std::move(core); });
  const Style mono = plainStyle("DejaVu Sans Mono");
  const Style spaced = plainStyle("DejaVu Sans Mono", "", 0.75f);
  std::string longLine;
  for (int i = 0; i < 60; i++) longLine += "key_" + std::to_string(i) + " = value; ";
  struct Case {
    Params p;
    bool plain;
  };
  const std::vector<Case> cases = {
      {{.Text = "AVAWAY To Tea, row 12", .Style = mono}, true},
      {{.Text = "12345.67", .Style = mono}, true},
      {{.Text = "-42%", .Style = spaced}, true},
      {{.Text = "fi fl ffi -> != <=", .Style = mono}, true},
      {{.Text = "trailing   ", .Style = mono}, true},
      {{.Text = "trailing   ", .Style = mono, .KeepSpaces = true}, true},
      {{.Text = "~`!@#$^&*()_+{}|:\"<>?[]\\;',./", .Style = spaced}, true},
      {{.Text = "indented", .Style = mono, .Indent = 7.5f}, true},
      // A line long enough for a float sum of its advances to drift.
      {{.Text = longLine, .Style = mono}, true},
      {{.Text = "with bold",
        .Style = mono,
        .Spans = EncodeSpans({{.End = 5}, {.End = 9, .Weight = 700}})},
       true},
      {{.Text = "AV in sans",
        .Style = mono,
        .Spans = EncodeSpans({{.End = 2, .Family = "DejaVu Sans"}})},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p.Text);
    const uint64_t typesetters = e->typesettersMade();
    const uint64_t plainShapings = e->plainShapings();
    const uint64_t made = system->LayoutsMade();
    const float width = system->NaturalWidth(c.p);
    EXPECT_EQ(system->LayoutsMade(), made);
    // Typesetters beyond the one line of printable ASCII a new style shapes.
    const uint64_t shaped =
        e->typesettersMade() - typesetters - (e->plainShapings() - plainShapings);
    EXPECT_EQ(shaped == 0, c.plain);
    EXPECT_EQ(floatBits(width), floatBits(system->Shape(c.p)->Width));
  }
}

// The proof is read from a font's tables once per font and feature
// settings, and the advances shaped once per style.
TEST(CoreTextPlain, ProvedOncePerFontAndShapedOncePerStyle) {
  std::unique_ptr<coreText> e = newTestEngine();
  ASSERT_NE(e, nullptr);
  std::array<float, 95> advances{};
  const Style mono = plainStyle("DejaVu Sans Mono");
  for (int i = 0; i < 3; i++) ASSERT_TRUE(e->plainAdvances(mono, advances));
  EXPECT_EQ(e->plainProofs(), 1u);
  EXPECT_EQ(e->plainShapings(), 1u);
  // Letter spacing shapes anew over the same font and proof.
  ASSERT_TRUE(e->plainAdvances(plainStyle("DejaVu Sans Mono", "", 2), advances));
  EXPECT_EQ(e->plainProofs(), 1u);
  EXPECT_EQ(e->plainShapings(), 2u);
  // Refused fonts are not shaped, and not proved again.
  for (int i = 0; i < 2; i++) EXPECT_FALSE(e->plainAdvances(plainStyle("DejaVu Sans"), advances));
  EXPECT_EQ(e->plainProofs(), 2u);
  EXPECT_EQ(e->plainShapings(), 2u);
}

}  // namespace
}  // namespace orvo::text::coretext
