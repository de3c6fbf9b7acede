/*
 * Checks the code theme derived from the toolkit's dark and light themes: token colours with their
 * fallback to Text, view colours computed from toolkit ones, and the choice of a severity colour.
 */
#include "orvo/ui/editor/code_theme.h"

#include <gtest/gtest.h>

#include "orvo/ui/style/theme.h"

namespace orvo::editor {
namespace {

TEST(CodeTheme, TokenColoursFollowTheAppearance) {
  const ui::Theme dark = ui::DarkTheme();
  const Theme th = DefaultTheme(dark);
  EXPECT_EQ(th.TokenColor(TokenKind::Keyword), ui::Hex("#ff7b72"));
  // Emphasis belongs here because it has a style, italic, but no colour.
  for (TokenKind k :
       {TokenKind::Variable, TokenKind::Punctuation, TokenKind::Text, TokenKind::Emphasis}) {
    EXPECT_EQ(th.TokenColor(k), dark.Text) << static_cast<int>(k);
  }
  // 99 lies past the last token kind, so the range check answers before the array is read.
  EXPECT_EQ(th.TokenColor(static_cast<TokenKind>(99)), dark.Text);
  EXPECT_EQ(th.TokenColor(TokenKind::Invalid), th.Error);
  EXPECT_TRUE(th.Tokens[static_cast<size_t>(TokenKind::Heading)].Bold);
  EXPECT_TRUE(th.Tokens[static_cast<size_t>(TokenKind::Emphasis)].Italic);

  const Theme light = DefaultTheme(ui::LightTheme());
  EXPECT_EQ(light.TokenColor(TokenKind::Keyword), ui::Hex("#cf222e"));
  EXPECT_EQ(light.TokenColor(TokenKind::Invalid), light.Error);
  EXPECT_EQ(light.ActiveLine, ui::RGBA(0, 0, 0, 9));
  EXPECT_EQ(DefaultTheme(ui::LightTheme()), light);
}

TEST(CodeTheme, ViewColoursScaleTheToolkitAlpha) {
  ui::Theme t = ui::LightTheme();
  // An alpha below 255 shows that the factors scale it instead of replacing it: 200 * 0.75 = 150
  // and 200 * 0.45 = 90.
  t.TextMuted = ui::RGBA(10, 20, 30, 200);
  const Theme th = DefaultTheme(t);
  EXPECT_EQ(th.LineNumber, ui::RGBA(10, 20, 30, 150));
  EXPECT_EQ(th.Whitespace, ui::RGBA(10, 20, 30, 90));
  EXPECT_EQ(th.Background, t.Background);
  EXPECT_EQ(th.Cursor, t.Accent);
}

TEST(CodeTheme, SeverityColours) {
  const Theme th = DefaultTheme(ui::DarkTheme());
  // Values on either side of 1 to 3 take the default branch.
  EXPECT_EQ(th.SeverityColor(0), th.Error);
  EXPECT_EQ(th.SeverityColor(7), th.Error);
  EXPECT_EQ(th.SeverityColor(1), th.Warning);
  EXPECT_EQ(th.SeverityColor(2), th.Info);
  EXPECT_EQ(th.SeverityColor(3), th.Hint);
}

}  // namespace
}  // namespace orvo::editor
