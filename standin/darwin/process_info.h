#pragma once

// NSProcessInfo's activities as recorded state: beginActivityWithOptions:
// reason: answers a new activity and records it as live until endActivity:.
// Tests read which activities are live and how many were ended.
//
// Thread contract: thread-safe.

#include <cstdint>
#include <string>
#include <vector>

namespace standin::darwin {

struct ProcessActivity {
  std::uint64_t options = 0;
  std::string reason;
};

std::vector<ProcessActivity> LiveActivities();
int EndedActivities();

}  // namespace standin::darwin
