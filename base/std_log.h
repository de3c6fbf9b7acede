#pragma once

// The process's standard logger: plain diagnostic lines ("orvo: ...") that
// are not records of the application's structured log. Lines go to standard
// error unless redirected, each headed as Go's log package heads them; by
// default "2006/01/02 15:04:05 " in local time.
//
//   base::Printf("orvo: the content of window {} shows a web view of window {}", a, b);
//
// Thread contract: thread-safe. The output function may be called from several
// threads at once, one whole line per call.

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

#include "base/clock.h"
#include "base/log.h"

namespace base {

// Go's log flags that apply here, as bits.
enum class LogFlags : unsigned {
  None = 0,
  Date = 1,          // 2009/01/23
  Time = 2,          // 01:23:23
  Microseconds = 4,  // 01:23:23.123123; implies Time
  UTC = 32,          // the date and time in UTC rather than local time
  MsgPrefix = 64,    // the prefix goes just before the message, not first
  Standard = Date | Time,
};
constexpr LogFlags operator|(LogFlags a, LogFlags b) {
  return static_cast<LogFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasFlag(LogFlags flags, LogFlags flag) {
  return (static_cast<unsigned>(flags) & static_cast<unsigned>(flag)) != 0;
}

// Writes message as one line: header, message, and a newline unless it has one.
void Print(std::string_view message);

template <class... Args>
void Printf(fmt::format_string<Args...> format, Args&&... args) {
  Print(fmt::format(format, std::forward<Args>(args)...));
}

void SetLogFlags(LogFlags flags);
LogFlags CurrentLogFlags();
// Text placed before every line (or before the message with MsgPrefix).
void SetLogPrefix(std::string prefix);
// Redirects the lines (a null function restores standard error); returns the
// previous output, so that a test can put it back.
WriteFunc SetLogOutput(WriteFunc output);
// The clock of the line headers (null: the system's time); it must outlive
// its use here.
void SetLogClock(Clock* clock);

}  // namespace base
