/*
 * Pins the boundary queries, the rune classes, the line-break flags and the language tag rules to
 * small texts whose offsets can be counted by hand. Offsets count runes, not bytes or UTF-16
 * units.
 */
#include "orvo/internal/text/unicode/boundaries.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvo::text {
namespace {

using std::literals::operator""sv;

std::vector<int64_t> graphemes(std::u32string_view text) {
  Boundaries b;
  b.Reset(text);
  // The optional holds a value here because Reset has just run.
  return *b.GraphemeOffsets();
}

TEST(Boundaries, Graphemes) {
  EXPECT_EQ(graphemes(U""), (std::vector<int64_t>{0}));
  EXPECT_EQ(graphemes(U"e\u0301"), (std::vector<int64_t>{0, 2}));
  // CR LF is one cluster (2 to 4), and so is the pair of regional indicators (4 to 6).
  EXPECT_EQ(graphemes(U"ab\r\n\U0001F1E9\U0001F1EA"), (std::vector<int64_t>{0, 1, 2, 4, 6}));
  Boundaries never;
  EXPECT_FALSE(never.GraphemeOffsets().has_value());

  // A named string, since Boundaries keeps only a span of it and a temporary would be gone before
  // the queries.
  std::u32string text = U"ae\u0301b";
  Boundaries b;
  b.Reset(text);
  EXPECT_EQ(b.NextGrapheme(1), 3);
  EXPECT_EQ(b.NextGrapheme(4), 4);  // at the last boundary: the rune count
  // From a negative position the first greater boundary is 0 itself.
  EXPECT_EQ(b.NextGrapheme(-5), 0);
  EXPECT_EQ(b.PrevGrapheme(3), 1);
  // Position 2 lies inside the cluster from 1 to 3, so the caret goes to that cluster's start.
  EXPECT_EQ(b.PrevGrapheme(2), 1);
  EXPECT_EQ(b.PrevGrapheme(0), 0);
}

TEST(Boundaries, Words) {
  std::u32string text = U"hello, wide_world 42";
  Boundaries b;
  b.Reset(text);
  EXPECT_EQ(b.NextWord(0), 5);
  // From the comma the scan skips ", " and ends after "wide_world", which the underscore holds
  // together.
  EXPECT_EQ(b.NextWord(5), 17);
  EXPECT_EQ(b.NextWord(17), 20);
  EXPECT_EQ(b.NextWord(20), 20);
  EXPECT_EQ(b.NextWord(99), 99);
  EXPECT_EQ(b.PrevWord(20), 18);
  // Skips the space at 17 first, then walks back to the start of the word at 7.
  EXPECT_EQ(b.PrevWord(18), 7);
  EXPECT_EQ(b.PrevWord(6), 0);
  EXPECT_EQ(b.PrevWord(0), 0);
  EXPECT_EQ(b.WordAt(8), (std::pair<int64_t, int64_t>{7, 17}));
  EXPECT_EQ(b.WordAt(5), (std::pair<int64_t, int64_t>{5, 7}));  // ", "
  EXPECT_EQ(b.WordAt(-3), (std::pair<int64_t, int64_t>{0, 5}));
  // Clamped to the last rune, 19, whose word is "42".
  EXPECT_EQ(b.WordAt(500), (std::pair<int64_t, int64_t>{18, 20}));

  Boundaries empty;
  empty.Reset({});
  EXPECT_EQ(empty.WordAt(0), (std::pair<int64_t, int64_t>{0, 0}));
}

TEST(Boundaries, WordAtLineFeeds) {
  std::u32string letters = U"ab\ncd";
  Boundaries b;
  b.Reset(letters);
  EXPECT_EQ(b.WordAt(2), (std::pair<int64_t, int64_t>{2, 2}));
  EXPECT_EQ(b.WordAt(3), (std::pair<int64_t, int64_t>{3, 5}));
  std::u32string spaces = U"ab  \ncd";
  b.Reset(spaces);
  EXPECT_EQ(b.WordAt(4), (std::pair<int64_t, int64_t>{2, 4}));
}

TEST(Boundaries, CJKRunesStandAlone) {
  // Two Han runes, three Katakana and the prolonged sound mark U+30FC, each expected as a word of
  // its own.
  std::u32string text = U"\u6f22\u5b57\u30ab\u30bf\u30ab\u30fc";
  Boundaries b;
  b.Reset(text);
  for (int64_t i = 0; i < 6; i++) {
    EXPECT_EQ(b.WordAt(i), (std::pair<int64_t, int64_t>{i, i + 1})) << i;
  }
}

TEST(Boundaries, WordClasses) {
  EXPECT_TRUE(IsWordRune(U'_'));
  EXPECT_TRUE(IsWordRune(U'\u00e9'));
  EXPECT_TRUE(IsWordRune(U'\u0664'));  // Arabic-Indic digit four
  EXPECT_FALSE(IsWordRune(U'\u0301'));
  EXPECT_FALSE(IsWordRune(U'-'));
  EXPECT_FALSE(WordBoundary(U'a', U'_'));
  EXPECT_TRUE(WordBoundary(U'a', U'-'));
  // Two different runes that are both outside words stay in one stretch.
  EXPECT_FALSE(WordBoundary(U' ', U'-'));
  EXPECT_TRUE(StandsAlone(U'\u30fc'));
  EXPECT_TRUE(StandsAlone(U'\uff70'));
  EXPECT_TRUE(StandsAlone(U'\u6f22'));
  EXPECT_FALSE(StandsAlone(U'\u3001'));  // ideographic comma: not a word rune
  EXPECT_FALSE(StandsAlone(U'\uac00'));  // Hangul
  EXPECT_TRUE(WordBoundary(U'\u6f22', U'\u5b57'));
}

TEST(Boundaries, LineBreakFlags) {
  segmenter seg;
  std::u32string text = U"a b";
  // Entry 2 is the break after the space, entry 3 the end of the text.
  EXPECT_EQ(lineBreaks(seg, {}, text), (std::vector<bool>{false, false, true, true}));
  // Ten stale true flags must shrink to three fresh ones.
  std::vector<bool> reused(10, true);
  EXPECT_EQ(lineBreaks(seg, std::move(reused), U"ab"sv), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(lineBreaks(seg, {}, U""sv), (std::vector<bool>{false}));
  // A soft hyphen allows a break after it.
  EXPECT_EQ(lineBreaks(seg, {}, U"ab\u00adcd"sv),
            (std::vector<bool>{false, false, false, true, false, true}));
}

TEST(Boundaries, Languages) {
  EXPECT_TRUE(writesHan("zh-Hant"));
  // Covers upper case and the underscore separator together.
  EXPECT_TRUE(writesHan("YUE_hk"));
  EXPECT_TRUE(writesHan("ja"));
  EXPECT_FALSE(writesHan("en"));
  // Tags match whole, so "jav" does not count as "ja".
  EXPECT_FALSE(writesHan("jav"));
  const char32_t i[] = {U'i'};
  const char32_t eAcute[] = {U'\u00e9'};
  const char32_t aMacron[] = {U'\u0100'};
  EXPECT_TRUE(languageShapes(i, "TR-tr"));
  EXPECT_TRUE(languageShapes(i, "crh"));
  EXPECT_FALSE(languageShapes(eAcute, "en"));
  // U+0100 is the first rune above the 0xFF limit for tags that are not Han; U+00E9 above stays
  // under it.
  EXPECT_TRUE(languageShapes(aMacron, "en"));
  EXPECT_TRUE(languageShapes(eAcute, "ja"));
  EXPECT_FALSE(languageShapes(i, "ja"));
  // An empty tag answers false before the runes are looked at.
  EXPECT_FALSE(languageShapes(aMacron, ""));
}

}  // namespace
}  // namespace orvo::text
