/*
 * Lays out short texts and checks the line ranges, widths and glyphs that come out, so balancing,
 * lone-word repair and truncation run through the whole layout; lineWords is called directly.
 * Ranges are half-open rune offsets and take in a line's trailing space. The expected numbers rest
 * on the test engine's measures at size 20: a letter takes 10 and a space 5.
 */
#include "orvo/internal/text/lines/pretty.h"

#include <gtest/gtest.h>

#include <string_view>

#include "orvo/internal/text/span_string.h"
#include "orvo/internal/text/test_support.h"

namespace orvo::text {
namespace {

using std::literals::operator""sv;
using Ranges = std::vector<std::pair<int64_t, int64_t>>;

// At 140 the first three words take 130 and d would make 145, so d wraps alone. Balanced, the
// first line takes 40 + 5 + 40 = 85, its trailing space not counted, and the second 40 + 5 + 10 =
// 55.
TEST(Balance, MovesWordsDownWithoutAddingLines) {
  TestSystem ts;
  Params p{.Text = "aaaa bbbb cccc d", .Style = size20(), .Width = 140};
  EXPECT_EQ(lineRanges(*ts.layout(p)), (Ranges{{0, 15}, {15, 16}}));
  p.Balance = true;
  auto l = ts.layout(p);
  EXPECT_EQ(lineRanges(*l), (Ranges{{0, 10}, {10, 16}}));
  EXPECT_EQ(l->Lines[0].Width, 85);
  EXPECT_EQ(l->Lines[1].Width, 55);
}

// Each word takes 80 and may not be broken, so both overflow the 30. The count of 1 shows that no
// trial width was shaped.
TEST(Balance, NoSearchWhenTheFirstBoundIsTheWidth) {
  TestSystem ts;
  Params p{.Text = "aaaaaaaa bbbbbbbb",
           .Style = size20(),
           .Width = 30,
           .NoBreakWords = true,
           .Balance = true};
  auto l = ts.layout(p);
  EXPECT_EQ(lineRanges(*l), (Ranges{{0, 9}, {9, 17}}));
  EXPECT_EQ(ts.engine->shapeCalls, 1);
}

TEST(Balance, SkippedWhereItCannotApply) {
  // One line; no width; fewer lines may be shown than the paragraph has: the
  // engine is asked exactly as often as without Balance.
  for (Params p :
       {Params{.Text = "aa", .Style = size20(), .Width = 140},
        Params{.Text = "aaaa bbbb cccc d", .Style = size20()},
        Params{.Text = "aaaa bbbb cccc d", .Style = size20(), .Width = 140, .MaxLines = 1}}) {
    // A system of its own for each run lets both counts start from the same state.
    TestSystem plain;
    plain.system->Shape(p);
    TestSystem balanced;
    p.Balance = true;
    balanced.system->Shape(p);
    EXPECT_EQ(balanced.engine->shapeCalls, plain.engine->shapeCalls) << p.Text;
  }
  // Balance wins over pretty lines.
  TestSystem ts;
  ts.system->UsePretty();
  auto l = ts.layout(Params{.Text = "aaaa bbbb cccc d",
                            .Style = size20(),
                            .Width = 140,
                            .Balance = true,
                            .Pretty = true});
  EXPECT_EQ(lineRanges(*l), (Ranges{{0, 10}, {10, 16}}));
}

// The first three words take 100 and d would make 115, over the 110. Moving ccc down leaves 65
// above 45.
TEST(Pretty, RebreaksALoneLastWord) {
  TestSystem ts;
  Params p{.Text = "aaa bbb ccc d", .Style = size20(), .Width = 110, .Pretty = true};
  EXPECT_EQ(lineRanges(*ts.layout(p)), (Ranges{{0, 12}, {12, 13}}));  // not installed yet
  ts.system->UsePretty();
  auto l = ts.system->Shape(p);
  EXPECT_EQ(lineRanges(*l), (Ranges{{0, 8}, {8, 13}}));
  EXPECT_EQ(l->Lines[1].Glyphs[0].Cluster, 8);  // re-based onto the paragraph
}

// The first word fills its line with 100; the rest is the text of the test above, 11 runes later,
// and breaks the same way.
TEST(Pretty, OnlyTheLastTwoLinesChange) {
  TestSystem ts;
  ts.system->UsePretty();
  auto l = ts.layout(
      Params{.Text = "xxxxxxxxxx aaa bbb ccc d", .Style = size20(), .Width = 110, .Pretty = true});
  EXPECT_EQ(lineRanges(*l), (Ranges{{0, 11}, {11, 19}, {19, 24}}));
}

// Only a break after the hyphen could bring c company, as aaa- over bbb c, so the lone c stays.
TEST(Pretty, LeavesABreakAfterAHyphen) {
  TestSystem ts;
  ts.system->UsePretty();
  auto l = ts.layout(Params{.Text = "aaa-bbb c", .Style = size20(), .Width = 75, .Pretty = true});
  EXPECT_EQ(lineRanges(*l), (Ranges{{0, 8}, {8, 9}}));
}

// A no-break space does not hang, so it joins a and b into one word. Three words still count as 2,
// and an end of 99 is accepted for 5 runes.
TEST(Pretty, LineWords) {
  EXPECT_EQ(detail::lineWords(U"a b"sv, 0, 3), 2);
  EXPECT_EQ(detail::lineWords(U"a\u00a0b"sv, 0, 3), 1);
  EXPECT_EQ(detail::lineWords(U" \t "sv, 0, 3), 0);
  EXPECT_EQ(detail::lineWords(U"a b c"sv, 0, 99), 2);
  EXPECT_EQ(detail::lineWords(U"a b"sv, 1, 3), 1);
}

TEST(Ellipsis, ZeroRoomKeepsTheWholeRest) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "aa bb\ncc", .Style = size20(), .MaxLines = 1});
  EXPECT_EQ(glyphText(l->Lines[0]), U"aa bb\u2026");
  EXPECT_EQ(l->Lines[0].End, 5);
}

// A letter of 10 and the mark do not fit in 15. The mark is shown all the same, and the line
// covers the empty range at 0.
TEST(Ellipsis, MarkAloneWhenNothingFits) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "ab\ncd", .Style = size20(), .Width = 15, .MaxLines = 1});
  ASSERT_EQ(l->Lines.size(), 1u);
  EXPECT_EQ(glyphText(l->Lines[0]), U"\u2026");
  EXPECT_EQ(l->Lines[0].Start, 0);
  EXPECT_EQ(l->Lines[0].End, 0);
}

// The no-break space is dropped before the mark like the plain one, so End is 2, right after b.
TEST(Ellipsis, CutsWholeClustersAndTrailingSpace) {
  TestSystem ts;
  auto l =
      ts.layout(Params{.Text = "ab \u00a0cd\nx", .Style = size20(), .Width = 45, .MaxLines = 1});
  EXPECT_EQ(glyphText(l->Lines[0]), U"ab\u2026");
  EXPECT_EQ(l->Lines[0].End, 2);
  // A base letter and its mark stay together.
  l = ts.layout(Params{.Text = "abe\u0301\nx", .Style = size20(), .Width = 35, .MaxLines = 1});
  EXPECT_EQ(glyphText(l->Lines[0]), U"ab\u2026");
  // A custom mark.
  l = ts.layout(
      Params{.Text = "abcdef\nx", .Style = size20(), .Width = 45, .MaxLines = 1, .Ellipsis = ".."});
  EXPECT_EQ(glyphText(l->Lines[0]), U"ab..");
}

// Two words need 45, so each line of 30 holds one. The second line is cut from the rest of the
// paragraph, which starts at 3.
TEST(Ellipsis, WrappedParagraphCutsAtTheLastShownLine) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "aa bb cc dd", .Style = size20(), .Width = 30, .MaxLines = 2});
  ASSERT_EQ(l->Lines.size(), 2u);
  EXPECT_TRUE(l->Truncated);
  EXPECT_EQ(lineText(*l, l->Lines[0]), U"aa ");
  EXPECT_EQ(glyphText(l->Lines[1]), U"bb\u2026");
  EXPECT_EQ(l->Lines[1].Start, 3);
  EXPECT_EQ(l->Lines[1].End, 5);
}

// PaddingX counts on both sides: ab takes 20 + 10, and c would make 40, leaving too little for the
// mark. Unpadded, abc takes 30.
TEST(Ellipsis, SpanPaddingCountsIntoTheRoom) {
  TestSystem ts;
  std::string spans = EncodeSpans({Span{.End = 2, .PaddingX = 5}});
  auto l = ts.layout(
      Params{.Text = "abcd\nx", .Style = size20(), .Width = 45, .MaxLines = 1, .Spans = spans});
  EXPECT_EQ(glyphText(l->Lines[0]), U"ab\u2026");
  l = ts.layout(Params{.Text = "abcd\nx", .Style = size20(), .Width = 45, .MaxLines = 1});
  EXPECT_EQ(glyphText(l->Lines[0]), U"abc\u2026");
}

// The cut is at 3, inside the span that ends at 5, so the mark takes the span's size.
TEST(Ellipsis, MarkStyle) {
  TestSystem ts;
  std::string spans = EncodeSpans({Span{.End = 5, .Size = 30}});
  auto l = ts.layout(Params{.Text = "abc\nd", .Style = size20(), .MaxLines = 1, .Spans = spans});
  EXPECT_EQ(l->Lines[0].Glyphs.back().Size, 30);
  l = ts.layout(Params{.Text = "abc\nd", .Style = size20(), .MaxLines = 1});
  EXPECT_EQ(l->Lines[0].Glyphs.back().Size, 20);
  // A span that ends before the cut leaves the mark the base style.
  spans = EncodeSpans({Span{.End = 1, .Size = 30}});
  l = ts.layout(Params{.Text = "abc\nd", .Style = size20(), .MaxLines = 1, .Spans = spans});
  EXPECT_EQ(l->Lines[0].Glyphs.back().Size, 20);
}

// Glyphs stand in visual order from the left, so the mark comes first. Its cluster is no longer
// the -1 that ellipsize gives it.
TEST(Ellipsis, RightToLeftMarkShowsAtTheLeft) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "\u05d0\u05d1\n\u05d2", .Style = size20(), .MaxLines = 1});
  const Line& line = l->Lines[0];
  EXPECT_TRUE(line.RTL);
  EXPECT_EQ(glyphText(line), U"\u2026\u05d1\u05d0");
  EXPECT_EQ(line.Glyphs[0].Cluster, 2);  // the mark carries the line's end
}

}  // namespace
}  // namespace orvo::text
