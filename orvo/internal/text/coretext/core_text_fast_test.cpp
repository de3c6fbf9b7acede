#include "orvo/internal/text/coretext/core_text_fast.h"

#include <gtest/gtest.h>

#include "orvo/internal/text/coretext/core_text_engine.h"
#include "orvo/internal/text/coretext/core_text_test_support.h"

namespace orvo::text::coretext {
namespace {

Style dejaVu() {
  Style s;
  s.Family = "DejaVu Sans";
  s.Size = 13;
  return s;
}

TEST(CoreTextNumbers, ShortNumbersTakeTheNumberPath) {
  std::unique_ptr<coreText> e = newTestEngine();
  struct Case {
    const char32_t* text;
    bool fast;
  };
  const Case cases[] = {{U"1,234.56", true}, {U"-12%", true},
                        {U"$5", true},       {U"1e5", false},
                        {U"12 345", false},  {U"123456789012345678901234567890123", false}};
  for (const Case& c : cases) {
    uint64_t before = e->numberStats().first;
    std::span<shapedLine> lines =
        e->shape(std::u32string_view(c.text), dejaVu(), {}, 0, false, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(e->numberStats().first - before, c.fast ? 1u : 0u) << "case " << c.fast;
    e->resetScratch();
  }
  Style spaced = dejaVu();
  spaced.LetterSpacing = 1;
  Style featured = dejaVu();
  featured.Features = "tnum";
  for (const Style& s : {spaced, featured}) {
    uint64_t before = e->numberStats().first;
    e->shape(std::u32string_view(U"42"), s, {}, 0, false, false);
    EXPECT_EQ(e->numberStats().first, before);
  }
}

TEST(CoreTextNumbers, NumberLinesMatchFullShaping) {
  std::unique_ptr<coreText> e = newTestEngine();
  std::u32string text = U"1,234.56";
  std::span<shapedLine> fast = e->shape(text, dejaVu(), {}, 0, false, false);
  std::vector<Glyph> fastGlyphs;
  for (const Glyph& g : fast[0].runs[0].glyphs) fastGlyphs.push_back(g);
  std::span<shapedLine> lines = e->shape(text, dejaVu(), {}, 0, false, false);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].runs.size(), 1u);
  ASSERT_EQ(lines[0].runs[0].glyphs.size(), text.size());
  EXPECT_EQ(e->numberStats().second, 2u);  // both checked against full shaping, and agreed
}

TEST(CoreTextNumbers, ChecksStopAfter32AgreementsUntilThe256th) {
  std::unique_ptr<coreText> e = newTestEngine();
  for (int i = 0; i < 40; i++) {
    std::u32string text;
    for (char c : std::to_string(1000 + i)) text += static_cast<char32_t>(c);
    e->shape(text, dejaVu(), {}, 0, false, false);
    e->resetScratch();
  }
  EXPECT_EQ(e->numberStats(), std::make_pair(uint64_t{40}, uint64_t{32}));
  for (int i = 40; i < 256; i++) {
    e->shape(std::u32string_view(U"7"), dejaVu(), {}, 0, false, false);
    e->resetScratch();
  }
  EXPECT_EQ(e->numberStats(), std::make_pair(uint64_t{256}, uint64_t{33}));
}

TEST(CoreTextNumbers, TooWideNumbersWrapOnTheGeneralPath) {
  std::unique_ptr<coreText> e = newTestEngine();
  std::span<shapedLine> lines =
      e->shape(std::u32string_view(U"1234567890"), dejaVu(), {}, 10, false, false);
  EXPECT_GT(lines.size(), 1u);
  EXPECT_EQ(e->numberStats().first, 0u);
}

TEST(CoreTextWrap, RewrapsKeptLatinParagraphs) {
  std::unique_ptr<coreText> e = newTestEngine();
  std::u32string text = U"Hello world again";
  std::span<shapedLine> once = e->shape(text, dejaVu(), {}, 500, false, false);
  ASSERT_EQ(once.size(), 1u);
  e->resetScratch();
  // Wide enough for "Hello world" only.
  std::span<shapedLine> lines = e->shape(text, dejaVu(), {}, 80, false, false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].end, 12);
  EXPECT_EQ(lines[1].start, 12);
  std::pair<uint64_t, uint64_t> stats = e->wrapStats();
  EXPECT_EQ(stats.first, 2u);
  EXPECT_EQ(stats.second, 2u);
}

TEST(CoreTextWrap, LongWordsAndHyphensGoToTheNativeBreaker) {
  std::unique_ptr<coreText> e = newTestEngine();
  std::u32string text = U"a well-known extraordinarily long word";
  for (float width : {20.f, 45.f, 70.f}) {
    std::span<shapedLine> lines = e->shape(text, dejaVu(), {}, width, false, false);
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines.back().end, static_cast<int64_t>(text.size()));
    for (size_t i = 1; i < lines.size(); i++) EXPECT_EQ(lines[i].start, lines[i - 1].end);
    e->resetScratch();
  }
  EXPECT_EQ(e->wrapStats().first, e->wrapStats().second);
}

TEST(CoreTextWrap, PlainWords) {
  EXPECT_TRUE(plainWord(std::u32string_view(U"(don't).")));
  EXPECT_TRUE(plainWord(std::u32string_view(U"abc123")));
  EXPECT_FALSE(plainWord(std::u32string_view(U"well-known")));
  EXPECT_FALSE(plainWord(std::u32string_view(U"\"\".")));
  EXPECT_FALSE(plainWord(std::u32string_view(U"")));
}

}  // namespace
}  // namespace orvo::text::coretext
