#pragma once

// The frame watchdog's pieces that do not need App: the answer about the
// main window's state and the rounding of log durations.
//
// Thread contract: windowState runs on any thread but the UI thread.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "base/clock.h"

namespace orvo {
class Window;
}

namespace kuvo::mac {

// Focused, visible and minimised, each "true" or "false"; "?" three times
// when the UI thread did not answer within 2 seconds of clock; "no window"
// three times without a window. The asking task, started through start,
// waits on after a time-out and ends when the UI thread frees.
std::array<std::string, 3> windowState(const std::shared_ptr<orvo::Window>& w, base::Clock& clock,
                                       const std::function<void(std::function<void()>)>& start);

// d rounded to the second, half away from zero, in the "1m5s" form.
std::string roundedSeconds(base::Duration d);

}  // namespace kuvo::mac
