#include "base/testing/patience.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The scale raises every bound; what would lower one, or is not a number,
// leaves the bounds as written.
TEST(Patience, TheEnvironmentScaleOnlyEverRaisesTheBound) {
  struct Case {
    const char* scale;  // nullptr: unset
    std::chrono::milliseconds least;
    std::chrono::milliseconds want;
  };
  const Case cases[] = {
      {nullptr, 1min, 1min},  {"", 1min, 1min},    {"3", 1min, 3min},  {"2.5", 2min, 5min},
      {"1.0005", 1s, 1001ms}, {"0.1", 1min, 1min}, {"-4", 1min, 1min}, {"4x", 1min, 1min},
      {"nan", 1min, 1min},    {"inf", 1min, 1min}, {" 2", 10s, 20s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale == nullptr ? "unset" : c.scale);
    if (c.scale == nullptr) {
      ASSERT_EQ(unsetenv("KUVO_TEST_TIME_SCALE"), 0);
    } else {
      ASSERT_EQ(setenv("KUVO_TEST_TIME_SCALE", c.scale, 1), 0);
    }
    EXPECT_EQ(base::testing::Patience(c.least), c.want);
  }
  ASSERT_EQ(unsetenv("KUVO_TEST_TIME_SCALE"), 0);
  EXPECT_EQ(base::testing::Patience(), 1min);
}

// A condition another thread makes true ends the wait at the first look that
// sees it, and one that holds at once is looked at once.
TEST(Patience, EventuallyEndsAtTheFirstLookThatSeesTheCondition) {
  int looks = 0;
  EXPECT_TRUE(base::testing::Eventually([&] { return ++looks > 0; }));
  EXPECT_EQ(looks, 1);

  std::atomic<bool> set{false};
  std::atomic<int> after{0};
  std::thread setter([&] { set = true; });
  EXPECT_TRUE(base::testing::Eventually([&] {
    if (!set) return false;
    return ++after > 0;
  }));
  setter.join();
  EXPECT_EQ(after, 1);
}

}  // namespace
