#include "orvo/internal/text/params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvo::text {
namespace {

TEST(Params, FontSizeDefaults) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float size : {0.0f, -3.0f, nan}) EXPECT_EQ(Style{.Size = size}.FontSize(), 14) << size;
  EXPECT_EQ(Style{.Size = 0.5f}.FontSize(), 0.5f);
}

TEST(Params, EqualityAndHash) {
  Params a{.Text = "hello", .Width = 100};
  Params b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(ParamsHash()(a), ParamsHash()(b));
  b.Width = std::nextafter(100.0f, 200.0f);
  EXPECT_NE(a, b);
  // Negative zero equals zero, so it must hash alike.
  Params z{.Width = 0.0f};
  Params nz{.Width = -0.0f};
  EXPECT_EQ(z, nz);
  EXPECT_EQ(ParamsHash()(z), ParamsHash()(nz));
  // A NaN field never matches, not even itself.
  Params n{.Width = std::numeric_limits<float>::quiet_NaN()};
  EXPECT_NE(n, n);
}

}  // namespace
}  // namespace orvo::text
