#pragma once

// The process's one libbacktrace state, shared by StackTrace and
// WriteThreadStacks so that debug information is read once. Private to base.

struct backtrace_state;

namespace base::detail {

// Null when the debug-information reader could not be made.
backtrace_state* SharedBacktraceState();

}  // namespace base::detail
