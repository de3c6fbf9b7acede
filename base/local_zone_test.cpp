/*
 * Switches TZ between two zones, checks that the version moves on a reload but not on a read, and
 * restores the environment.
 */
#include "base/local_zone.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>

#include "base/time_layout.h"

namespace base {
namespace {

TEST(LocalZone, AReloadReadsTheZoneAgainAndMovesTheVersionOn) {
  std::optional<std::string> old;
  // Copied, because setenv may invalidate what getenv returned.
  if (const char* was = getenv("TZ")) old = was;
  const TimePoint t{std::chrono::seconds(1'767'225'600)};  // 2026-01-01T00:00:00Z

  setenv("TZ", "UTC0", 1);
  ReloadLocalZone();
  const uint64_t utc = LocalZoneVersion();
  EXPECT_EQ(LocalTimeOf(t).offsetSeconds, 0);
  EXPECT_EQ(LocalZoneVersion(), utc) << "reading local times changes nothing";

  // POSIX counts offsets west of UTC as positive, so JST-9 lies nine hours east.
  setenv("TZ", "JST-9", 1);
  ReloadLocalZone();
  EXPECT_NE(LocalZoneVersion(), utc);
  EXPECT_EQ(LocalTimeOf(t).offsetSeconds, 9 * 3600);

  if (old) {
    setenv("TZ", old->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  ReloadLocalZone();
}

}  // namespace
}  // namespace base
