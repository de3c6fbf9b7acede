/*
 * Runs hex parsing, premultiplication and argument splitting against small sets of input and
 * expected output, with refused forms next to accepted ones. The argument tests pass their own
 * strict number reader through ColorArgSyntax, so they show the splitting and percent handling
 * apart from any real caller's number rules. Table rows print their input on failure, which tells
 * them apart.
 */
#include "base/color.h"

#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace base {
namespace {

TEST(Color, ParseHexRGBAReadsEveryLengthAndNothingElse) {
  struct Case {
    std::string_view digits;
    std::optional<StraightRGBA8> want;
  };
  // Short digits are doubled, so the 8 in "fA08" becomes 8 * 17 = 136. "#123", "+12" and " 123"
  // have accepted lengths and fail only on their first byte.
  for (const Case& k : {
           Case{"fA0", StraightRGBA8{255, 170, 0, 255}},
           Case{"fA08", StraightRGBA8{255, 170, 0, 136}},
           Case{"1e40aF", StraightRGBA8{0x1e, 0x40, 0xaf, 255}},
           Case{"1e40af80", StraightRGBA8{0x1e, 0x40, 0xaf, 0x80}},
           Case{"", std::nullopt},
           Case{"12", std::nullopt},
           Case{"12345", std::nullopt},
           Case{"1234567", std::nullopt},
           Case{"123456789", std::nullopt},
           Case{"#123", std::nullopt},
           Case{"12g", std::nullopt},
           Case{"+12", std::nullopt},
           Case{" 123", std::nullopt},
       }) {
    EXPECT_EQ(ParseHexRGBA(k.digits), k.want) << k.digits;
  }
}

TEST(Color, PremulScalesByAlphaAndOpacity) {
  // 51 / 255 is exactly one fifth, so the rounded quotient is the same float as 0.2f and exact
  // comparison holds.
  EXPECT_EQ((StraightRGBA8{255, 0, 51, 255}.Premul(1)), (std::array<float, 4>{1, 0, 0.2f, 1}));
  EXPECT_EQ((StraightRGBA8{255, 255, 255, 0}.Premul(1)), (std::array<float, 4>{0, 0, 0, 0}));
  std::array<float, 4> half = StraightRGBA8{255, 255, 255, 255}.Premul(0.5f);
  EXPECT_EQ(half, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
}

// A plain reader for the tests: the whole text or nothing.
std::optional<double> number(std::string_view text) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars reports success even when it stops early, so end has to be checked: "3%" would
  // otherwise read as 3.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

TEST(Color, SplitColorArgsKeepsEachSyntaxsSeparators) {
  constexpr ColorArgSyntax kAnywhere{.Number = &number};
  constexpr ColorArgSyntax kBeforeAlpha{
      .SlashBeforeAlphaOnly = true, .AnySpace = true, .Number = &number};
  using Args = std::vector<std::string_view>;
  // An empty beforeAlpha list means that a slash was refused, except in the last row, where the
  // text holds nothing but separators.
  struct Case {
    std::string_view inner;
    Args anywhere, beforeAlpha;
  };
  for (const Case& k : {
           Case{"1, 2 ,3", {"1", "2", "3"}, {"1", "2", "3"}},
           Case{"1 2 3 / 50%", {"1", "2", "3", "50%"}, {"1", "2", "3", "50%"}},
           Case{"1/2/3", {"1", "2", "3"}, {}},
           Case{"1 2 / 3", {"1", "2", "3"}, {}},
           Case{"1 2 3 / 4 / 5", {"1", "2", "3", "4", "5"}, {}},
           Case{"1\t2\n3", {"1\t2\n3"}, {"1", "2", "3"}},
           Case{" ,, ", {}, {}},
       }) {
    EXPECT_EQ(SplitColorArgs(k.inner, kAnywhere), k.anywhere) << k.inner;
    EXPECT_EQ(SplitColorArgs(k.inner, kBeforeAlpha), k.beforeAlpha) << k.inner;
  }
}

TEST(Color, ParseRGBArgsReadsThreeOrFourNumbersWithPercents) {
  constexpr ColorArgSyntax kSyntax{.Number = &number};
  std::optional<std::vector<ColorArg>> args = ParseRGBArgs("255, 50%, -1.5, 0.25", kSyntax);
  // These two are assertions that stop the test, because the lines below index into the result.
  ASSERT_TRUE(args);
  ASSERT_EQ(args->size(), 4u);
  EXPECT_EQ((*args)[0].Number, 255);
  EXPECT_FALSE((*args)[0].Percent);
  EXPECT_EQ((*args)[1].Number, 50);
  EXPECT_TRUE((*args)[1].Percent);
  EXPECT_EQ((*args)[2].Number, -1.5);
  EXPECT_EQ((*args)[3].Number, 0.25);
  // The first two fail on their count and "x" on its number. "%" leaves an empty text, and "3%%"
  // still has a "%" after one is removed.
  for (std::string_view bad : {"1, 2", "1, 2, 3, 4, 5", "1, 2, x", "1, 2, %", "1, 2, 3%%"}) {
    EXPECT_FALSE(ParseRGBArgs(bad, kSyntax)) << bad;
  }
}

}  // namespace
}  // namespace base
