/*
 * Spot-checks the tables at their ends and where their rule changes.
 */
#include "orvo/internal/text/tables.h"

#include <gtest/gtest.h>

namespace orvo::text {
namespace {

TEST(Tables, Values) {
  EXPECT_NEAR(detail::slant(), 0.2493, 0.0001);

  const std::array<uint8_t, 128>& symbols = detail::numberSymbols();
  EXPECT_EQ(symbols['0'], 1);
  EXPECT_EQ(symbols['9'], 10);
  EXPECT_EQ(symbols['.'], 11);
  // The last of the 16 symbols, so the numbering runs without a gap.
  EXPECT_EQ(symbols['$'], 16);
  EXPECT_EQ(symbols['a'], 0);
  EXPECT_EQ(symbols[' '], 0);

  const std::array<float, 256>& linear = detail::srgbToLinear();
  EXPECT_EQ(linear[0], 0);
  // White must come out as exactly 1, not merely close to it.
  EXPECT_EQ(linear[255], 1);
  EXPECT_FLOAT_EQ(linear[10], 10.0f / 255 / 12.92f);  // the linear segment
  EXPECT_NEAR(linear[128], 0.2158605, 1e-6);
}

}  // namespace
}  // namespace orvo::text
