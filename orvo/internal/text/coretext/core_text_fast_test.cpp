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

// A word too long for a line is broken by the native breaker line after line;
// the re-wrapping path read the whole rest of it for each of those lines, so
// that a word of 640,000 letters (17,000 lines) cost five billion reads. Each
// rune is now measured a few times, not once a line; the lines are the native
// breaker's either way.
TEST(CoreTextWrap, AWordLongerThanALineIsMeasuredAFewTimesARune) {
  std::unique_ptr<coreText> e = newTestEngine();
  for (const std::u32string& text :
       {std::u32string(40'000, U'a'), U"a b " + std::u32string(40'000, U'x') + U" c d"}) {
    uint64_t before = e->wrapMeasured();
    std::span<shapedLine> lines = e->shape(text, dejaVu(), {}, 300, false, false);
    ASSERT_GT(lines.size(), 500u);
    EXPECT_LT(e->wrapMeasured() - before, 4 * text.size()) << lines.size() << " lines";
    Span whole{.End = static_cast<int64_t>(text.size())};
    EXPECT_EQ(firstDifference(lines, e->shape(text, dejaVu(), std::span<const Span>(&whole, 1), 300,
                                              false, false)),
              "");
    e->resetScratch();
  }
  EXPECT_EQ(e->wrapStats().first, 2u);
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

// Where Core Text hands out a run's lists in place the engine reads them
// there; where it gives none it copies them. Both give the same lines, on the
// general path and on the re-wrapping one, for every kind of text.
TEST(CoreTextRuns, ReadInPlaceAsCopied) {
  std::unique_ptr<coreText> inPlace = newTestEngine();
  ASSERT_NE(inPlace, nullptr);
  ASSERT_NE(inPlace->api().CTRunGetGlyphsPtr, nullptr);
  ct::api copying = inPlace->api();
  copying.CTRunGetGlyphsPtr = nullptr;
  copying.CTRunGetPositionsPtr = nullptr;
  copying.CTRunGetAdvancesPtr = nullptr;
  copying.CTRunGetStringIndicesPtr = nullptr;
  std::unique_ptr<coreText> copied = coreText::makeWith(copying);
  std::string latin;
  for (int i = 0; i < 60; i++) latin += "office AVATAR flaw effect Wave, \"fit\" To: ";
  const std::string texts[] = {
      latin,
      "Mixed scripts: English, Ελληνικά, Русский, ไทย, हिन्दी and 日本語のテキスト",
      "Surrogates 😀😃 𝐀𝐁𝐂 𠀀𠀁 between words, 👩‍👩‍👧 joined",
      "Combining marks: e\u0301 a\u0300\u0323 n\u0303o\u0308 x\u20dd cafe\u0301",
      "Right to left: שלום עולם and مرحبا بالعالم with 123 digits",
      "中文和日本語の混在テキスト、句読点。한국어 텍스트도 있습니다",
  };
  for (const std::string& text : texts) {
    std::u32string runes = runesOf(text);
    for (float width : {0.0f, 60.0f, 210.0f, 173.0f}) {
      for (bool rtl : {false, true}) {
        auto lines = [&](coreText& e) {
          // A new typesetter, then the kept one.
          std::vector<std::pair<int64_t, int64_t>> ranges;
          std::vector<Glyph> glyphs;
          for (int pass = 0; pass < 2; pass++) {
            std::span<shapedLine> shaped = e.shape(runes, dejaVu(), {}, width, rtl, false);
            for (const shapedLine& l : shaped) {
              ranges.emplace_back(l.start, l.end);
              for (const shapedRun& r : l.runs) ranges.emplace_back(r.start, r.end);
            }
            std::vector<Glyph> more = glyphsOf(shaped);
            glyphs.insert(glyphs.end(), more.begin(), more.end());
            e.resetScratch();
          }
          return std::make_pair(ranges, glyphs);
        };
        auto [ranges, glyphs] = lines(*inPlace);
        auto [copiedRanges, copiedGlyphs] = lines(*copied);
        std::string at = text.substr(0, 24) + " at " + std::to_string(width) + (rtl ? " rtl" : "");
        EXPECT_EQ(ranges, copiedRanges) << at;
        ASSERT_EQ(glyphs.size(), copiedGlyphs.size()) << at;
        for (size_t k = 0; k < glyphs.size(); k++) {
          const Glyph& a = glyphs[k];
          const Glyph& b = copiedGlyphs[k];
          EXPECT_TRUE(a.ID == b.ID && a.X == b.X && a.Y == b.Y && a.Advance == b.Advance &&
                      a.Cluster == b.Cluster && a.RTL == b.RTL && a.Object == b.Object &&
                      (a.Font == nullptr) == (b.Font == nullptr))
              << at << ", glyph " << k;
          if (a.Font != nullptr && b.Font != nullptr) {
            EXPECT_EQ(a.Font->Size, b.Font->Size);
          }
        }
      }
    }
  }
  EXPECT_GT(inPlace->wrapStats().first, 0u);
  EXPECT_EQ(inPlace->wrapStats(), copied->wrapStats());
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
