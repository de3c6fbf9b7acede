#pragma once

// Time breakdown shared by the structured and the standard logger.

#include <cstdint>

#include "base/clock.h"
#include "base/log.h"

namespace base::detail {

struct CivilTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  int64_t nanos = 0;
  long offsetSeconds = 0;  // east of UTC
};

CivilTime Civil(TimePoint time, TimeZone zone);

// The current time on clock, or the system's when clock is null.
TimePoint NowOn(Clock* clock);

}  // namespace base::detail
