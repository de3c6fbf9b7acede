#pragma once

// How long a test waits for work on another thread or in another process
// before it calls the wait a failure. The bound is a safety net against a
// hang, never a measure: every wait it bounds ends on a condition long before
// it on any machine, however busy. One scale for all tests, so that a
// machine slower than any foreseen (a loaded CI runner, a sanitizer build)
// raises every bound at once: the environment variable KUVO_TEST_TIME_SCALE,
// a number of at least 1 (unset, empty, malformed or smaller: 1). The shell
// checks and CTest's timeouts read the same variable (apps/mac/checks/check_lib.sh,
// cmake/kuvo.cmake).
//
// Thread contract: thread-safe; Eventually calls pred on the caller's thread.

#include <chrono>
#include <functional>

namespace base::testing {

// KUVO_TEST_TIME_SCALE as a number of at least 1.
double TimeScale();

// `least` (a minute unless given) times TimeScale(): the deadline of a wait
// for a condition.
std::chrono::milliseconds Patience(std::chrono::milliseconds least = std::chrono::minutes(1));

// Looks at pred until it holds, for at most Patience(); whether it held. For
// work on other threads that reports to nothing a test could wait on. It naps
// between looks rather than spinning: on a busy machine a spinning test takes
// a core from the threads it waits for.
bool Eventually(const std::function<bool()>& pred,
                std::chrono::microseconds nap = std::chrono::milliseconds(1));

}  // namespace base::testing
