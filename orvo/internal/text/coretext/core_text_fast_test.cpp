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

// Where two line lists first differ in any bit of a line, run or glyph; empty
// when they are the same.
std::string firstDifference(std::span<const shapedLine> a, std::span<const shapedLine> b) {
  if (a.size() != b.size())
    return "line count " + std::to_string(a.size()) + " against " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); i++) {
    std::string at = "line " + std::to_string(i);
    if (a[i].start != b[i].start || a[i].end != b[i].end) return at + " range";
    if (a[i].runs.size() != b[i].runs.size()) return at + " run count";
    for (size_t r = 0; r < a[i].runs.size(); r++) {
      const shapedRun& x = a[i].runs[r];
      const shapedRun& y = b[i].runs[r];
      if (x.font != y.font || x.start != y.start || x.end != y.end) return at + " run";
      if (x.glyphs.size() != y.glyphs.size()) return at + " glyph count";
      for (size_t g = 0; g < x.glyphs.size(); g++) {
        const Glyph& p = x.glyphs[g];
        const Glyph& q = y.glyphs[g];
        if (p.Font != q.Font || p.ID != q.ID || p.X != q.X || p.Y != q.Y ||
            p.Advance != q.Advance || p.Cluster != q.Cluster || p.RTL != q.RTL)
          return at + " glyph " + std::to_string(g);
      }
    }
  }
  return "";
}

// A kept typesetter wrapped at several widths gives, bit for bit, the lines
// the native breaker gives the same text afresh (a span over the whole text
// keeps that layout off the kept path). Texts the whole line can serve are
// wrapped from it, checks and all agreeing; the rest go to the native breaker.
TEST(CoreTextWrap, RewrapsMatchFreshLayouts) {
  // Which path wraps: the whole line, the native breaker, or either (emoji
  // come from the whole line unless the machine has a colour font for them).
  enum class Path { Whole, Native, Either };
  struct Case {
    const char* name;
    const char* text;
    Path path;
  };
  const Case cases[] = {
      {"ligatures", "office affluent fjord waffle ffi flow fifty baffled (official).", Path::Whole},
      {"marks",
       "cafe\u0301 nai\u0308ve q\u0301q\u0323 re\u0301sume\u0301 o\u0302\u0303 x\u20dd end",
       Path::Whole},
      {"astral letters", "\U0001D538\U0001D539 double \U0001D7D8 struck \U0001D53B\U0001D53C end",
       Path::Whole},
      {"right to left", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd hello world again",
       Path::Native},
      {"mixed scripts",
       "Latin \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac "
       "\u043a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430 \u4e2d\u6587 text",
       Path::Native},
      {"tabs", "one\ttwo\tthree four five six", Path::Native},
      {"emoji",
       "smile \U0001F600 wave \U0001F44B\U0001F3FD family "
       "\U0001F468\u200D\U0001F469\u200D\U0001F467 end",
       Path::Either},
  };
  for (const Case& c : cases) {
    std::unique_ptr<coreText> e = newTestEngine();
    std::u32string text = runesOf(c.text);
    Span whole;
    whole.End = static_cast<int64_t>(text.size());
    e->shape(text, dejaVu(), {}, 1000, false, false);
    e->resetScratch();
    size_t wrapped = 0;
    for (float width : {25.f, 50.f, 80.f, 130.f, 200.f}) {
      std::span<shapedLine> kept = e->shape(text, dejaVu(), {}, width, false, false);
      std::span<shapedLine> fresh =
          e->shape(text, dejaVu(), std::span<const Span>(&whole, 1), width, false, false);
      EXPECT_EQ(firstDifference(kept, fresh), "") << c.name << " at " << width;
      if (kept.size() > 1) wrapped++;
      e->resetScratch();
    }
    EXPECT_GT(wrapped, 2u) << c.name;
    std::pair<uint64_t, uint64_t> stats = e->wrapStats();
    if (c.path != Path::Either) {
      EXPECT_EQ(stats.first, c.path == Path::Whole ? 6u : 0u) << c.name;
    }
    EXPECT_EQ(stats.second, stats.first) << c.name;
  }
}

// A dropped paragraph leaves its whole line's lists to the next one set; what
// they held must not show in that paragraph's lines.
TEST(CoreTextWrap, AParagraphSetInADroppedOnesListsMatchesAFreshLayout) {
  std::unique_ptr<coreText> e = newTestEngine();
  // The same words in another order: every glyph's cluster is where the
  // other text's glyph had its own, but its letter is not.
  const std::u32string before = runesOf("brown crazy dogs jump over seven quick zebras");
  const std::u32string after = runesOf("seven quick zebras jump over brown crazy dogs");
  ASSERT_GT(e->shape(before, dejaVu(), {}, 120, false, false).size(), 1u);
  e->resetScratch();
  for (int frame = 0; frame < 10; frame++) e->endFrame();
  Span whole;
  whole.End = static_cast<int64_t>(after.size());
  for (float width : {60.f, 90.f}) {
    std::span<shapedLine> kept = e->shape(after, dejaVu(), {}, width, false, false);
    std::span<shapedLine> fresh =
        e->shape(after, dejaVu(), std::span<const Span>(&whole, 1), width, false, false);
    EXPECT_GT(kept.size(), 1u) << width;
    EXPECT_EQ(firstDifference(kept, fresh), "") << width;
    e->resetScratch();
  }
  // Every one set from its whole line, and each agreeing with the native
  // breaker, which the first layouts of a font are checked against.
  EXPECT_EQ(e->wrapStats(), std::make_pair(uint64_t{3}, uint64_t{3}));
}

TEST(CoreTextWrap, PlainWords) {
  EXPECT_TRUE(plainWord(std::u32string_view(U"(don't).")));
  EXPECT_TRUE(plainWord(std::u32string_view(U"abc123")));
  EXPECT_TRUE(plainWord(std::u32string_view(U"na\u0308ive\u0301")));
  EXPECT_FALSE(plainWord(std::u32string_view(U"\u4e2d\u6587")));
  EXPECT_FALSE(plainWord(std::u32string_view(U"a\u00A0b")));
  EXPECT_FALSE(plainWord(std::u32string_view(U"well-known")));
  EXPECT_FALSE(plainWord(std::u32string_view(U"\"\".")));
  EXPECT_FALSE(plainWord(std::u32string_view(U"")));
}

}  // namespace
}  // namespace orvo::text::coretext
