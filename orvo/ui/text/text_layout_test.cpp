// Kept text layouts in UTF-16 offsets, over the test text engine (at 20
// points every character is 10 points wide).

#include "orvo/ui/text/text_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"

namespace orvo::ui {
namespace {

class TextLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    sys = text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  }
  std::shared_ptr<TextLayout> shape(std::string_view text) {
    return shapeTextAligned(*sys, text, {}, Font{.Size = 20}, TextParagraph{});
  }
  std::unique_ptr<text::System> sys;
};

// A man, a woman and a girl joined into one family: 8 UTF-16 units.
constexpr std::string_view kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";

TEST_F(TextLayouts, BoundariesSnapToWholeClusters) {
  std::string text = "a" + std::string(kFamily) + "b";  // units: a 0, family 1..9, b 9
  std::shared_ptr<TextLayout> l = shape(text);
  struct testCase {
    const char* name;
    int offset;
    int previous, next;
  };
  for (const testCase& t : {
           testCase{"the start", 0, 0, 1},
           testCase{"the family's start jumps over it", 1, 0, 9},
           testCase{"inside the family", 4, 0, 9},
           testCase{"before b", 9, 1, 10},
           testCase{"the end", 10, 9, 10},
           testCase{"past the end", 40, 9, 10},
           testCase{"before the start", -3, 0, 1},
       }) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(l->PreviousBoundary(t.offset), t.previous);
    EXPECT_EQ(l->NextBoundary(t.offset), t.next);
  }
  // Half the family selects all of it.
  platform::TextRange half{1, 5};
  std::vector<scene::Rect> rects = l->SelectionRects({&half, 1});
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].X, l->Caret(1).X);
  EXPECT_EQ(rects[0].X + rects[0].W, l->Caret(9).X);
}

TEST_F(TextLayouts, ASurrogateMiddleSnapsDownForCaretsAndUpForRangeEnds) {
  std::shared_ptr<TextLayout> l = shape("x\U0001F600y");  // x 0, face 1..3, y 3
  EXPECT_EQ(l->Caret(2).X, l->Caret(1).X);
  EXPECT_EQ(l->CaretAt(2, 0).X, l->Caret(1).X);
  platform::TextRange cut{0, 2};
  std::vector<scene::Rect> rects = l->SelectionRects({&cut, 1});
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].X + rects[0].W, l->Caret(3).X) << "the range's end takes the whole face";
  EXPECT_EQ(l->IndexAt(l->Caret(3).X + 1, 5), 3);
  std::vector<TextLine> lines = l->Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].End, 4);
}

TEST_F(TextLayouts, ARightToLeftRunGivesMoreThanOneRange) {
  // ab, then three Hebrew letters, then cd.
  std::shared_ptr<TextLayout> l = shape("ab\u05D0\u05D1\u05D2cd");
  // From inside the Hebrew run to the end of the line, visually.
  std::vector<platform::TextRange> ranges = l->SelectionRanges(1, 0, 4, 0);
  EXPECT_GT(ranges.size(), 1u);
  EXPECT_EQ(l->MoveCaret(3, 0, 0), (TextPosition{3, 0})) << "no direction, no move";
}

}  // namespace
}  // namespace orvo::ui
