/*
 * Checks FormatDuration against a table of literal texts, from zero up to both ends of the 64-bit
 * range.
 */
#include "base/duration.h"

#include <gtest/gtest.h>

#include <limits>

namespace base {
namespace {

using namespace std::chrono_literals;

TEST(Duration, FormatsLikeGo) {
  struct Case {
    Duration in;
    std::string_view want;
  };
  // The last two rows differ in their final digit because the magnitude of the minimum is one
  // larger than the maximum.
  const Case cases[] = {
      {0ns, "0s"},
      {1ns, "1ns"},
      {100ns, "100ns"},
      {1100ns, "1.1\xC2\xB5s"},
      {1us, "1\xC2\xB5s"},
      {2200us, "2.2ms"},
      {250ms, "250ms"},
      {1500ms, "1.5s"},
      {3300ms, "3.3s"},
      {65s, "1m5s"},
      {4min + 5001ms, "4m5.001s"},
      {2h, "2h0m0s"},
      {5h + 6min + 7001ms, "5h6m7.001s"},
      {8h + 1ns, "8h0m0.000000001s"},
      {-1500ms, "-1.5s"},
      {-1ns, "-1ns"},
      {Duration(std::numeric_limits<int64_t>::max()), "2562047h47m16.854775807s"},
      {Duration(std::numeric_limits<int64_t>::min()), "-2562047h47m16.854775808s"},
  };
  // A failing row is identified by its raw nanosecond count.
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.in), c.want) << c.in.count();
}

}  // namespace
}  // namespace base
