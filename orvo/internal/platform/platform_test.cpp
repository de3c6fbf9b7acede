/*
 * Tests small contract values that have no test file of their own: rectangle edges, the
 * unsupported error, the site-data bit set and the edit-command names.
 */
#include <gtest/gtest.h>

#include "base/unsupported.h"
#include "orvo/internal/platform/app_records.h"
#include "orvo/internal/platform/geometry.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo::platform {
namespace {

TEST(RectF, ContainsItsTopLeftEdgesButNotItsBottomRightEdges) {
  RectF rect{.X = 10, .Y = 20, .W = 30, .H = 40};
  EXPECT_TRUE(rect.Contains(10, 20));
  // The right edge is 10 + 30 = 40 and the bottom 20 + 40 = 60, so this point is just inside both.
  EXPECT_TRUE(rect.Contains(39.999, 59.999));
  EXPECT_FALSE(rect.Contains(40, 30));
  EXPECT_FALSE(rect.Contains(20, 60));
  EXPECT_FALSE(rect.Contains(9.999, 30));
  // With zero width and height, 0 < 0 + 0 fails, so an empty rectangle does not contain even its
  // own corner.
  EXPECT_FALSE(RectF{}.Contains(0, 0));
}

TEST(ErrUnsupported, MatchesTheGenericUnsupportedError) {
  const base::Error& err = ErrUnsupported();
  EXPECT_EQ(err.Message(), "not supported on this platform");
  EXPECT_TRUE(base::Is(err, ErrUnsupported()));
  EXPECT_TRUE(base::Is(err, base::ErrUnsupported()));
  EXPECT_NE(base::As<unsupportedError>(err), nullptr);
  // Wrapped by a caller, it still matches both.
  base::Error wrapped = base::Wrap(err, "orvo: unregister scheme");
  EXPECT_TRUE(base::Is(wrapped, ErrUnsupported()));
  EXPECT_TRUE(base::Is(wrapped, base::ErrUnsupported()));
  // Matching goes one way: the generic error is not taken for the platform's own.
  EXPECT_FALSE(base::Is(base::ErrUnsupported(), ErrUnsupported()));
}

TEST(SiteData, AllNeedsEverySixBits) {
  SiteData firstFive{.Bits = 1 | 2 | 4 | 8 | 16};
  EXPECT_FALSE(firstFive.All());
  SiteData every{.Bits = firstFive.Bits | SiteData::kOther};
  EXPECT_TRUE(every.All());
}

TEST(EditCommands, AreTheEightPlatformCommands) {
  for (std::string_view name : kEditCommands) EXPECT_TRUE(IsEditCommand(name)) << name;
  EXPECT_FALSE(IsEditCommand("bold"));
  // Names are matched with their case.
  EXPECT_FALSE(IsEditCommand("Copy"));
}

}  // namespace
}  // namespace orvo::platform
