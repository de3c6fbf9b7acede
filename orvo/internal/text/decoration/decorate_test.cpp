#include <gtest/gtest.h>

#include <vector>

#include "orvo/internal/text/decoration/ink_bands.h"
#include "orvo/internal/text/decoration/line_decoration.h"
#include "orvo/internal/text/span_string.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/test_support.h"

namespace orvo::text {
namespace {

// At size 20 the test engine's glyphs advance 10 (spaces 5), its line has
// its baseline at 16, its underline's centre sits 2 below the baseline and is
// 1 thick, and a descender's ink spans x 2 to 8 of its glyph.
constexpr float kSize = 20;

struct Decorated {
  TestSystem t;
  std::shared_ptr<const Layout> l;

  explicit Decorated(Params p) : l(t.layout(p)) {}
  std::vector<Stroke> of(int start, int end, Decoration kind, LineStyle style = {}, float scale = 1,
                         int line = 0) {
    return t.system->Decorate(l.get(), line, start, end, /*x=*/0, /*y=*/0, scale, kind, style);
  }
  int glyphs() const { return static_cast<int>(l->Lines[0].Glyphs.size()); }
};

Params text(std::string s, std::string spans = "") {
  return Params{.Text = std::move(s),
                .Style = Style{.Size = kSize},
                .KeepSpaces = true,
                .Spans = std::move(spans)};
}

std::vector<std::pair<float, float>> extents(const std::vector<Stroke>& strokes) {
  std::vector<std::pair<float, float>> out;
  for (const Stroke& s : strokes) out.emplace_back(s.X0, s.X1);
  return out;
}

using Extents = std::vector<std::pair<float, float>>;

TEST(Decorate, WhiteSpaceIsTrimmedOnlyAtTheLineEnds) {
  Decorated d(text("  ab  "));
  ASSERT_EQ(d.glyphs(), 6);
  // The whole line: from a to the end of b.
  EXPECT_EQ(extents(d.of(0, 6, Decoration::UnderlineSolid)), (Extents{{10, 30}}));
  // Inside the line the spaces the caller marked stay.
  EXPECT_EQ(extents(d.of(1, 5, Decoration::UnderlineSolid)), (Extents{{5, 35}}));
  // Nothing but trimmed white space.
  EXPECT_TRUE(d.of(0, 2, Decoration::Underline).empty());
}

TEST(Decorate, RangeIsClampedToTheLine) {
  Decorated d(text("ab\ncd"));
  EXPECT_EQ(d.of(-5, 100, Decoration::Underline), d.of(0, d.glyphs(), Decoration::Underline));
  EXPECT_FALSE(d.of(-5, 100, Decoration::Underline).empty());
  EXPECT_TRUE(d.of(1, 1, Decoration::Underline).empty());
  EXPECT_TRUE(d.of(2, 1, Decoration::Underline).empty());
  EXPECT_TRUE(d.of(0, 2, Decoration::Underline, {}, 1, /*line=*/2).empty());
  EXPECT_TRUE(d.of(0, 2, Decoration::Underline, {}, 1, /*line=*/-1).empty());
  EXPECT_TRUE(d.t.system->Decorate(nullptr, 0, 0, 2, 0, 0, 1, Decoration::Underline, {}).empty());
  EXPECT_FALSE(d.of(0, 2, Decoration::Underline, {}, 1, /*line=*/1).empty());
}

TEST(Decorate, UnderlineSkipsTheInkOfDescenders) {
  Decorated d(text("gyp"));
  std::vector<Stroke> strokes = d.of(0, 3, Decoration::Underline, {}, /*scale=*/2);
  // Gaps reach one thickness beyond the ink on each side.
  EXPECT_EQ(extents(strokes), (Extents{{0, 2}, {18, 22}, {38, 42}, {58, 60}}));
  for (const Stroke& s : strokes) {
    EXPECT_EQ(s.Top, 32 + 2 * 1.5f);
    EXPECT_EQ(s.Bottom, 32 + 2 * 2.5f);
  }
  // Kind 2 does not skip ink.
  EXPECT_EQ(extents(d.of(0, 3, Decoration::UnderlineSolid, {}, 2)), (Extents{{0, 60}}));
}

TEST(Decorate, PiecesNoLongerThanThreeQuartersOfTheThicknessDisappear) {
  // A letter spacing of -1.25 leaves 0.75 between the gaps of g and y.
  Params p = text("gy");
  p.Style.LetterSpacing = -1.25f;
  Decorated d(p);
  EXPECT_EQ(extents(d.of(0, 2, Decoration::Underline)), (Extents{{0, 1}}));
}

TEST(Decorate, IdeographsAndHangulAreNeverInterrupted) {
  // Their ink reaches the underline (the engine's wide runes descend too).
  Decorated d(text("中かカ한g"));
  EXPECT_EQ(extents(d.of(0, 5, Decoration::Underline)), (Extents{{0, 81}, {89, 90}}));
}

TEST(Decorate, StrikethroughIsOnePieceAndIgnoresTheOffset) {
  Decorated d(text("gyp"));
  std::vector<Stroke> strikes = d.of(0, 3, Decoration::Strikethrough);
  ASSERT_EQ(strikes.size(), 1u);
  EXPECT_EQ(strikes[0], (Stroke{.X0 = 0, .X1 = 30, .Top = 16 - 5.5f, .Bottom = 16 - 4.5f}));
  EXPECT_EQ(d.of(0, 3, Decoration::Strikethrough, {.Offset = 7, .HasOffset = true}), strikes);
}

TEST(Decorate, ThicknessKeepsTheStrokeCentred) {
  Decorated d(text("ab"));
  std::vector<Stroke> engine = d.of(0, 2, Decoration::Underline, {}, /*scale=*/2);
  ASSERT_EQ(engine.size(), 1u);
  EXPECT_EQ(engine[0].Bottom - engine[0].Top, 2);
  EXPECT_EQ(d.of(0, 2, Decoration::Underline, {.Thick = 0}, 2), engine);

  // 0.2 points at scale 2 is 1 pixel, placed round((top + bottom - 1) / 2).
  std::vector<Stroke> thin = d.of(0, 2, Decoration::Underline, {.Thick = 0.2f}, 2);
  ASSERT_EQ(thin.size(), 1u);
  EXPECT_EQ(thin[0].Top, 36);  // round((35 + 37 - 1) / 2), half away from zero
  EXPECT_EQ(thin[0].Bottom, 37);
  std::vector<Stroke> thick = d.of(0, 2, Decoration::Underline, {.Thick = 3}, 2);
  EXPECT_EQ(thick[0].Top, 33);
  EXPECT_EQ(thick[0].Bottom, 39);
}

TEST(Decorate, OffsetPlacesTheTopBelowTheSnappedBaselineAndMovesTheBand) {
  Decorated d(text("gyp"));
  // At offset 6 the band lies below the descenders: no gaps.
  std::vector<Stroke> low =
      d.of(0, 3, Decoration::Underline, {.Offset = 6, .HasOffset = true}, /*scale=*/2);
  ASSERT_EQ(low.size(), 1u);
  EXPECT_EQ(low[0], (Stroke{.X0 = 0, .X1 = 60, .Top = 32 + 12, .Bottom = 32 + 12 + 2}));
  // At offset 1 it crosses them.
  std::vector<Stroke> high = d.of(0, 3, Decoration::Underline, {.Offset = 1, .HasOffset = true}, 2);
  EXPECT_EQ(high.size(), 4u);
  EXPECT_EQ(high[0].Top, 34);
  // Offset without HasOffset is ignored.
  EXPECT_EQ(d.of(0, 3, Decoration::Underline, {.Offset = 6}, 2),
            d.of(0, 3, Decoration::Underline, {}, 2));
}

TEST(Decorate, UnderlineTakesTheLargestMetricsOfItsFonts) {
  // "ab" at 40 (underline 4 below, 2 thick), "cd" at the base size 20.
  Decorated d(text("abcd", EncodeSpans({{.End = 2, .Size = 40}})));
  const Line& line = d.l->Lines[0];
  std::vector<Stroke> both = d.of(0, 4, Decoration::UnderlineSolid);
  ASSERT_EQ(both.size(), 1u);
  EXPECT_EQ(both[0].Top, line.Baseline + 3);
  EXPECT_EQ(both[0].Bottom, line.Baseline + 5);
  std::vector<Stroke> small = d.of(2, 4, Decoration::UnderlineSolid);
  EXPECT_EQ(small[0].Top, line.Baseline + 1.5f);
  EXPECT_EQ(small[0].Bottom, line.Baseline + 2.5f);
}

TEST(Decorate, StyleAndShiftComeFromTheSpanAtTheRangeStart) {
  Decorated d(text("abcd", EncodeSpans({{.End = 2, .Size = 40, .BaselineShift = 3}})));
  const Line& line = d.l->Lines[0];
  // A strikethrough follows the font of the range's first glyph.
  std::vector<Stroke> big = d.of(0, 4, Decoration::Strikethrough);
  ASSERT_EQ(big.size(), 1u);
  EXPECT_EQ(big[0].Top, line.Baseline - 3 - 11);
  EXPECT_EQ(big[0].Bottom, line.Baseline - 3 - 9);
  std::vector<Stroke> small = d.of(2, 4, Decoration::Strikethrough);
  EXPECT_EQ(small[0].Top, line.Baseline - 5.5f);
  EXPECT_EQ(small[0].Bottom, line.Baseline - 4.5f);
}

TEST(CutGaps, KeepsOnlyPiecesLongerThanTheMinimum) {
  struct Case {
    std::vector<decoPiece> gaps;
    std::vector<decoPiece> pieces;
  };
  const Case cases[] = {
      {{}, {{0, 10}}},
      {{{6, 8}, {2, 4}}, {{0, 2}, {4, 6}, {8, 10}}},  // sorted by start
      {{{2, 5}, {3, 4}}, {{0, 2}, {5, 10}}},          // a gap inside another
      {{{-3, 1}, {9, 20}}, {{1, 9}}},                 // gaps past the ends
      {{{1, 4}, {4.5f, 9.5f}}, {{0, 1}}},             // 0.5 pieces are dropped
      {{{0, 10}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(cutGaps(c.gaps, 0, 10, 0.5f), c.pieces);
  // Exactly the minimum is dropped too.
  EXPECT_EQ(cutGaps({{1, 9}}, 0, 10, 1), (std::vector<decoPiece>{}));
}

TEST(SkipsInk, WhiteSpaceAndEastAsianScriptsAreNotSkipped) {
  for (char32_t r : {U'g', U'1', U'ק', U'й', U'\0'})
    EXPECT_TRUE(skipsInk(r)) << static_cast<int>(r);
  for (char32_t r : {U' ', U'\u3000', U'\u00A0', U'中', U'ひ', U'カ', U'한'}) {
    EXPECT_FALSE(skipsInk(r)) << static_cast<int>(r);
  }
}

TEST(BandX, ExtentOfTheSegmentsInsideTheBand) {
  std::vector<outlineSegment> box = {{0, -2, 4, -2}, {4, -2, 4, 6}, {4, 6, 0, 6}, {0, 6, 0, -2}};
  inkExtent in = bandX(box, -1, 1);
  EXPECT_EQ(in.from, 0);
  EXPECT_EQ(in.to, 4);
  EXPECT_FALSE(bandX(box, -5, -3).ink());
  // A horizontal segment counts whole when inside the band.
  inkExtent edge = bandX(box, -3, -2);
  EXPECT_EQ(edge.from, 0);
  EXPECT_EQ(edge.to, 4);
  // A slanted segment counts from where it enters the band to where it leaves.
  std::vector<outlineSegment> slant = {{0, 0, 10, 10}};
  inkExtent part = bandX(slant, 2, 3);
  EXPECT_EQ(part.from, 2);
  EXPECT_EQ(part.to, 3);
  EXPECT_FALSE(bandX({}, 0, 1).ink());
}

TEST(InkBands, OutlineIsWalkedOncePerGlyphAndBandAndTheCacheIsBounded) {
  TestSystem t;
  Font font{.Size = 20};
  testengine::Engine& e = *t.engine;
  EXPECT_TRUE(e.inkInBand(font, 'g', -2.5f, -1.5f).ink());
  EXPECT_TRUE(e.inkInBand(font, 'g', -2.5f, -1.5f).ink());
  EXPECT_FALSE(e.inkInBand(font, 'a', -2.5f, -1.5f).ink());
  EXPECT_FALSE(e.inkInBand(font, 'a', -2.5f, -1.5f).ink());
  EXPECT_EQ(e.outlineCalls, 2);
  EXPECT_EQ(e.bands.size(), 2u);
  for (uint32_t id = 0; e.bands.size() < inkBands::kMaxEntries; id++)
    e.inkInBand(font, 1000 + id, 0, 1);
  e.inkInBand(font, 'q', 0, 1);
  EXPECT_EQ(e.bands.size(), 1u);
  e.forgetFonts();
  EXPECT_EQ(e.bands.size(), 0u);
}

// A line of many struck runs asks for each run's strokes: the text's spans
// are decoded for the first and kept, where each run decoded them all again.
TEST(Decorate, ALineOfManyRunsDecodesItsSpansOnce) {
  constexpr int kRuns = 2'000;
  std::string s;
  std::vector<Span> spans;
  for (int i = 0; i < kRuns; i++) {
    s += "ab";
    spans.push_back(Span{.End = 2 * (i + 1), .Size = i % 2 == 0 ? kSize : 2 * kSize});
  }
  Decorated many(text(s, EncodeSpans(spans)));
  ASSERT_EQ(many.glyphs(), 2 * kRuns);
  const uint64_t before = many.t.data().spansRead;
  std::vector<std::vector<Stroke>> struck;
  for (int i = 0; i < kRuns; i++)
    struck.push_back(many.of(2 * i, 2 * i + 2, Decoration::Strikethrough));
  EXPECT_LE(many.t.data().spansRead - before, uint64_t{kRuns});
  // Each run is struck as on a layout that decodes its spans afresh.
  for (int i : {0, 1, kRuns - 2, kRuns - 1}) {
    Decorated fresh(text(s, EncodeSpans(spans)));
    EXPECT_EQ(struck[static_cast<size_t>(i)], fresh.of(2 * i, 2 * i + 2, Decoration::Strikethrough))
        << i;
  }
  EXPECT_NE(struck[0], struck[1]) << "the runs' sizes differ, and so do their strokes";
}

}  // namespace
}  // namespace orvo::text
