#pragma once

// Text forms of durations, written as a Go program writes time.Duration, so
// that logs and messages that print a wait read the same everywhere:
//
//   base::FormatDuration(1500ms)  // "1.5s"
//   base::FormatDuration(65s)     // "1m5s"
//   base::FormatDuration(1us)     // "1µs" (the micro sign U+00B5)
//
// Thread contract: pure functions, safe anywhere.

#include <string>

#include "base/clock.h"

namespace base {

// "0s" for zero; below one second the largest of "ns", "µs" and "ms" that
// keeps a whole part, with the fraction's trailing zeros dropped; from one
// second on "[h]h[m]m" + seconds with a fraction ("2h0m0s", "1m5.25s").
// Negative durations get a leading '-'.
std::string FormatDuration(Duration d);

}  // namespace base
