// Highlighted ranges of a field: merging into disjoint runs, the spans the
// text is shaped and painted with (around a composition too), and which
// ranges make a text area paragraph reshape. Geometry is the test engine's
// (10 points a letter at 20 points).

#include "orvo/ui/text/text_ranges.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/text/span_string.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/host/services.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/text_area.h"

namespace orvo::ui {
namespace {

const Color kRed = RGBA(255, 0, 0, 255);
const Color kBlue = RGBA(0, 0, 255, 255);

// Each case lists the given ranges in calling order and the runs expected in text order, so a
// mix-up of the two orders shows as a failure.
TEST(TextRanges, MergeIntoDisjointRuns) {
  struct testCase {
    const char* name;
    std::vector<TextRange> given;
    std::vector<TextRange> runs;
  };
  for (const testCase& c : {
           // The ends 0, 5, 10 and 15 cut the text into three pieces. In 5 to 10 the second range
           // has alpha 0, so it adds its weight 700 and leaves the red of the first range in
           // place.
           testCase{"a colour and a later weight overlapping",
                    {{0, 10, kRed, 0}, {5, 15, {}, 700}},
                    {{0, 5, kRed, 0}, {5, 10, kRed, 700}, {10, 15, {}, 700}}},
           testCase{"the later given colour wins inside",
                    {{0, 10, kRed, 0}, {3, 6, kBlue, 0}},
                    {{0, 3, kRed, 0}, {3, 6, kBlue, 0}, {6, 10, kRed, 0}}},
           testCase{"an earlier range given after does not win",
                    {{3, 6, kBlue, 0}, {0, 10, kRed, 0}},
                    {{0, 10, kRed, 0}}},
           testCase{"touching alike ranges join, a gap makes no run",
                    {{0, 2, kRed, 0}, {2, 4, kRed, 0}, {6, 8, {}, 600}},
                    {{0, 4, kRed, 0}, {6, 8, {}, 600}}},
           testCase{"an empty range makes nothing", {{4, 4, kRed, 0}}, {}},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sortRanges(c.given), c.runs);
  }
}

// The ends and weights of decoded spans.
std::vector<std::pair<int64_t, int64_t>> endsAndWeights(const std::string& key) {
  // A span carries only its end, so it starts where the previous one ended, and the first starts
  // at 0. {{2, 0}, {5, 700}} reads as runes 0 to 2 plain and 2 to 5 at weight 700.
  std::vector<std::pair<int64_t, int64_t>> out;
  for (const text::Span& s : text::DecodeSpans(key)) out.emplace_back(s.End, s.Weight);
  return out;
}

TEST(TextRanges, ShapingAndPaintingSpans) {
  using spans = std::vector<std::pair<int64_t, int64_t>>;
  struct testCase {
    const char* name;
    // The given ranges count runes of the text without the composition. The expected ends count
    // runes from a, with the composition included where it falls inside the asked span.
    std::vector<TextRange> given;
    int caret;
    std::string compose;
    // The asked span in runes of the whole text, b exclusive. For the range 2 to 9 asked from 4 to
    // 8, the one span ends at 8 - 4 = 4.
    int a, b;
    spans key;
    // Painting spans are expected exactly where a given range has a colour; a weight alone yields
    // shaping spans only.
    bool painted;
  };
  for (const testCase& c : {
           // An empty key beside a present painting result: a colour alone must not change how the
           // text is shaped.
           testCase{"colour only: no shaping spans", {{2, 5, kRed, 0}}, 0, "", 0, 8, {}, true},
           testCase{"a weight: plain then styled",
                    {{2, 5, {}, 700}},
                    0,
                    "",
                    0,
                    8,
                    spans{{2, 0}, {5, 700}},
                    false},
           testCase{
               "cut to the asked span", {{2, 9, kRed, 700}}, 0, "", 4, 8, spans{{4, 700}}, true},
           testCase{"styled on both sides of a plain composition",
                    {{0, 6, kRed, 700}},
                    3,
                    "xy",
                    0,
                    8,
                    spans{{3, 700}, {5, 0}, {8, 700}},
                    true},
           testCase{"a composition before the range moves it",
                    {{4, 6, {}, 700}},
                    1,
                    "xy",
                    0,
                    8,
                    spans{{6, 0}, {8, 700}},
                    false},
           testCase{"a composition in another paragraph is not counted",
                    {{4, 6, {}, 700}},
                    1,
                    "xy",
                    3,
                    8,
                    spans{{1, 0}, {3, 700}},
                    false},
       }) {
    SCOPED_TRACE(c.name);
    editor ed;
    // The first paragraph holds runes 0 to 8 and the line break is rune 8, so a range ending at 9
    // reaches past the paragraph asked for.
    ed.setText("abcdefgh\nij");
    ed.editorSelection.caret = ed.editorSelection.anchor = c.caret;
    ed.compose = c.compose;
    ed.ranges = c.given;
    EXPECT_EQ(endsAndWeights(ed.rangeKey(c.a, c.b)), c.key);
    std::optional<spanPaint> painted = ed.rangeSpans(c.a, c.b);
    ASSERT_EQ(painted.has_value(), c.painted);
    if (painted) {
      // The painting spans run parallel to the shaping ones.
      ASSERT_EQ(painted->spans->size(), painted->styles->size());
      // Comparing the last span is enough here, since the styled run comes last in each painted
      // case: the plain text behind it gets no span of its own.
      EXPECT_EQ(painted->spans->back().Color, c.given.front().Color);
    }
  }
}

TEST(TextRanges, OnlyWeightsReshapeAParagraph) {
  std::unique_ptr<text::System> sys =
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  editor ed;
  ed.multiline = true;
  ed.setText("one two\nthree");
  ed.area = std::make_unique<area>(*sys);
  text::Params params;
  params.Style.Size = 20;
  params.Width = 400;
  double scrollY = 0;
  ed.area->layout(ed, params, 100, 0, 0, scrollY);
  // Kept as a bare pointer to compare identity: the same Layout object after a second pass means
  // that the paragraph was not shaped again.
  const text::Layout* before = ed.buf.paras[0].layout.get();
  ed.ranges = {{0, 3, kRed, 0}};
  ed.apart = false;
  ed.area->layout(ed, params, 100, 0, 0, scrollY);
  EXPECT_EQ(ed.buf.paras[0].layout.get(), before);
  // The same three runes and the same colour as before, so the weight is the only thing that can
  // cause the new layout.
  ed.ranges = {{0, 3, kRed, 700}};
  ed.apart = false;
  ed.area->layout(ed, params, 100, 0, 0, scrollY);
  EXPECT_NE(ed.buf.paras[0].layout.get(), before);
  EXPECT_EQ(endsAndWeights(ed.buf.paras[0].spans),
            (std::vector<std::pair<int64_t, int64_t>>{{3, 700}}));
  // The second paragraph, beyond every range, keeps its plain layout.
  EXPECT_TRUE(ed.buf.paras[1].spans.empty());
}

}  // namespace
}  // namespace orvo::ui
