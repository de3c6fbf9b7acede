#include "orvo/internal/platform/text_input.h"

#include <gtest/gtest.h>

namespace orvo::platform {
namespace {

TEST(UTF16ByteOffset, CountsAstralRunesAsTwoUnits) {
  const std::string text =
      "a\xF0\x9F\x98\x80"
      "b";  // a, U+1F600 (4 bytes, 2 units), b
  EXPECT_EQ(UTF16ByteOffset(text, 0), 0);
  EXPECT_EQ(UTF16ByteOffset(text, 1), 1);
  EXPECT_EQ(UTF16ByteOffset(text, 2), 1);  // inside the surrogate pair
  EXPECT_EQ(UTF16ByteOffset(text, 3), 5);
  EXPECT_EQ(UTF16ByteOffset(text, 4), 6);
  EXPECT_EQ(UTF16ByteOffset(text, 100), 6);
}

TEST(UTF16ByteOffset, CountsInvalidBytesAsOneUnitEach) {
  const std::string text = "\xFF\xC3\xA9x";  // an invalid byte, é (2 bytes, 1 unit), x
  EXPECT_EQ(UTF16ByteOffset(text, 1), 1);
  EXPECT_EQ(UTF16ByteOffset(text, 2), 3);
  // A truncated four-byte sequence is four invalid bytes, not one astral rune.
  EXPECT_EQ(UTF16ByteOffset("\xF0\x9F\x98", 2), 2);
  EXPECT_EQ(UTF16ByteOffset("", 3), 0);
}

TEST(TextSelection, CaretFollowsTheDirection) {
  TextSelection selection{.Range = {2, 5}, .Reversed = true};
  EXPECT_EQ(selection.Caret(), 2);
  selection.Reversed = false;
  EXPECT_EQ(selection.Caret(), 5);
}

}  // namespace
}  // namespace orvo::platform
