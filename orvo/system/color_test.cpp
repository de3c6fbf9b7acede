/*
 * Runs tables of texts through parseColor and parseBackground and compares the colours or the
 * exact error messages. Each check prints the text of its case, since the loops share one line for
 * all of them.
 */
#include "orvo/system/color.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(ParseColor, AcceptsTheShortCSSForms) {
  struct Case {
    std::string_view text;
    platform::Color want;
  };
  // A short hex digit counts twice, so the alpha in "#0008" is 0x88. The percentages 10, 20 and 30
  // are 25.5, 51 and 76.5 of 255, and the halves round up to 26 and 77.
  const Case cases[] = {
      {"#fff", {255, 255, 255, 255}},
      {"#ffffff", {255, 255, 255, 255}},
      {"#FFFFFFFF", {255, 255, 255, 255}},
      {"#0008", {0, 0, 0, 0x88}},
      {"  Transparent ", {0, 0, 0, 0}},
      {"rgb(255 0 0 / 50%)", {255, 0, 0, 128}},
      {"rgba(0, 0, 0, 0.5)", {0, 0, 0, 128}},
      {"rgb(300, -5, 0)", {255, 0, 0, 255}},
      {"RGB(10%,  20% ,30%)", {26, 51, 77, 255}},
      {"rgb(+1, 2, 3)", {1, 2, 3, 255}},
  };
  for (const Case& c : cases) {
    base::Result<platform::Color> color = parseColor(c.text);
    // Stops the test here because the next line dereferences the result, which must hold a colour.
    ASSERT_TRUE(color.has_value()) << c.text << ": " << color.error().Message();
    EXPECT_EQ(*color, c.want) << c.text;
  }
}

TEST(ParseColor, RefusesEverythingElse) {
  // Hex texts with a wrong length or a character that is no hex digit, rgb texts with too few or
  // too many components or without a proper pair of parentheses, and forms that no branch of
  // parseColor takes.
  const std::string_view bad[] = {"",
                                  "red",
                                  "#ff",
                                  "#fffff",
                                  "#ggg",
                                  "#-fff",
                                  "rgb(1, 2)",
                                  "rgb(1, 2, 3, 4, 5)",
                                  "rgb 1, 2, 3",
                                  "rgb(a, b, c)",
                                  "hsl(0, 0%, 0%)",
                                  "rgb)1,2,3("};
  for (std::string_view text : bad) EXPECT_FALSE(parseColor(text).has_value()) << text;
  EXPECT_EQ(parseColor(" #GGG ").error().Message(), "orvo: invalid color \"#ggg\"");
}

TEST(ParseBackground, ReadsPairsAndSingleColours) {
  const platform::Color white{255, 255, 255, 255};
  const platform::Color black{0, 0, 0, 255};
  struct Case {
    std::string_view text;
    Background want;
  };
  // A single colour must fill both halves. The pairs put commas inside a component on either side
  // of the one that splits.
  const Case cases[] = {
      {"#fff", {white, white}},
      {" rgb(0, 0, 0) ", {black, black}},
      {"light-dark(#fff, rgb(0, 0, 0))", {white, black}},
      {"  LIGHT-DARK( #FFFFFF ,#000 ) ", {white, black}},
      {"light-dark(rgba(0,0,0,0.5),transparent)", {{0, 0, 0, 128}, {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    base::Result<Background> background = parseBackground(c.text);
    ASSERT_TRUE(background.has_value()) << c.text << ": " << background.error().Message();
    EXPECT_EQ(*background, c.want) << c.text;
  }
}

TEST(ParseBackground, RefusesWithTheTextItWasGiven) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // A text that begins like a pair stays a malformed pair even without its closing parenthesis, so
  // it is quoted with its own capitals and spacing. "light-dark(#fff)" fails because it has no
  // comma to split at.
  const Case cases[] = {
      {"light-dark(#fff)", "orvo: invalid color \"light-dark(#fff)\""},
      {"light-dark(#fff, #000", "orvo: invalid color \"light-dark(#fff, #000\""},
      {"Light-Dark(#fff, nope)", "orvo: invalid color \"Light-Dark(#fff, nope)\""},
      {"light-dark()", "orvo: invalid color \"light-dark()\""},
      // Not the pair form: the colour parser's own error, lowered and trimmed.
      {" Navy ", "orvo: invalid color \"navy\""},
      {"", "orvo: invalid color \"\""},
  };
  for (const Case& c : cases) {
    base::Result<Background> background = parseBackground(c.text);
    ASSERT_FALSE(background.has_value()) << c.text;
    EXPECT_EQ(background.error().Message(), c.message) << c.text;
  }
}

}  // namespace
}  // namespace orvo
