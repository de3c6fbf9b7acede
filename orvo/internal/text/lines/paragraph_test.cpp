#include "orvo/internal/text/lines/paragraph.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "orvo/internal/text/span_string.h"
#include "orvo/internal/text/test_support.h"

namespace orvo::text {
namespace {

// At size 20 the test engine gives letters 10, spaces 5, ideographs 20; the
// font has ascent 16 and descent 4, so lines are 20 high.

using Ranges = std::vector<std::pair<int64_t, int64_t>>;

TEST(Paragraph, EmptyText) {
  TestSystem ts;
  auto l = ts.layout(Params{.Style = Style{.Size = 20, .LineHeight = 1.5f}});
  ASSERT_EQ(l->Lines.size(), 1u);
  const Line& line = l->Lines[0];
  EXPECT_TRUE(line.Glyphs.empty());
  EXPECT_EQ(line.Start, 0);
  EXPECT_EQ(line.End, 0);
  EXPECT_EQ(line.Width, 0);
  EXPECT_EQ(line.Height, 30);  // the line height beats ascent + descent
  EXPECT_EQ(l->Height, 30);
  EXPECT_EQ(l->Width, 0);
  EXPECT_FALSE(l->Truncated);
}

TEST(Paragraph, LineFeedsAndCarriageReturns) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "a\n", .Style = size20()});
  EXPECT_EQ(lineRanges(*l), (Ranges{{0, 1}, {2, 2}}));
  EXPECT_EQ(l->Lines[1].Y, 20);
  EXPECT_EQ(l->Height, 40);

  l = ts.layout(Params{.Text = "a\r\nb", .Style = size20()});
  EXPECT_EQ(lineRanges(*l), (Ranges{{0, 2}, {3, 4}}));
  EXPECT_EQ(glyphText(l->Lines[0]), U"a");  // the carriage return has no glyph
  EXPECT_EQ(l->Lines[0].Width, 10);
}

TEST(Paragraph, TrailingWhiteSpace) {
  TestSystem ts;
  for (float width : {0.0f, 1000.0f}) {
    auto l = ts.layout(Params{.Text = "ab  ", .Style = size20(), .Width = width});
    ASSERT_EQ(l->Lines.size(), 1u);
    EXPECT_EQ(l->Lines[0].Width, 20) << width;
    EXPECT_EQ(glyphText(l->Lines[0]), U"ab");
    EXPECT_EQ(l->Lines[0].End, 4);

    l = ts.layout(Params{.Text = "ab  ", .Style = size20(), .Width = width, .KeepSpaces = true});
    EXPECT_EQ(l->Lines[0].Width, 30);
    EXPECT_EQ(glyphText(l->Lines[0]), U"ab  ");
  }
  auto l = ts.layout(Params{.Text = "ab\u00a0", .Style = size20()});
  EXPECT_EQ(glyphText(l->Lines[0]), U"ab\u00a0");
  EXPECT_EQ(l->Lines[0].Width, 25);
}

TEST(Paragraph, MaxLinesEndsWithTheMark) {
  TestSystem ts;
  for (const char* text : {"a\nb", "a\n"}) {
    auto l = ts.layout(Params{.Text = text, .Style = size20(), .MaxLines = 1});
    ASSERT_EQ(l->Lines.size(), 1u) << text;
    EXPECT_TRUE(l->Truncated);
    EXPECT_EQ(glyphText(l->Lines[0]), U"a\u2026");
    EXPECT_EQ(l->Lines[0].End, 1);
    // The mark's glyph stands for no text: it carries the line's end.
    EXPECT_EQ(l->Lines[0].Glyphs[1].Cluster, 1);
    EXPECT_EQ(l->Lines[0].Glyphs[1].Runes, 0);
  }
  auto l = ts.layout(Params{.Text = "a\nb", .Style = size20(), .MaxLines = 2});
  EXPECT_FALSE(l->Truncated);
  EXPECT_EQ(l->Lines.size(), 2u);
}

TEST(Paragraph, FirstLineIndent) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "aa bb\ncc", .Style = size20(), .Width = 50, .Indent = 20});
  // 50 - 20 leaves room for "aa " only on the first line.
  EXPECT_EQ(lineRanges(*l), (Ranges{{0, 3}, {3, 5}, {6, 8}}));
  EXPECT_EQ(l->Lines[0].X, 20);
  EXPECT_EQ(l->Lines[0].Glyphs[0].X, 20);
  EXPECT_EQ(l->Lines[1].X, 0);
  EXPECT_EQ(l->Lines[2].X, 0);  // only the text's first line
  EXPECT_EQ(l->Width, 40);

  // Right to left: the first line ends 20 before the right edge.
  l = ts.layout(Params{.Text = "\u05d0\u05d1", .Style = size20(), .Width = 100, .Indent = 20});
  EXPECT_TRUE(l->Lines[0].RTL);
  EXPECT_EQ(l->Lines[0].X + l->Lines[0].Width, 80);

  l = ts.layout(Params{.Text = "aa", .Style = size20(), .Width = 100, .Indent = -5});
  EXPECT_EQ(l->Lines[0].X, 0);
}

// An indent that is not a number counts as none, as a negative one does (and
// as the re-alignment of a cached layout takes it), where the first line and
// its glyphs were placed at NaN and the natural width of a line came out 0.
TEST(Paragraph, IndentNotGreaterThanZeroIsNone) {
  TestSystem ts;
  for (float indent : {std::numeric_limits<float>::quiet_NaN(), -5.0f}) {
    for (const char* text : {"aa bb", "\u05d0\u05d1 \u05d2"}) {
      for (float width : {0.0f, 100.0f}) {
        Params p{.Text = text, .Style = size20(), .Width = width, .Indent = 0};
        auto none = ts.system->Shape(p);
        const float natural = ts.system->NaturalWidth(p);
        p.Indent = indent;
        auto l = ts.system->Shape(p);
        SCOPED_TRACE(testing::Message() << indent << " " << text << " " << width);
        EXPECT_EQ(ts.system->NaturalWidth(p), natural);
        EXPECT_EQ(l->Width, none->Width);
        ASSERT_EQ(l->Lines.size(), none->Lines.size());
        for (size_t i = 0; i < l->Lines.size(); i++) {
          EXPECT_EQ(l->Lines[i].X, none->Lines[i].X);
          ASSERT_EQ(l->Lines[i].Glyphs.size(), none->Lines[i].Glyphs.size());
          for (size_t g = 0; g < l->Lines[i].Glyphs.size(); g++) {
            EXPECT_EQ(l->Lines[i].Glyphs[g].X, none->Lines[i].Glyphs[g].X);
          }
        }
      }
    }
  }
}

// Each paragraph cut its spans from the whole list, reading every span before
// its own: 20,000 paragraphs of a span each read 200 million spans (100,000
// paragraphs, five billion), where a span is now read about once.
TEST(Paragraph, ParagraphsReadTheSpansAboutOnce) {
  constexpr int kParagraphs = 20'000;
  std::string text;
  std::vector<Span> spans;
  for (int i = 0; i < kParagraphs; i++) {
    text += "ab\n";
    spans.push_back(Span{.End = 3 * i + 3, .Size = i % 2 == 0 ? 20.0f : 30.0f});
  }
  TestSystem ts;
  auto l = ts.system->Shape(Params{.Text = text, .Style = size20(), .Spans = EncodeSpans(spans)});
  ASSERT_EQ(l->Lines.size(), kParagraphs + 1u);
  for (int i = 0; i < kParagraphs; i++) {
    const Line& line = l->Lines[static_cast<size_t>(i)];
    ASSERT_EQ(line.Glyphs.size(), 2u) << i;
    EXPECT_EQ(line.Glyphs[1].Size, i % 2 == 0 ? 20 : 30) << i;
    EXPECT_EQ(line.Glyphs[1].X, i % 2 == 0 ? 10 : 15) << i;
  }
  EXPECT_LT(ts.data().spansRead, 4u * kParagraphs);
}

TEST(Paragraph, CentredInTheWidestLineWithoutWidth) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "aaaa\naa", .Style = size20(), .Align = AlignCenter});
  EXPECT_EQ(l->Width, 40);
  EXPECT_EQ(l->Lines[0].X, 0);
  EXPECT_EQ(l->Lines[1].X, 10);
}

TEST(Paragraph, Alignments) {
  TestSystem ts;
  struct Case {
    const char* text;
    Align align;
    float x;
  };
  for (const Case& c :
       {Case{"aa", AlignStart, 0}, Case{"aa", AlignEnd, 80}, Case{"aa", AlignLeft, 0},
        Case{"aa", AlignRight, 80}, Case{"aa", AlignCenter, 40}, Case{"aa", 9, 0},
        Case{"\u05d0\u05d1", AlignStart, 80}, Case{"\u05d0\u05d1", AlignEnd, 0},
        Case{"\u05d0\u05d1", AlignLeft, 0}}) {
    auto l = ts.layout(Params{.Text = c.text, .Style = size20(), .Width = 100, .Align = c.align});
    EXPECT_EQ(l->Lines[0].X, c.x) << c.text << " " << int(c.align);
  }
}

TEST(Paragraph, Direction) {
  const char32_t hebrew[] = {U'1', U'2', U'\u05d0'};
  const char32_t latin[] = {U'1', U'2', U'a'};
  const char32_t digits[] = {U'1', U'2', U' '};
  const char32_t arabicDigit[] = {U'\u0661', U'a'};
  EXPECT_TRUE(detail::isRTL(hebrew, false));
  EXPECT_FALSE(detail::isRTL(latin, true));
  EXPECT_TRUE(detail::isRTL(digits, true));
  EXPECT_FALSE(detail::isRTL(digits, false));
  EXPECT_TRUE(detail::isRTL(arabicDigit, false));  // a digit of the Arabic script counts

  TestSystem ts;
  auto l = ts.layout(Params{.Text = "12 \u05d0\u05d1\nab", .Style = size20(), .RTL = false});
  EXPECT_TRUE(l->Lines[0].RTL);
  EXPECT_FALSE(l->Lines[1].RTL);
}

TEST(Paragraph, InlineObjects) {
  TestSystem ts;
  std::string spans = EncodeSpans(
      {Span{.End = 1}, Span{.End = 3, .ObjectWidth = 30, .ObjectHeight = 40, .ObjectDescent = 5}});
  auto l = ts.layout(Params{.Text = "a\ufffc\ufffcb", .Style = size20(), .Spans = spans});
  const Line& line = l->Lines[0];
  ASSERT_EQ(line.Glyphs.size(), 4u);
  for (int i : {1, 2}) {
    EXPECT_TRUE(line.Glyphs[i].Object);
    EXPECT_EQ(line.Glyphs[i].Advance, 30);
    EXPECT_EQ(line.Glyphs[i].ID, 0u);
  }
  EXPECT_FALSE(line.Glyphs[0].Object);
  EXPECT_EQ(line.Ascent, 40);
  EXPECT_EQ(line.Descent, 5);
  EXPECT_EQ(line.Width, 80);
  EXPECT_EQ(line.Height, 45);
  EXPECT_EQ(line.Baseline, 40);
}

TEST(Paragraph, BaselineShift) {
  TestSystem ts;
  std::string spans = EncodeSpans({Span{.End = 1}, Span{.End = 2, .BaselineShift = 3}});
  auto l = ts.layout(Params{.Text = "ab", .Style = size20(), .Spans = spans});
  const Line& line = l->Lines[0];
  EXPECT_EQ(line.Ascent, 19);
  EXPECT_EQ(line.Descent, 4);  // 4 - 3 is below the base descent
  EXPECT_EQ(line.Glyphs[1].Y, line.Glyphs[0].Y - 3);
  EXPECT_EQ(line.Glyphs[0].Y, line.Baseline);
}

TEST(Paragraph, TabStops) {
  TestSystem ts;
  ts.system->UseTabSize();
  // A space at size 20 is 5 wide: four of them make a tab interval of 20.
  EXPECT_EQ(detail::tabStop(ts.data(), Style{.Size = 20, .TabSize = 4}), 20);
  auto l = ts.layout(Params{.Text = "a\tb", .Style = Style{.Size = 20, .TabSize = 4}});
  EXPECT_EQ(l->Lines[0].Glyphs[2].X, 20);

  TestSystem silent(testengine::Options{.spaceEm = 0});
  EXPECT_EQ(detail::tabStop(silent.data(), Style{.Size = 16, .TabSize = 4}), 16);

  // Without UseTabSize tabs get no stops.
  TestSystem plain;
  l = plain.layout(Params{.Text = "a\tb", .Style = Style{.Size = 20, .TabSize = 4}});
  EXPECT_EQ(l->Lines[0].Glyphs[2].X, 15);
}

TEST(Paragraph, JustifyOnlyWrappedLines) {
  TestSystem ts;
  ts.system->UseJustify();
  Params p{.Text = "aa bb cc dd\nee ff", .Style = size20(), .Width = 75, .Justify = true};
  auto l = ts.layout(p);
  ASSERT_EQ(l->Lines.size(), 3u);
  EXPECT_EQ(l->Lines[0].Width, 75);  // wrapped: stretched
  EXPECT_EQ(l->Lines[1].Width, 20);  // ends its paragraph
  EXPECT_EQ(l->Lines[2].Width, 45);

  p.NoWrap = true;
  EXPECT_EQ(ts.layout(p)->Lines[0].Width, 95);
  p.NoWrap = false;
  p.MaxLines = 1;
  l = ts.layout(p);
  EXPECT_TRUE(l->Truncated);
  EXPECT_LT(l->Lines[0].Width, 75);  // the last line of a truncated layout
  p.MaxLines = 0;
  p.Width = 0;
  EXPECT_EQ(ts.layout(p)->Lines[0].Width, 95);

  // Without UseJustify Justify does nothing.
  TestSystem plain;
  EXPECT_EQ(
      plain.layout(Params{.Text = "aa bb cc dd", .Style = size20(), .Width = 75, .Justify = true})
          ->Lines[0]
          .Width,
      70);
}

TEST(Paragraph, LineEndsMeetTheNextLine) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "aa bb cc\ndd", .Style = size20(), .Width = 30});
  EXPECT_EQ(lineRanges(*l), (Ranges{{0, 3}, {3, 6}, {6, 8}, {9, 11}}));
  EXPECT_EQ(lineText(*l, l->Lines[0]), U"aa ");
}

TEST(Paragraph, InvalidUTF8CountsOneRunePerByte) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "a\xff\xfe"
                                    "b",
                            .Style = size20()});
  EXPECT_EQ(l->Runes, (std::vector<char32_t>{U'a', 0xFFFD, 0xFFFD, U'b'}));
}

TEST(Paragraph, SpanHelpers) {
  std::vector<Span> spans = {Span{.End = 2}, Span{.End = 5, .BaselineShift = 1},
                             Span{.End = 4, .ObjectWidth = 3}, Span{.End = 8}};
  EXPECT_EQ(detail::spanIndex(spans, 0), 0);
  EXPECT_EQ(detail::spanIndex(spans, 2), 1);
  EXPECT_EQ(detail::spanIndex(spans, 9), 4);
  EXPECT_EQ(detail::spanAt(spans, 3), &spans[1]);
  EXPECT_EQ(detail::spanAt(spans, 0), nullptr);
  EXPECT_EQ(detail::spanAt({}, 0), nullptr);

  // Ends never go back: the third span is empty and starts at 5.
  std::vector<Span> cut = detail::cutSpans(spans, 3, 7);
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_EQ(cut[0].End, 2);
  EXPECT_EQ(cut[1].End, 2);
  EXPECT_EQ(cut[2].End, 4);
  EXPECT_TRUE(detail::cutSpans(spans, 8, 9).empty());
}

}  // namespace
}  // namespace orvo::text
