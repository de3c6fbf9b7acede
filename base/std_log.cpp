// The process's standard logger (see std_log.h).

#include "base/std_log.h"

#include <memory>
#include <mutex>

#include "base/log_internal.h"

namespace base {
namespace {

struct StdLogger {
  std::mutex mu;  // guards the fields below; never held while writing
  LogFlags flags = LogFlags::Standard;
  std::string prefix;
  // Shared so that Print can hold the function after releasing mu; one that is replaced meanwhile
  // lives until its last call returns.
  std::shared_ptr<const WriteFunc> output = std::make_shared<const WriteFunc>(StderrWriter());
  Clock* clock = nullptr;
};

StdLogger& stdLogger() {
  // Never deleted, so destructors of static objects can still log while the process exits.
  static StdLogger* logger = new StdLogger();
  return *logger;
}

std::string header(LogFlags flags, TimePoint now) {
  bool wantsTime = HasFlag(flags, LogFlags::Time) || HasFlag(flags, LogFlags::Microseconds);
  if (!HasFlag(flags, LogFlags::Date) && !wantsTime) return "";
  detail::CivilTime c =
      detail::Civil(now, HasFlag(flags, LogFlags::UTC) ? TimeZone::UTC : TimeZone::Local);
  std::string text;
  if (HasFlag(flags, LogFlags::Date))
    text += fmt::format("{:04}/{:02}/{:02} ", c.year, c.month, c.day);
  if (wantsTime) {
    text += fmt::format("{:02}:{:02}:{:02}", c.hour, c.minute, c.second);
    // Cuts off below a microsecond: 456789000 ns becomes ".456789".
    if (HasFlag(flags, LogFlags::Microseconds)) text += fmt::format(".{:06}", c.nanos / 1000);
    text += ' ';
  }
  return text;
}

}  // namespace

void Print(std::string_view message) {
  StdLogger& logger = stdLogger();
  LogFlags flags;
  std::string prefix;
  std::shared_ptr<const WriteFunc> output;
  Clock* clock;
  {
    // Copies the settings so that formatting and writing happen unlocked. A slow output then does
    // not block the setters, and an output function may itself call the logger without deadlock.
    std::lock_guard lock(logger.mu);
    flags = logger.flags;
    prefix = logger.prefix;
    output = logger.output;
    clock = logger.clock;
  }
  bool prefixFirst = !HasFlag(flags, LogFlags::MsgPrefix);
  std::string line = prefixFirst ? prefix : "";
  line += header(flags, detail::NowOn(clock));
  if (!prefixFirst) line += prefix;
  line += message;
  // An empty message still ends its line, and back() is not reached for it.
  if (message.empty() || message.back() != '\n') line += '\n';
  (*output)(line);
}

void SetLogFlags(LogFlags flags) {
  std::lock_guard lock(stdLogger().mu);
  stdLogger().flags = flags;
}

LogFlags CurrentLogFlags() {
  std::lock_guard lock(stdLogger().mu);
  return stdLogger().flags;
}

void SetLogPrefix(std::string prefix) {
  std::lock_guard lock(stdLogger().mu);
  stdLogger().prefix = std::move(prefix);
}

WriteFunc SetLogOutput(WriteFunc output) {
  // A null function is replaced here, so the stored output can always be called.
  auto next = std::make_shared<const WriteFunc>(output ? std::move(output) : StderrWriter());
  std::lock_guard lock(stdLogger().mu);
  std::shared_ptr<const WriteFunc> previous = std::exchange(stdLogger().output, std::move(next));
  // Copied, not moved out, because another thread's Print may still be calling it.
  return *previous;
}

// Print reads the clock after releasing the lock, so even a replaced clock must live until the
// Print calls that picked it up have finished.
void SetLogClock(Clock* clock) {
  std::lock_guard lock(stdLogger().mu);
  stdLogger().clock = clock;
}

}  // namespace base
