/*
 * Pins the version order with a table of pairs and their expected results, covering prefixes,
 * build parts, pre-releases, missing fields and overflow.
 */
#include "orvo/internal/update/version.h"

#include <gtest/gtest.h>

namespace orvo::update {
namespace {

TEST(Version, CompareOrdersReleases) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  const Case cases[] = {
      {"v1.2.3", "1.2.3", 0},
      {"1.2.3+7", "1.2.3+8", 0},
      {"V1.2", "2.0", 1},  // "V1" is text, which ranks above any number
      {"1.2.3-beta.2", "1.2.3", -1},
      {"1.2.3-", "1.2.3", 0},
      {"1.2", "1.2.0", -1},
      {"1.10", "1.9", 1},
      {"1.01", "1.1", 0},
      {"1.2.3-rc.10", "1.2.3-rc.9", 1},
      {"1.2.3-alpha.1", "1.2.3-alpha.beta", -1},
      {"1.2.3-beta", "1.2.3-alpha", 1},
      {"", "0", -1},
      {"", "v", 0},
      {"1.99999999999999999999", "1.5", 1},  // an overflowing field is text
      {"2.0.0", "10.0.0", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Compare(c.a, c.b), c.want) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, which catches a rule that is applied to only one
    // side; equal pairs stay 0.
    EXPECT_EQ(Compare(c.b, c.a), -c.want) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace orvo::update
