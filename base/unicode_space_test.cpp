#include "base/unicode_space.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(UnicodeSpace, TrimAndRemoveFollowTheWhiteSpaceProperty) {
  struct Case {
    std::string in, trimmed, removed;
  };
  const Case cases[] = {
      {"", "", ""},
      {" \t\n", "", ""},
      {"\u3000task\u00a0", "task", "task"},  // ideographic and no-break space
      {"\u2003a b\u2029", "a b", "ab"},      // em space, paragraph separator
      {"\u200bzero\u200b", "\u200bzero\u200b",
       "\u200bzero\u200b"},        // zero width is not white space
      {" \xff ", "\xff", "\xff"},  // an invalid byte is kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimSpace(c.in), c.trimmed) << c.in;
    EXPECT_EQ(RemoveSpace(c.in), c.removed) << c.in;
  }
}

}  // namespace
}  // namespace base
