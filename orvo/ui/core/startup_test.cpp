/*
 * Checks the start-up values through their public functions: direction parsing, the Control-key
 * mapping, and the seeds and infinite lengths. Parsing is tested with explicit strings, so these
 * cases do not depend on the process's environment.
 */
#include "orvo/ui/core/startup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvo::ui {
namespace {

TEST(Startup, OnlyExactlyLtrOrRtlOverrideTheDirection) {
  // The near misses, in upper case or with a blank on either side, show that nothing is trimmed or
  // case-folded.
  struct {
    const char* value;
    DirectionOverride want;
  } cases[] = {
      {nullptr, DirectionOverride::kNone},      {"ltr", DirectionOverride::kLeftToRight},
      {"rtl", DirectionOverride::kRightToLeft}, {"RTL", DirectionOverride::kNone},
      {" rtl", DirectionOverride::kNone},       {"rtl ", DirectionOverride::kNone},
      {"", DirectionOverride::kNone},
  };
  // Null is printed as "unset", since a null C string must not be streamed.
  for (const auto& c : cases)
    EXPECT_EQ(parseDirectionOverride(c.value), c.want) << (c.value ? c.value : "unset");
}

TEST(Startup, ControlKeysMapToTheirEditingKeys) {
  EXPECT_EQ(controlRemap(platform::KeyB), platform::KeyArrowLeft);
  EXPECT_EQ(controlRemap(platform::KeyF), platform::KeyArrowRight);
  EXPECT_EQ(controlRemap(platform::KeyP), platform::KeyArrowUp);
  EXPECT_EQ(controlRemap(platform::KeyN), platform::KeyArrowDown);
  EXPECT_EQ(controlRemap(platform::KeyH), platform::KeyBackspace);
  EXPECT_EQ(controlRemap(platform::KeyD), platform::KeyDelete);
  // A key outside the table gives KeyNone.
  EXPECT_EQ(controlRemap(platform::KeyA), platform::KeyNone);
  // The numbering the remap relies on.
  EXPECT_EQ(platform::KeyB, 51);
  EXPECT_EQ(platform::KeyP, 65);
}

TEST(Startup, SeedsAreNonZeroStableAndAutoIsInfinite) {
  startToolkit();
  EXPECT_NE(maskSeed(), 0u);
  EXPECT_EQ(maskSeed(), maskSeed());
  EXPECT_NE(iconSeed(), 0u);
  // isinf accepts both signs, so the sign is checked separately.
  EXPECT_TRUE(std::isinf(Auto) && Auto > 0);
  EXPECT_EQ(kUnbounded, Auto);
}

}  // namespace
}  // namespace orvo::ui
