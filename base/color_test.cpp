#include "base/color.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace base {
namespace {

TEST(Color, ParseHexRGBAReadsEveryLengthAndNothingElse) {
  struct Case {
    std::string_view digits;
    std::optional<StraightRGBA8> want;
  };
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
  EXPECT_EQ((StraightRGBA8{255, 0, 51, 255}.Premul(1)), (std::array<float, 4>{1, 0, 0.2f, 1}));
  EXPECT_EQ((StraightRGBA8{255, 255, 255, 0}.Premul(1)), (std::array<float, 4>{0, 0, 0, 0}));
  std::array<float, 4> half = StraightRGBA8{255, 255, 255, 255}.Premul(0.5f);
  EXPECT_EQ(half, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
}

}  // namespace
}  // namespace base
