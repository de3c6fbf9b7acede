/*
 * Checks how a text element's request is built and cached: wrapping in a full layout pass, the
 * leaf widths, the two layout slots and the inherited style. Each test calls begin(), builds
 * elements inside children() and keeps node pointers to inspect. Tests of line counts and leaf
 * widths then run layout(); the others call textLayout, textParams or resolvedText on the nodes
 * directly. The expected widths rest on letters of 7 points and spaces of 3.5 at size 14.
 */
#include <gtest/gtest.h>

#include <vector>

#include "orvo/internal/text/layout.h"
#include "orvo/ui/layout/layout_test_support.h"

namespace orvo::ui {
namespace {

class TextSizingTest : public ::testing::Test, public layoutHarness {};

TEST_F(TextSizingTest, TextWrapsThroughTheTextSystem) {
  // "aaaa bbbb cccc": words of 28 points and spaces of 3.5 at 14 points.
  struct Case {
    float width;
    size_t lines;
  };
  // A text is not laid out narrower than its longest word (shrink-to-fit).
  std::vector<Case> cases = {{200, 1}, {60, 2}, {30, 3}, {10, 3}};
  // The whole text is 3 * 28 + 2 * 3.5 = 91 points, so 200 holds it on one line. "aaaa bbbb" takes
  // 59.5 and just fits 60, which leaves "cccc" for a second line; at 30 each word stands alone.
  for (const Case& tc : cases) {
    begin();
    node* t = nullptr;
    children(box()->Width(tc.width)->AlignItems(kAlignStart), [&] { t = text("aaaa bbbb cccc"); });
    layout();
    ASSERT_NE(t->tl, nullptr);
    EXPECT_EQ(t->tl->Lines.size(), tc.lines) << tc.width;
    EXPECT_FLOAT_EQ(t->h, 14.0f * float(tc.lines)) << tc.width;
  }
}

TEST_F(TextSizingTest, LeafWidthsAreMaxContentAndLongestWord) {
  begin();
  node *plain = nullptr, *single = nullptr, *nowrap = nullptr;
  children(box(), [&] {
    plain = text("hello world");
    single = text("hello world")->SingleLine();
    nowrap = text("hello world")->NoWrap();
  });
  layout();
  // Ten letters and a space give 10 * 7 + 3.5 = 73.5, and the longer word 5 * 7 = 35. Text that
  // may not wrap reports its full width as both values.
  EXPECT_EQ(textWidths(*plain), std::make_pair(73.5f, 35.0f));
  EXPECT_EQ(textWidths(*single), std::make_pair(73.5f, 0.0f));
  EXPECT_EQ(textWidths(*nowrap), std::make_pair(73.5f, 73.5f));
}

TEST_F(TextSizingTest, TwoSlotCacheFindsBothWidthsAndReplacesTheOlder) {
  begin();
  node* t = nullptr;
  children(box(), [&] { t = text("one two three four"); });
  // The layout for 200 goes to slot 0 and the one for 120 to slot 1, which makes slot 0 the next
  // to be written.
  std::shared_ptr<const text::Layout> at200 = textLayout(*t, 200);
  std::shared_ptr<const text::Layout> at120 = textLayout(*t, 120);
  uint64_t made = sys->LayoutsMade();
  EXPECT_EQ(textLayout(*t, 200), at200);
  EXPECT_EQ(sys->LayoutsMade(), made) << "the third request is a hit";
  // A hit does not count as use: the next width replaces the 200 layout,
  // which was stored first.
  textLayout(*t, 300);
  const heldText& held = t->st->text.held;
  EXPECT_EQ(held.at[1], at120);
  EXPECT_NE(held.at[0], at200);
  EXPECT_FLOAT_EQ(held.at[0]->Params.Width, 300);
}

TEST_F(TextSizingTest, GenerationChangeEmptiesTheCache) {
  begin();
  node* t = nullptr;
  children(box(), [&] { t = text("abc"); });
  textLayout(*t, 100);
  rt.gen++;
  textLayout(*t, 50);
  // Emptying also resets the next slot to 0, so the layout for 50 lands there. Had the cache
  // survived, slot 1 would hold it.
  const heldText& held = t->st->text.held;
  EXPECT_EQ(held.gen, rt.gen);
  EXPECT_EQ(held.at[1], nullptr);
}

TEST_F(TextSizingTest, ParamsFromTheInheritedStyle) {
  begin();
  node *t = nullptr, *rtl = nullptr;
  node* outer = box()->FontSize(20)->Font("Serif")->FixedLineHeight(30)->TextAlign(kAlignEnd);
  children(outer, [&] {
    t = text("x")->MaxLines(2)->Ellipsis("..");
    rtl = text("y");
    rtl->dir = kDirRTL;
  });
  text::Params p = textParams(*t, 80);
  EXPECT_EQ(p.Style.Family, "Serif");
  EXPECT_FLOAT_EQ(p.Style.Size, 20);
  EXPECT_FLOAT_EQ(p.Style.LineHeight, 1.5f);  // 30 points at 20 points
  EXPECT_EQ(p.MaxLines, 2);
  EXPECT_EQ(p.Ellipsis, "..");
  EXPECT_FLOAT_EQ(p.Width, 80);
  EXPECT_EQ(p.Align, text::AlignEnd);
  text::Params q = textParams(*rtl, 0);
  EXPECT_TRUE(q.RTL);
  // The inherited end alignment means the left edge in right-to-left text.
  EXPECT_EQ(q.Align, text::AlignLeft);
}

TEST_F(TextSizingTest, FixedLineHeightWithoutSizeUsesFourteen) {
  begin();
  node* t = nullptr;
  children(box()->FixedLineHeight(28), [&] { t = text("x"); });
  // No element sets a font size, so the 28 points are divided by 14.
  EXPECT_FLOAT_EQ(textParams(*t, 0).Style.LineHeight, 2);
}

TEST_F(TextSizingTest, ResolvedTextTakesEachPropertyFromTheNearestSetter) {
  begin();
  node* t = nullptr;
  children(box()->FontSize(30)->Bold()->TextColor(RGBA(1, 2, 3, 255)),
           [&] { children(box()->FontSize(12), [&] { t = text("x")->Italic(); }); });
  textStyle s = resolvedText(*t);
  // The inner box's 12 hides the outer 30, while weight and color come from the outer box because
  // nothing nearer sets them.
  EXPECT_FLOAT_EQ(s.size, 12);
  EXPECT_EQ(s.weight, 700);
  EXPECT_TRUE(s.italic);
  EXPECT_EQ(s.color.R, 1);
  // One field alone is the same as the whole style's, also where no element
  // sets it.
  EXPECT_EQ(resolvedTextField(*t, kTextSize, &textStyle::size), s.size);
  EXPECT_EQ(resolvedTextField(*t, kTextColor, &textStyle::color), s.color);
  EXPECT_EQ(resolvedTextField(*t, kTextSpacing, &textStyle::spacing), s.spacing);
}

TEST_F(TextSizingTest, AnExplicitZeroUnderlineOffsetIsInheritedAsSet) {
  begin();
  node* zero = nullptr;
  node* unset = nullptr;
  children(box()->UnderlineOffset(0), [&] { zero = text("x")->Underline(); });
  children(box(), [&] { unset = text("y")->Underline(); });
  // 0 given is the baseline itself, not "use the font's own offset".
  EXPECT_TRUE(resolvedText(*zero).decoOffsetSet);
  EXPECT_EQ(resolvedText(*zero).decoOffset, 0);
  EXPECT_FALSE(resolvedText(*unset).decoOffsetSet);
}

}  // namespace
}  // namespace orvo::ui
