#pragma once

// A line on the standard logger that a process says only once: for a facility
// that a caller may reach every frame or every event while it is absent, so
// that the log says so without repeating it.
//
//   base::PrintOnce("kuvo: the AI accounts read is not built in this version");
//
// Thread contract: thread-safe.

#include <string_view>

namespace base {

// Prints message (as base::Print does) unless this process printed the same
// text through PrintOnce before; returns whether it printed.
bool PrintOnce(std::string_view message);

}  // namespace base
