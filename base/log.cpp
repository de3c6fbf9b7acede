// The Logger front end and the pieces every handler shares.

#include "base/log.h"

#include <unistd.h>

#include <ctime>

#include "base/log_internal.h"

namespace base {

std::string LevelText(Level level) {
  int value = static_cast<int>(level);
  // The sign is written for both directions. Everything below Info counts from Debug, so -6 gives
  // DEBUG-2.
  auto named = [](const char* name, int offset) {
    return offset == 0 ? std::string(name) : fmt::format("{}{:+d}", name, offset);
  };
  if (value < static_cast<int>(Level::Info))
    return named("DEBUG", value - static_cast<int>(Level::Debug));
  if (value < static_cast<int>(Level::Warn))
    return named("INFO", value - static_cast<int>(Level::Info));
  if (value < static_cast<int>(Level::Error))
    return named("WARN", value - static_cast<int>(Level::Warn));
  return named("ERROR", value - static_cast<int>(Level::Error));
}

WriteFunc StderrWriter() {
  return [](std::string_view line) {
    // write may take only part of the line, so the loop sends the remainder. An error ends it
    // without a report, as a WriteFunc returns nothing.
    while (!line.empty()) {
      ssize_t n = write(STDERR_FILENO, line.data(), line.size());
      if (n <= 0) return;
      line.remove_prefix(static_cast<size_t>(n));
    }
  };
}

void Logger::emit(Level level, std::string_view message, std::vector<Attr> attrs) const {
  Record record;
  record.Time = detail::NowOn(clock_);
  record.Level = level;
  record.Message = std::string(message);
  // Copies of a logger share with_, so its attributes are copied; the call's own are held by value
  // and can be moved in behind them.
  if (with_ && !with_->empty()) {
    record.Attrs = *with_;
    record.Attrs.insert(record.Attrs.end(), std::make_move_iterator(attrs.begin()),
                        std::make_move_iterator(attrs.end()));
  } else {
    record.Attrs = std::move(attrs);
  }
  // handler_ is not null here: Log calls emit only after Enabled has found a handler.
  handler_->Handle(record);
}

namespace detail {

CivilTime Civil(TimePoint time, TimeZone zone) {
  // floor rounds towards the past, also before 1970: half a second before the epoch becomes second
  // -1 plus 500000000 nanoseconds, so nanos is never negative.
  auto seconds = std::chrono::floor<std::chrono::seconds>(time);
  time_t whole = static_cast<time_t>(seconds.time_since_epoch().count());
  std::tm parts{};
  switch (zone) {
    case TimeZone::Local:
      localtime_r(&whole, &parts);
      break;
    case TimeZone::UTC:
      gmtime_r(&whole, &parts);
      break;
  }
  CivilTime civil;
  // std::tm counts years from 1900 and months from 0.
  civil.year = parts.tm_year + 1900;
  civil.month = parts.tm_mon + 1;
  civil.day = parts.tm_mday;
  civil.hour = parts.tm_hour;
  civil.minute = parts.tm_min;
  civil.second = parts.tm_sec;
  civil.nanos = (time - seconds).count();
  civil.offsetSeconds = zone == TimeZone::UTC ? 0 : parts.tm_gmtoff;
  return civil;
}

TimePoint NowOn(Clock* clock) {
  if (clock != nullptr) return clock->Now();
  return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
}

}  // namespace detail
}  // namespace base
