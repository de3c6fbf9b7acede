/*
 * Checks that DefaultTheme follows the toolkit theme's colours and font size, and that resolve
 * keeps what the caller set, fills the rest and lets dependent colours follow an overridden Text
 * or Muted.
 */
#include "orvo/ui/markdown/theme.h"

#include <gtest/gtest.h>

#include "orvo/ui/style/theme.h"

namespace orvo::markdown {
namespace {

TEST(MarkdownTheme, DefaultFollowsTheToolkitTheme) {
  ui::Theme t = ui::LightTheme();
  // Zero takes the fallback size of 14; the 16 set further down is passed through.
  t.FontSize = 0;
  t.Text = ui::RGBA(20, 30, 40, 255);
  const Theme d = DefaultTheme(t);
  EXPECT_EQ(d.FontSize, 14);
  EXPECT_EQ(d.CodeBackground.A, 18);
  // 0.04 * 255 = 10.2, stored as 10.
  EXPECT_EQ(d.CodeBlockBackground.A, 10);
  EXPECT_EQ(d.TableHeader.A, 10);
  EXPECT_EQ(d.CodeBackground.R, 20);
  EXPECT_EQ(d.Headings[5].Color, t.TextMuted);
  EXPECT_EQ(d.Headings[0].Color, t.Text);
  // Fatal on null, so the dereference below is not reached.
  ASSERT_NE(d.CodeColors, nullptr);
  // Compared by value, as this call makes a separate object.
  EXPECT_EQ(*d.CodeColors, editor::DefaultTheme(t));
  t.FontSize = 16;
  EXPECT_EQ(DefaultTheme(t).FontSize, 16);
}

TEST(MarkdownTheme, ResolveFillsUnsetFields) {
  const ui::Theme t = ui::LightTheme();
  const Theme d = DefaultTheme(t);
  const ui::Color red = ui::RGBA(255, 0, 0, 255);
  const ui::Color blue = ui::RGBA(0, 0, 255, 255);

  // Holds because the copy shares d's CodeColors pointer.
  EXPECT_EQ(resolve(nullptr, d), d);

  Theme onlyText;
  onlyText.Text = red;
  const Theme a = resolve(&onlyText, d);
  EXPECT_EQ(a.Strong, red);
  EXPECT_EQ(a.Code, red);
  for (int level = 0; level < 5; level++) EXPECT_EQ(a.Headings[level].Color, red) << level;
  // Level 6 follows Muted, which this override leaves unset, so red does not reach it.
  EXPECT_EQ(a.Headings[5].Color, d.Muted);
  EXPECT_EQ(a.QuoteText, d.Muted);
  EXPECT_EQ(a.FontSize, d.FontSize);
  EXPECT_EQ(a.CodeColors, d.CodeColors);
  EXPECT_EQ(a.TableCellPadding, d.TableCellPadding);
  EXPECT_EQ(a.Headings[2].Size, d.Headings[2].Size);

  Theme onlyMuted;
  onlyMuted.Muted = blue;
  const Theme b = resolve(&onlyMuted, d);
  EXPECT_EQ(b.QuoteText, blue);
  EXPECT_EQ(b.Headings[5].Color, blue);
  // Text was not overridden, so level 1 keeps the default colour.
  EXPECT_EQ(b.Headings[0].Color, d.Text);

  Theme taken;
  taken.Link = ui::RGBA(0, 0, 0, 0);  // transparent black is unset
  taken.TableCellPadding = {0, 2};
  taken.Headings[1].Rule = true;
  const Theme c = resolve(&taken, d);
  EXPECT_EQ(c.Link, d.Link);
  // Zero is a meaning of its own here and for TableStripe, so neither is filled.
  EXPECT_EQ(c.LinkWeight, 0);
  EXPECT_EQ(c.TableStripe, ui::Color{});
  EXPECT_EQ(c.TableCellPadding[0], d.TableCellPadding[0]);
  EXPECT_EQ(c.TableCellPadding[1], 2);
  EXPECT_TRUE(c.Headings[1].Rule);
  EXPECT_FALSE(c.Headings[0].Rule);
}

}  // namespace
}  // namespace orvo::markdown
