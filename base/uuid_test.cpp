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

TEST(UUID, NameBasedVersionFiveIsStableAndKnown) {
  constexpr std::string_view kDNS = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
  // The published example of a name in the DNS space.
  EXPECT_EQ(NameUUIDv5(kDNS, "python.org"), "886313e1-3b8a-5372-9b90-0c9aee199e5d");
  // Hyphens and case do not change the space; another name changes the id.
  EXPECT_EQ(NameUUIDv5("6BA7B8109DAD11D180B400C04FD430C8", "python.org"),
            NameUUIDv5(kDNS, "python.org"));
  EXPECT_NE(NameUUIDv5(kDNS, "python.net"), NameUUIDv5(kDNS, "python.org"));
  // A space that is no UUID is the nil one, not a crash or a text of other length.
  const std::string nil = NameUUIDv5("00000000-0000-0000-0000-000000000000", "shop");
  for (std::string_view bad : {"", "xyz", "6ba7b810", "6ba7b810-9dad-11d1-80b4-00c04fd430c8aa"})
    EXPECT_EQ(NameUUIDv5(bad, "shop"), nil) << bad;
  EXPECT_EQ(nil.size(), 36u);
  EXPECT_EQ(nil[14], '5');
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
