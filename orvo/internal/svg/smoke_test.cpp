/*
 * Draws a 2 x 2 red square in a 4 x 4 picture and checks one pixel inside it and one outside.
 */
#include <gtest/gtest.h>

#include "orvo/internal/svg/svg_test_support.h"

namespace orvo::svg {
namespace {

TEST(Smoke, RectDraws) {
  Pixels p = render("<svg width='4' height='4'><rect x='1' y='1' width='2' height='2' fill='red'/></svg>", 4, 4);
  EXPECT_EQ(p.at(1, 1), 0xFF0000FFu);
  EXPECT_EQ(p.at(0, 0), 0u);
}

}  // namespace
}  // namespace orvo::svg
