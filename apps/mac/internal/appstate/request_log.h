#pragma once

// The request log: the engine client's hook after every request. It writes
// failed and slow requests only, and never the query part of a path, which
// may hold what the user typed.
//
// Thread contract: writes only to the logger; any thread.

#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "base/log.h"

namespace kuvo::appstate {

// Requests that take at least this long are logged even when they succeed.
inline constexpr base::Duration kSlowRequest = std::chrono::seconds(3);

// Writes at most one record for the request `method path`: a warning when it
// failed (by error or by a status of 400 or more), an info record when it was
// slow; nothing for a request the application cancelled.
void LogRequest(const base::Logger& log, std::string_view method, std::string_view path, int status,
                base::Duration took, const base::Error& failure);

}  // namespace kuvo::appstate
