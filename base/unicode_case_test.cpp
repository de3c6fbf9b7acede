#include "base/unicode_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base {
namespace {

TEST(UnicodeCase, LowerCaseIsFullCaseMappingInTheRootLocale) {
  struct row {
    std::string text, lower;
  };
  for (const row& r : std::vector<row>{
           {"", ""},
           {"Fix LOGIN", "fix login"},
           {"ΟΔΥΣΣΕΥΣ ΣΑ", "οδυσσευς σα"},  // a final sigma only at a word's end
           {"İstanbul", "i̇stanbul"},        // one rune becomes two
           {"Straße STRASSE", "straße strasse"},
           {"修复 ログイン", "修复 ログイン"},
           {"Ǆ", "ǆ"},
           {"A\xff"
            "B",
            "a\xff"
            "b"},  // a broken byte passes through
       }) {
    EXPECT_EQ(LowerCase(r.text), r.lower) << r.text;
  }
}

}  // namespace
}  // namespace base
