#include "base/uuid.h"

#include <gtest/gtest.h>

#include <set>

#include "base/random.h"

namespace base {
namespace {

TEST(UUID, VersionFourLowerCaseGroups) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    Result<std::string> id = NewUUIDv4();
    ASSERT_TRUE(id);
    const std::string& s = *id;
    ASSERT_EQ(s.size(), 36u);
    for (size_t k = 0; k < s.size(); ++k) {
      bool hyphen = k == 8 || k == 13 || k == 18 || k == 23;
      if (hyphen) {
        EXPECT_EQ(s[k], '-') << s;
      } else {
        EXPECT_TRUE((s[k] >= '0' && s[k] <= '9') || (s[k] >= 'a' && s[k] <= 'f')) << s;
      }
    }
    EXPECT_EQ(s[14], '4') << s;
    EXPECT_NE(std::string_view("89ab").find(s[19]), std::string_view::npos) << s;
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(Random, Base32TextUsesAlphabetOnly) {
  Result<std::string> text = RandomText();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 26u);
  EXPECT_EQ(text->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"), std::string::npos)
      << *text;
  EXPECT_EQ(RandomBytes(0).value(), "");
  EXPECT_EQ(RandomBytes(33).value().size(), 33u);
}

}  // namespace
}  // namespace base
