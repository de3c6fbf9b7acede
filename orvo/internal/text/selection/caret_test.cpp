#include <gtest/gtest.h>

#include "orvo/internal/text/test_support.h"

namespace orvo::text {
namespace {

bool hasStopAt(const Layout& l, int row, int64_t index) {
  for (const caretStop& s : l.visualStops(row)) {
    if (s.position.Index == index) return true;
  }
  return false;
}

TEST(Caret, EmptyLayout) {
  Layout empty;
  EXPECT_EQ(empty.Caret(3), CaretBox{});
  EXPECT_EQ(empty.CaretAt(up(2)), CaretBox{});
  EXPECT_EQ(empty.IndexAt(5, 5), 0);
  EXPECT_EQ(empty.PositionAt(5, 5), CaretPosition{});
  EXPECT_EQ(empty.MoveCaret(up(4), 1), up(4));

  // The empty text has one empty line.
  TestSystem ts;
  auto l = ts.layout(Params{.Style = size20()});
  EXPECT_EQ(l->Caret(0), (CaretBox{0, 0, 20}));
  EXPECT_EQ(l->CaretAt(down(0)), (CaretBox{0, 0, 20}));
  EXPECT_EQ(l->PositionAt(40, 3), down(0));
  EXPECT_EQ(l->MoveCaret(down(0), 1), down(0));
}

TEST(Caret, SoftWrapAndHardBreak) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "aa bb\ncc", .Style = size20(), .Width = 30});
  // Lines [0,3) and [3,5) wrap softly; a line feed follows.
  EXPECT_EQ(l->LineAt(3), 1);
  EXPECT_EQ(l->Caret(3), (CaretBox{0, 20, 20}));        // the lower line's start
  EXPECT_EQ(l->CaretAt(up(3)), (CaretBox{20, 0, 20}));  // the upper line's end
  EXPECT_EQ(l->CaretAt(down(3)), (CaretBox{0, 20, 20}));
  EXPECT_EQ(l->LineAt(5), 1);  // the line feed belongs to the upper line
  EXPECT_EQ(l->Caret(5), (CaretBox{20, 20, 20}));
  EXPECT_EQ(l->Caret(6), (CaretBox{0, 40, 20}));
  EXPECT_EQ(l->Caret(99), (CaretBox{20, 40, 20}));  // clamped to the text
  EXPECT_EQ(l->Caret(-4), (CaretBox{0, 0, 20}));
}

TEST(Caret, IndexAt) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "ab\ncd", .Style = size20()});
  EXPECT_EQ(l->IndexAt(5, 0), 0);  // equally near 0 and 1: the lower
  EXPECT_EQ(l->IndexAt(6, 0), 1);
  EXPECT_EQ(l->IndexAt(100, 0), 2);
  EXPECT_EQ(l->IndexAt(11, 25), 4);
  EXPECT_EQ(l->IndexAt(0, 500), 3);  // below the text: the last line
}

TEST(Caret, Ligature) {
  TestSystem ts(testengine::Options{.ligatures = true});
  auto l = ts.layout(Params{.Text = "fix", .Style = size20()});
  const Line& line = l->Lines[0];
  ASSERT_EQ(line.Glyphs.size(), 2u);
  EXPECT_EQ(line.Glyphs[0].Runes, 2);
  EXPECT_EQ(l->Caret(1).X, 5);  // the runes share the ligature's width
  EXPECT_EQ(l->CaretAt(down(1)).X, 5);
  ASSERT_TRUE(hasStopAt(*l, 0, 1));
  for (const caretStop& s : l->visualStops(0)) {
    if (s.position.Index == 1) {
      EXPECT_EQ(s.arrival, 0);
    }
  }
  EXPECT_EQ(l->MoveCaret(down(0), 1), down(1));
  EXPECT_EQ(l->MoveCaret(down(1), 1), up(2));
}

TEST(Caret, CombiningMarkHasNoStopInside) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "e\u0301x", .Style = size20()});
  EXPECT_FALSE(hasStopAt(*l, 0, 1));
  EXPECT_TRUE(hasStopAt(*l, 0, 2));
  EXPECT_EQ(l->MoveCaret(down(0), 1), up(2));
}

TEST(Caret, UncoveredOffsetsTakeTheNextCaret) {
  // Offset 2 is covered by no glyph group: it takes the caret of offset 3;
  // offset 5, after the last group, takes the line's end edge.
  Line line{.X = 0, .Width = 50, .Start = 0, .End = 5};
  line.Glyphs = {Glyph{.X = 0, .Advance = 10, .Cluster = 0, .Runes = 1},
                 Glyph{.X = 30, .Advance = 10, .Cluster = 3, .Runes = 1}};
  EXPECT_EQ(line.lineCarets(), (std::vector<float>{0, 10, 30, 30, 40, 50}));
  // Glyphs that stand for no rune are ignored; the first set wins a shared offset.
  Line rtl{.X = 5, .Width = 20, .Start = 0, .End = 2, .RTL = true};
  rtl.Glyphs = {Glyph{.X = 15, .Advance = 10, .RTL = true, .Cluster = 0, .Runes = 1},
                Glyph{.X = 0, .Advance = 3, .RTL = true, .Cluster = 2, .Runes = 0}};
  EXPECT_EQ(rtl.lineCarets(), (std::vector<float>{25, 15, 5}));
}

TEST(Caret, MixedDirections) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "ab\u05d0\u05d1", .Style = size20()});
  // Where the left-to-right run meets the right-to-left one, offset 2 has two
  // places: the leading edge of alef and the trailing edge of b.
  EXPECT_EQ(l->CaretAt(down(2)).X, 40);
  EXPECT_EQ(l->CaretAt(up(2)).X, 20);

  std::vector<float> xs;
  std::vector<CaretPosition> visited;
  CaretPosition pos = down(0);
  for (int i = 0; i < 6; i++) {
    xs.push_back(l->CaretAt(pos).X);
    visited.push_back(pos);
    pos = l->MoveCaret(pos, 1);
  }
  EXPECT_EQ(xs, (std::vector<float>{0, 10, 20, 30, 40, 40}));
  EXPECT_EQ(visited,
            (std::vector<CaretPosition>{down(0), up(1), up(2), down(3), down(2), down(2)}));
  // And back: at a shared x the stop on the side of the cluster passed over.
  EXPECT_EQ(l->MoveCaret(down(2), -1), up(3));
  EXPECT_EQ(l->MoveCaret(up(3), -1), up(4));
  EXPECT_EQ(l->MoveCaret(up(4), -1), down(1));
}

TEST(Caret, MovingAcrossLines) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "ab cd", .Style = size20(), .Width = 30});
  EXPECT_EQ(l->MoveCaret(up(2), 1), down(3));  // from the upper line's end to the lower's start
  // Back left from the lower line's start reaches the upper line's end
  // instead of staying where it is.
  CaretPosition back = l->MoveCaret(down(3), -1);
  EXPECT_EQ(back, up(2));
  EXPECT_EQ(l->CaretAt(back), (CaretBox{20, 0, 20}));

  // Right to left: moving right from the rightmost stop goes to the previous line.
  auto r = ts.layout(Params{.Text = "\u05d0\u05d1 \u05d2\u05d3", .Style = size20(), .Width = 30});
  ASSERT_EQ(r->Lines.size(), 2u);
  ASSERT_TRUE(r->Lines[1].RTL);
  CaretPosition rightmost = r->visualStops(1).back().position;
  CaretPosition moved = r->MoveCaret(rightmost, 1);
  EXPECT_EQ(r->caretLine(moved), 0);
  EXPECT_EQ(r->MoveCaret(r->visualStops(0).back().position, 1), r->visualStops(0).back().position);
}

TEST(Caret, PositionAt) {
  TestSystem ts;
  auto l = ts.layout(Params{.Text = "ab cd", .Style = size20(), .Width = 30});
  // At x 10 stop 1 upstream and 1 downstream tie: the downstream one wins.
  EXPECT_EQ(l->PositionAt(9, 5), down(1));
  EXPECT_EQ(l->PositionAt(11, 5), down(1));
  // At x 20 stops 2 upstream and 3 downstream tie: the earlier stays.
  EXPECT_EQ(l->PositionAt(100, 5), up(2));
  EXPECT_EQ(l->PositionAt(-5, 25), down(3));
  EXPECT_EQ(l->PositionAt(100, 500), up(5));
}

}  // namespace
}  // namespace orvo::text
