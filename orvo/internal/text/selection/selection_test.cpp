#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/internal/text/test_support.h"

namespace orvo::text {
namespace {

constexpr float kNewlineBox = 20.0f / 3;  // the newline box: a third of the font size

// Widths that come out of merging are sums of floats: compare them closely.
void expectRects(const std::vector<Rect>& got, const std::vector<Rect>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_FLOAT_EQ(got[i].X, want[i].X) << i;
    EXPECT_FLOAT_EQ(got[i].Y, want[i].Y) << i;
    EXPECT_FLOAT_EQ(got[i].W, want[i].W) << i;
    EXPECT_FLOAT_EQ(got[i].H, want[i].H) << i;
  }
}

TEST(Selection, OneLineAndEitherOrder) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "abcd", .Style = size20()});
  std::vector<Rect> want = {Rect{10, 0, 20, 20}};
  EXPECT_EQ(l->Selection(1, 3), want);
  EXPECT_EQ(l->Selection(3, 1), want);
  EXPECT_TRUE(l->Selection(2, 2).empty());
  expectRects(l->SelectionOn(2, 2, ToEnd::Yes), {Rect{20, 0, 20 + kNewlineBox, 20}});
  EXPECT_TRUE(l->Selection(-5, 0).empty());
  EXPECT_EQ(l->Selection(3, 99), (std::vector<Rect>{Rect{30, 0, 10, 20}}));
}

TEST(Selection, LinesAndNewlineBoxes) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "aa bb\ncc", .Style = size20(), .Width = 30});
  // Three lines: a soft wrap after "aa ", a hard break after "bb".
  expectRects(l->Selection(1, 7),
              {Rect{10, 0, 10, 20}, Rect{0, 20, 20 + kNewlineBox, 20}, Rect{0, 40, 10, 20}});
  // toEnd adds a box after the last line.
  std::vector<Rect> got = l->SelectionVisual(7, 0, ToEnd::Yes);
  ASSERT_EQ(got.size(), 3u);
  expectRects({got[2]}, {Rect{0, 40, 20 + kNewlineBox, 20}});
  // Rectangles are appended after what the list held, and never merged into it.
  std::vector<Rect> start = {Rect{0, 0, 100, 20}};
  got = l->AppendSelection(start, 0, 1, ToEnd::No);
  EXPECT_EQ(got, (std::vector<Rect>{Rect{0, 0, 100, 20}, Rect{0, 0, 10, 20}}));
}

TEST(Selection, RightToLeftNewlineBoxIsLeftOfTheLine) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "\u05d0\u05d1\n\u05d2", .Style = size20(), .Width = 100});
  std::vector<Rect> got = l->Selection(0, 3);
  ASSERT_FALSE(got.empty());
  expectRects({got[0]}, {Rect{80 - kNewlineBox, 0, 20 + kNewlineBox, 20}});
}

TEST(Selection, LigatureShares) {
  TestSystem ts(testengine::Options{.ligatures = true});
  auto l = ts.layout(Params{.Text = "fi", .Style = size20()});
  EXPECT_EQ(l->Selection(0, 1), (std::vector<Rect>{Rect{0, 0, 5, 20}}));
  EXPECT_EQ(l->Selection(1, 2), (std::vector<Rect>{Rect{5, 0, 5, 20}}));

  // A right-to-left ligature: its first rune is its right half.
  Layout rtl;
  rtl.Runes = {U'\u0644', U'\u0627'};
  Line line{.Width = 20, .Height = 20, .Start = 0, .End = 2, .RTL = true};
  line.Glyphs = {Glyph{.X = 0, .Advance = 20, .RTL = true, .Cluster = 0, .Runes = 2}};
  rtl.Lines = {line};
  EXPECT_EQ(rtl.Selection(0, 1), (std::vector<Rect>{Rect{10, 0, 10, 20}}));
}

TEST(Selection, MixedDirections) {
  TestSystem ts;
  // Visually: a b | dalet gimel bet alef, each 10 wide.
  auto l = ts.layout(Params{.Text = "ab\u05d0\u05d1\u05d2\u05d3", .Style = size20()});
  EXPECT_EQ(l->Selection(2, 4), (std::vector<Rect>{Rect{40, 0, 20, 20}}));
  EXPECT_EQ(l->Selection(1, 4), (std::vector<Rect>{Rect{10, 0, 10, 20}, Rect{40, 0, 20, 20}}));
  EXPECT_EQ(l->Selection(0, 6), (std::vector<Rect>{Rect{0, 0, 60, 20}}));

  // The visual stretch from x 10 to x 40 covers b, gimel and dalet.
  std::vector<Range> ranges = l->SelectionRanges(down(1), down(4));
  EXPECT_EQ(ranges, (std::vector<Range>{{1, 2}, {4, 6}}));
  EXPECT_EQ(l->SelectionRanges(down(4), down(1)), ranges);
}

TEST(Selection, Ranges) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "aa bb\ncc", .Style = size20(), .Width = 30});
  // A whole line.
  EXPECT_EQ(l->SelectionRanges(down(3), up(5)), (std::vector<Range>{{3, 5}}));
  // Across the soft wrap nothing is added for the wrap: the space that ends the
  // upper line has no glyph there, so no width to select.
  EXPECT_EQ(l->SelectionRanges(down(1), down(4)), (std::vector<Range>{{1, 2}, {3, 4}}));
  auto kept =
      ts.layout(Params{.Text = "aa bb\ncc", .Style = size20(), .Width = 30, .KeepSpaces = true});
  EXPECT_EQ(kept->SelectionRanges(down(1), down(4)), (std::vector<Range>{{1, 4}}));
  // Across the hard break: the line feed.
  EXPECT_EQ(l->SelectionRanges(down(4), down(7)), (std::vector<Range>{{4, 7}}));
  EXPECT_TRUE(l->SelectionRanges(down(2), down(2)).empty());
  EXPECT_TRUE(Layout{}.SelectionRanges(down(0), down(1)).empty());
  EXPECT_TRUE(Layout{}.Selection(0, 1).empty());
}

// The ranges of a selection ask for the line of each grapheme they cover,
// which was found by reading every line above it: selecting the whole of
// 2,000 short paragraphs read eight million lines, of a word of 20,000 runes
// wrapped 2,000 times forty million (a megabyte, billions), where a few dozen
// a grapheme do.
TEST(Selection, RangesReadAFewLinesAGrapheme) {
  struct wholeText {
    std::string text;
    float width;
    std::vector<Range> want;
  };
  std::string paragraphs;
  for (int i = 0; i < 2'000; i++) paragraphs += "ab\n";
  const std::vector<wholeText> cases = {
      {paragraphs, 0, {{0, 6'000}}},
      {std::string(20'000, 'a'), 100, {{0, 20'000}}},
  };
  for (const wholeText& c : cases) {
    TestSystem ts;
    auto l = ts.layout(Params{.Text = c.text, .Style = size20(), .Width = c.width});
    ASSERT_GE(l->Lines.size(), 2'000u);
    const auto n = std::ssize(l->Runes);
    EXPECT_EQ(l->SelectionRanges(down(0), up(n)), c.want);
    EXPECT_LT(l->linesRead, 64u * static_cast<uint64_t>(n)) << l->Lines.size() << " lines";
  }
}

// A paragraph's inline pieces each ask for the rectangles of their own range:
// the lines a range asks about are its own and a few more, found by halving.
TEST(Selection, RectanglesOfARangeReadAFewLinesBesideItsOwn) {
  std::string paragraphs;
  for (int i = 0; i < 2'000; i++) paragraphs += "ab\n";
  TestSystem ts;
  auto l = ts.layout(Params{.Text = paragraphs, .Style = size20()});
  ASSERT_GE(l->Lines.size(), 2'000u);
  for (int i = 0; i < 2'000; i++) {
    const Line& line = l->Lines[static_cast<size_t>(i)];
    expectRects(l->SelectionOn(3 * i, 3 * i + 2, ToEnd::No), {Rect{0, line.Y, 20, line.Height}});
  }
  EXPECT_LT(l->linesRead, 64u * 2'000u);
}

}  // namespace
}  // namespace orvo::text
