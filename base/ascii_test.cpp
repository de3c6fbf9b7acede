/*
 * Checks the byte classes, the two trims and the hex and case helpers against literal
 * expectations, using bytes that sit at the edges of each range.
 */
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <string_view>

namespace base {
namespace {

// The three white-space classes differ only in \v, \f and the rest of the
// C0 controls; everything outside ASCII is never space.
TEST(ASCII, SpaceClassesFollowTheirGrammars) {
  struct Case {
    char c;
    bool space, json, markup;
  };
  for (const Case& k :
       {Case{' ', true, true, true}, Case{'\t', true, true, true}, Case{'\n', true, true, true},
        Case{'\r', true, true, true}, Case{'\f', true, false, true}, Case{'\v', true, false, false},
        Case{'\0', false, false, false}, Case{'\x1c', false, false, false},
        Case{'a', false, false, false}, Case{'\xa0', false, false, false},
        Case{'\x85', false, false, false}}) {
    // Going through unsigned char shows '\xa0' as 160 even where char is signed.
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(k.c)));
    EXPECT_EQ(IsSpace(k.c), k.space);
    EXPECT_EQ(IsJSONSpace(k.c), k.json);
    EXPECT_EQ(IsMarkupSpace(k.c), k.markup);
  }
  EXPECT_EQ(TrimASCIISpace("\v\f x y \r\n"), "x y");
  // The leading \v is not markup space and stops the trim at once; the trailing \f and the space
  // before it go.
  EXPECT_EQ(TrimMarkupSpace("\v x \f"), "\v x");
  EXPECT_EQ(TrimASCIISpace(" \t "), "");
  EXPECT_EQ(TrimASCIISpace("\xc2\xa0x"), "\xc2\xa0x");
}

TEST(ASCII, HexAndCaseLeaveOtherBytesAlone) {
  EXPECT_EQ(HexValue('0'), 0);
  EXPECT_EQ(HexValue('f'), 15);
  EXPECT_EQ(HexValue('F'), 15);
  // Neighbours of the valid ranges: '/' and ':' flank the digits, '@' and '`' precede the letters,
  // 'G' and 'g' follow 'F' and 'f'.
  for (char c : std::string_view("gG/:@`\xff")) {
    EXPECT_EQ(HexValue(c), -1) << c;
    EXPECT_FALSE(IsHexDigit(c)) << c;
  }
  // The explicit length keeps the leading zero byte, where a C string would end.
  EXPECT_EQ(HexLower(std::string_view("\x00\x0f\xa5\xff", 4)), "000fa5ff");
  EXPECT_EQ(HexLower(""), "");
  EXPECT_EQ(ToLowerASCII("ÀBC-z\xff"), "Àbc-z\xff");
  EXPECT_EQ(ToUpperASCII("àbc-Z"), "àBC-Z");
  EXPECT_TRUE(EqualFoldASCII("currentColor", "CURRENTCOLOR"));
  EXPECT_FALSE(EqualFoldASCII("À", "à"));
  EXPECT_FALSE(EqualFoldASCII("ab", "abc"));
}

}  // namespace
}  // namespace base
