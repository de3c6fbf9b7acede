#pragma once

// The process's time zone pinned for a test's dates, and put back after it.
//
// Thread contract: the zone is the process's; make and drop one on the test's
// own thread while no other thread reads local times.

#include <optional>
#include <string>

namespace base::testing {

class ScopedTimeZone {
 public:
  // `zone` as TZ takes it, such as "UTC0" or "America/New_York".
  explicit ScopedTimeZone(const char* zone = "UTC0");
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace base::testing
