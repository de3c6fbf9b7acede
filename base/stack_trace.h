#pragma once

// The calling thread's stack as text, for log lines that report a failure
// caught far from its cause (a bound method that threw, a request handler
// that failed): one frame per line, "function\n\tfile:line", innermost first,
// as Go prints a goroutine's stack. GCC 12 has no std::stacktrace; this reads
// the frames with the libbacktrace that GCC ships.
//
// Thread contract: thread-safe.

#include <string>

namespace base {

// The frames of the caller and its callers; `skip` more frames are left out
// above the caller. Frames without debug information show their address.
std::string StackTrace(int skip = 0);

}  // namespace base
