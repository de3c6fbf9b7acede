/*
 * Checks parseColor against tables of accepted and refused texts, including the exact channel
 * values and the wording of an error.
 */
#include "orvo/color.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

// Short hex digits are doubled, so the 8 of #0008 becomes 0x88. Channels outside 0 to 255 are
// clamped: 300 gives 255 and -5 gives 0. Percentages are rounded: 50% of 255 is 127.5 and gives
// 128, 10% is 25.5 and gives 26.
TEST(ParseColor, AcceptsTheShortCSSForms) {
  struct Case {
    std::string_view text;
    platform::Color want;
  };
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
    ASSERT_TRUE(color.has_value()) << c.text << ": " << color.error().Message();
    EXPECT_EQ(*color, c.want) << c.text;
  }
}

TEST(ParseColor, RefusesEverythingElse) {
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
  // The message quotes the text trimmed and in lower case, not as it was passed in.
  EXPECT_EQ(parseColor(" #GGG ").error().Message(), "orvo: invalid color \"#ggg\"");
}

}  // namespace
}  // namespace orvo
