/*
 * Checks line breaking, hyphens, padding and justification against a test engine with plain
 * advances, so that expected positions can be added up by hand: at size20 a Latin letter or hyphen
 * is 10 wide, a space 5 and an ideograph 20. Some tests call the detail functions directly; others
 * run a full layout and read the built lines. Ranges are half-open rune positions and include a
 * line's trailing space or soft hyphen.
 */
#include "orvo/internal/text/lines/line_break.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "orvo/internal/text/lines/hyphens.h"
#include "orvo/internal/text/lines/justify.h"
#include "orvo/internal/text/lines/paragraph.h"
#include "orvo/internal/text/span_string.h"
#include "orvo/internal/text/test_support.h"

namespace orvo::text {
namespace {

using std::literals::operator""sv;
using Ranges = std::vector<std::pair<int64_t, int64_t>>;

Ranges ranges(const std::vector<shapedLine>& lines) {
  Ranges out;
  for (const shapedLine& l : lines) out.emplace_back(l.start, l.end);
  return out;
}

TEST(LineBreak, UnboundedIsOneEngineCall) {
  TestSystem ts;
  std::u32string_view text = U"aa\u00adbb cc"sv;
  std::vector<Span> spans = {Span{.End = 3, .PaddingX = 50}};
  hyphens h(ts.data().engine(), size20(), spans);
  // The indent, the padding and the soft hyphen would each lead to the pass loop at a positive
  // width. Zero and negative widths must return before it, and the engine gets 0 for both.
  for (float width : {0.0f, -4.0f}) {
    int calls = ts.engine->shapeCalls;
    std::vector<shapedLine> lines =
        detail::breakLines(ts.data(), text, size20(), spans, false, width, 80, false, &h);
    EXPECT_EQ(ts.engine->shapeCalls, calls + 1);
    EXPECT_EQ(ts.engine->widths.back(), 0);
    EXPECT_EQ(ranges(lines), (Ranges{{0, 8}}));
  }
  // The plain case is one call too, at the width.
  std::vector<shapedLine> lines =
      detail::breakLines(ts.data(), U"aa bb cc"sv, size20(), {}, false, 30, 0, false, nullptr);
  // "aa bb" would need 45 of the 30 available, so each word gets its own line.
  EXPECT_EQ(ranges(lines), (Ranges{{0, 3}, {3, 6}, {6, 8}}));
  EXPECT_EQ(ts.engine->widths.back(), 30);
}

TEST(LineBreak, IndentNarrowsTheFirstLineOnly) {
  TestSystem ts;
  std::vector<shapedLine> lines =
      detail::breakLines(ts.data(), U"aa bb cc"sv, size20(), {}, false, 50, 80, false, nullptr);
  EXPECT_EQ(ts.engine->widths.front(), 1);  // never 0 or negative
  // The first pass runs at width 1 and takes a single rune. The next is back at 50, where "a bb"
  // needs 35 and "a bb cc" would need 60.
  EXPECT_EQ(ranges(lines), (Ranges{{0, 1}, {1, 6}, {6, 8}}));
  // Re-based: clusters of later passes count from the paragraph start.
  EXPECT_EQ(lines[2].runs[0].glyphs[0].Cluster, 6);
  EXPECT_EQ(lines[2].runs[0].start, 6);
}

TEST(LineBreak, OverflowingHyphenMovesTheBreak) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "ab cd\u00adef", .Style = size20(), .Width = 50});
  // The engine breaks after the soft hyphen, as "ab cd" is 45 wide, but the hyphen makes it 55.
  // Reshaping at 50 - 10 = 40 moves the break to the space, and the second pass starts at rune 3.
  EXPECT_EQ(lineRanges(*l), (Ranges{{0, 3}, {3, 8}}));
  // The soft hyphen inside the second line is an invisible zero-width glyph.
  EXPECT_EQ(glyphText(l->Lines[1]), U"cd\u0000ef"sv);
  EXPECT_EQ(l->Lines[1].Width, 40);

  // With room for the hyphen the break stays at the soft hyphen.
  l = ts.layout(Params{.Text = "ab cd\u00adef", .Style = size20(), .Width = 55});
  // 45 + 10 is exactly 55, and a line as wide as the room still fits.
  EXPECT_EQ(lineRanges(*l), (Ranges{{0, 6}, {6, 8}}));
  EXPECT_EQ(glyphText(l->Lines[0]), U"ab cd-");
  EXPECT_EQ(l->Lines[0].Width, 55);
  // The shown hyphen carries the position of the soft hyphen it stands for.
  EXPECT_EQ(l->Lines[0].Glyphs.back().Cluster, 5);
}

TEST(LineBreak, HyphenOverflowsWithoutAnEarlierOpportunity) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "abcd\u00adefgh", .Style = size20(), .Width = 45});
  // "abcd-" needs 50 of 45. Reshaping at 35 can only split inside "abcd", which is no opportunity,
  // so the first break is kept and the line is 5 too wide.
  EXPECT_EQ(lineRanges(*l), (Ranges{{0, 5}, {5, 9}}));
  EXPECT_EQ(glyphText(l->Lines[0]), U"abcd-");
  EXPECT_EQ(l->Lines[0].Width, 50);
}

TEST(LineBreak, SoftHyphenInsideALineClosesUp) {
  // The engine gives the soft hyphen a width of 6 here, so c starts at 26 and d at 36 before place
  // removes it.
  TestSystem ts(testengine::Options{.softHyphenAdvance = 6});
  auto l = ts.layout(Params{.Text = "ab\u00adcd", .Style = size20()});
  const Line& line = l->Lines[0];
  ASSERT_EQ(line.Glyphs.size(), 5u);
  // An invisible glyph has neither a font nor an advance, but keeps its place in the list.
  EXPECT_EQ(line.Glyphs[2].Font, nullptr);
  EXPECT_EQ(line.Glyphs[2].Advance, 0);
  EXPECT_EQ(line.Glyphs[2].X, 20);
  EXPECT_EQ(line.Glyphs[3].X, 20);  // closed up by the soft hyphen's former 6
  EXPECT_EQ(line.Glyphs[4].X, 30);
  EXPECT_EQ(line.Width, 40);
}

// The soft hyphens of a line become invisible glyphs, each replaced in its
// run's list, which moved every glyph after it twice: a line of 20,000 soft
// hyphens moved 1.2 billion glyphs (a megabyte of them, hundreds of
// billions), where each glyph is now written once.
TEST(LineBreak, SoftHyphensOfALongLineMoveEachGlyphOnce) {
  TestSystem ts;
  std::u32string text;
  for (int i = 0; i < 20'000; i++) text += U"ab\u00ad";
  hyphens h(ts.data().engine(), size20(), {});
  // Width 0 keeps all 60,000 runes on one line, so the index of a glyph below is also its rune
  // position.
  std::vector<shapedLine> lines =
      detail::breakLines(ts.data(), text, size20(), {}, false, 0, 0, false, &h);
  ASSERT_EQ(lines.size(), 1u);
  detail::shapedStore store;
  shapedLine placed = h.place(lines[0], text, /*hyphenate=*/false, /*rtl=*/false, store);
  // One write per glyph makes 60,000, well under the limit of 120,000; moving the tail for each
  // soft hyphen would go far beyond it.
  EXPECT_LT(h.glyphsMoved, 2 * text.size());
  ASSERT_EQ(placed.runs.size(), 1u);
  std::span<const Glyph> glyphs = placed.runs[0].glyphs;
  ASSERT_EQ(glyphs.size(), text.size());
  // Every third glyph, starting with index 2, is a soft hyphen and must sit at the right edge of
  // the letter before it.
  for (size_t i = 2; i < glyphs.size(); i += 3) {
    EXPECT_EQ(glyphs[i].Font, nullptr) << i;
    EXPECT_EQ(glyphs[i].Cluster, static_cast<int64_t>(i)) << i;
    EXPECT_EQ(glyphs[i].X, glyphs[i - 1].X + glyphs[i - 1].Advance) << i;
  }
}

TEST(LineBreak, LastLineNeverShowsAHyphen) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "ab\u00ad\ncd", .Style = size20()});
  // The newline ends the paragraph, so the soft hyphen in front of it does not split a word.
  EXPECT_EQ(glyphText(l->Lines[0]), U"ab\u0000"sv);
  // Nor does the last line of a truncated paragraph.
  l = ts.layout(Params{.Text = "abcd\u00adefgh", .Style = size20(), .Width = 45, .MaxLines = 1});
  EXPECT_TRUE(l->Truncated);
  // The ellipsis stands in the place of both the d and the hyphen.
  EXPECT_EQ(glyphText(l->Lines[0]), U"abc\u2026");
}

TEST(LineBreak, HyphenWithoutAnEngineGlyph) {
  // With no glyph to replace, place has to add the hyphen itself, at the right edge of four
  // letters: 4 * 10 = 40.
  TestSystem ts(testengine::Options{.softHyphenGlyph = false});
  auto l = ts.layout(Params{.Text = "abcd\u00adefgh", .Style = size20(), .Width = 55});
  EXPECT_EQ(glyphText(l->Lines[0]), U"abcd-");
  EXPECT_EQ(l->Lines[0].Glyphs.back().X, 40);

  // Right to left: left of the leftmost glyph, first in visual order. (Arabic,
  // as Hebrew letters keep a following hyphen on their line.)
  l = ts.layout(
      Params{.Text = "\u0627\u0628\u062a\u062b\u00ad\u062c\u062d", .Style = size20(), .Width = 55});
  const Line& line = l->Lines[0];
  EXPECT_TRUE(line.RTL);
  EXPECT_EQ(glyphText(line), U"-\u062b\u062a\u0628\u0627");
  // Rune 4 is the soft hyphen, last of the line in the text but first from the left.
  EXPECT_EQ(line.Glyphs[0].Cluster, 4);
  EXPECT_TRUE(line.Glyphs[0].RTL);
  // Strictly rising x shows that the list order matches the visual order after the hyphen was
  // moved to the front.
  for (size_t i = 1; i < line.Glyphs.size(); i++) EXPECT_LT(line.Glyphs[i - 1].X, line.Glyphs[i].X);
}

TEST(LineBreak, SpanPaddingOncePerPiece) {
  TestSystem ts;
  std::string spans = EncodeSpans({Span{.End = 1}, Span{.End = 3, .PaddingX = 5}, Span{.End = 4}});
  auto l = ts.layout(Params{.Text = "abcd", .Style = size20(), .Spans = spans});
  const Line& line = l->Lines[0];
  EXPECT_EQ(line.Glyphs[0].X, 0);
  // b moves by the 5 in front of the span to 15 and c to 25. d also passes the 5 behind it, so 30
  // becomes 40, and the width is 40 + 10.
  EXPECT_EQ(line.Glyphs[1].X, 15);
  EXPECT_EQ(line.Glyphs[2].X, 25);
  EXPECT_EQ(line.Glyphs[3].X, 40);
  EXPECT_EQ(line.Width, 50);
  EXPECT_EQ(line.padding, 10);

  // Mixed directions split the span into pieces, each padded on both sides.
  std::string mixed = EncodeSpans({Span{.End = 1}, Span{.End = 3, .PaddingX = 5}, Span{.End = 4}});
  l = ts.layout(Params{.Text = "ab\u05d0\u05d1", .Style = size20(), .Spans = mixed});
  EXPECT_EQ(glyphText(l->Lines[0]), U"ab\u05d1\u05d0");
  // The span covers b and the first Hebrew letter, which stand apart because the Hebrew pair is
  // drawn reversed. Two pieces with 5 on each side add 20 to the 40 of the letters.
  EXPECT_EQ(l->Lines[0].padding, 20);
  EXPECT_EQ(l->Lines[0].Width, 60);
}

TEST(LineBreak, PaddedWidth) {
  TestSystem ts;
  std::u32string_view text = U"ab\u05d0\u05d1  "sv;
  std::vector<Span> spans = {Span{.End = 1}, Span{.End = 3, .PaddingX = 5}, Span{.End = 6}};
  std::span<shapedLine> lines = ts.data().engine().shape(text, size20(), spans, 0, false, false);
  ASSERT_EQ(lines.size(), 1u);
  auto [advance, padding] = detail::paddedWidth(0, 6, lines[0].runs, text, spans);
  EXPECT_EQ(advance, 40);  // the trailing spaces are left out
  // The visual order is a, b, rune 3, rune 2. Runes 1 and 2 share the padded span but are not
  // neighbours, so its 5 is counted four times.
  EXPECT_EQ(padding, 20);
}

TEST(LineBreak, PaddingReflowsAnOverflowingLine) {
  TestSystem ts;
  std::string spans = EncodeSpans({Span{.End = 2, .PaddingX = 10}});
  auto l = ts.layout(Params{.Text = "aa bb", .Style = size20(), .Width = 50, .Spans = spans});
  // Without padding "aa bb" is 45 and would fit in 50; with 20 of padding it is 65, so the line is
  // shaped again at 30.
  EXPECT_EQ(lineRanges(*l), (Ranges{{0, 3}, {3, 5}}));
  // Two letters and 10 on each side; the trailing space is not part of the width.
  EXPECT_EQ(l->Lines[0].Width, 40);
}

TEST(LineBreak, JustifyStretchesSpaces) {
  TestSystem ts;
  // Justification is turned on for the system before the layout that asks for it.
  ts.system->UseJustify();
  auto l =
      ts.layout(Params{.Text = "aa bb cc dd", .Style = size20(), .Width = 75, .Justify = true});
  const Line& line = l->Lines[0];
  EXPECT_EQ(line.Width, 75);
  std::vector<float> xs;
  for (const Glyph& g : line.Glyphs) xs.push_back(g.X);
  // "aa bb cc" is 70 wide, so each of its two spaces gets 2.5 of the missing 5. The glyphs after
  // the first space move by 2.5, from 25 to 27.5, and those after the second by 5, from 50 to 55.
  EXPECT_EQ(xs, (std::vector<float>{0, 10, 20, 27.5f, 37.5f, 47.5f, 55, 65}));
  EXPECT_EQ(line.Glyphs[2].Advance, 7.5f);
  EXPECT_EQ(line.Glyphs[5].Advance, 7.5f);
}

TEST(LineBreak, JustifyCJKAfterEveryIdeographButTheLast) {
  TestSystem ts;
  ts.system->UseJustify();
  auto l = ts.layout(Params{
      .Text = "\u6f22\u5b57\u6f22\u5b57\u6f22", .Style = size20(), .Width = 70, .Justify = true});
  ASSERT_EQ(l->Lines.size(), 2u);
  const Line& line = l->Lines[0];
  ASSERT_EQ(line.Glyphs.size(), 3u);
  EXPECT_EQ(line.Glyphs[0].X, 0);
  // Three ideographs fill 60 of 70, and the first two take 5 each. The second moves from 20 to 25,
  // the third from 40 to 50, and the third keeps its advance of 20.
  EXPECT_EQ(line.Glyphs[1].X, 25);
  EXPECT_EQ(line.Glyphs[2].X, 50);
  EXPECT_EQ(line.Glyphs[0].Advance, 25);
  EXPECT_EQ(line.Glyphs[1].Advance, 25);
  EXPECT_EQ(line.Glyphs[2].Advance, 20);
  EXPECT_EQ(line.Width, 70);
}

TEST(LineBreak, JustifyLeavesWhatCannotStretch) {
  // Built by hand, without the engine: three glyphs 10 wide, whose meaning depends only on the
  // runes passed along.
  Line word{.Width = 30, .Start = 0, .End = 3};
  for (int i = 0; i < 3; i++) {
    word.Glyphs.push_back(Glyph{.X = 10.0f * i, .Advance = 10, .Cluster = i, .Runes = 1});
  }
  std::u32string_view runes = U"abc"sv;
  Line copy = word;
  // 70 units are missing, but "abc" has no stretch point, so the line stays as it is.
  EXPECT_EQ(detail::justifyLine(copy, runes, 100), (std::pair<bool, float>{false, 0}));
  EXPECT_EQ(copy.Width, 30);

  std::u32string_view spaced = U"a c"sv;
  copy = word;
  EXPECT_FALSE(detail::justifyLine(copy, spaced, 30.0009f).first);  // within 0.001
  // The refused call above changed nothing, so the same copy can be stretched here by 1.
  EXPECT_TRUE(detail::justifyLine(copy, spaced, 31).first);
  EXPECT_EQ(copy.Width, 31);

  for (char32_t r : {U' ', U'\u00a0', U'\u1361', U'\u3000', U'\uff0c', U'\u3042', U'\u3105'}) {
    EXPECT_TRUE(detail::stretches(r)) << static_cast<int>(r);
  }
  // A tab, an em space and a Hangul syllable lie outside the accepted ranges.
  for (char32_t r : {U'a', U'\t', U'\u2003', U'\uac00'}) {
    EXPECT_FALSE(detail::stretches(r)) << static_cast<int>(r);
  }
}

TEST(LineBreak, InVisualOrder) {
  std::vector<std::vector<Glyph>> runs = {
      {Glyph{.X = 0, .Cluster = 0}, Glyph{.X = 30, .Cluster = 5}, Glyph{.X = 10, .Cluster = 1}},
      {Glyph{.X = 20, .Cluster = 2}}};
  // Cluster 5 has the greatest x, 30, so it leaves the first run and goes to the end of the
  // second.
  detail::inVisualOrder(runs, 5);
  ASSERT_EQ(runs[0].size(), 2u);
  ASSERT_EQ(runs[1].size(), 2u);
  EXPECT_EQ(runs[1][1].Cluster, 5);  // nothing further right: appended to the last run

  runs = {{Glyph{.X = 20, .Cluster = 1}, Glyph{.X = 0, .Cluster = 3}},
          {Glyph{.X = 10, .Cluster = 2}}};
  // Cluster 3 is at x 0. The first glyph further right in list order is the one at 20, so it goes
  // to the front of the same run.
  detail::inVisualOrder(runs, 3);
  EXPECT_EQ(runs[0][0].Cluster, 3);  // before the first glyph right of it
  // No glyph has cluster 9, so nothing is taken out and all three glyphs remain.
  detail::inVisualOrder(runs, 9);
  EXPECT_EQ(runs[0].size() + runs[1].size(), 3u);
}

}  // namespace
}  // namespace orvo::text
