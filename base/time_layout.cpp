/*
 * Turns a moment into calendar fields of the process's time zone and writes such fields through a
 * layout. FormatLayout walks the layout from left to right and asks appendElement at each position
 * whether an element starts there. The answer is the number of layout bytes used; 0 makes
 * FormatLayout copy one byte as it stands.
 */
#include "base/time_layout.h"

#include <fmt/format.h>
#include <time.h>

#include <array>
#include <chrono>

namespace base {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

std::string_view monthName(int month) {
  // A default LocalTime has month 0, which gives "?" instead of an index outside the table.
  if (month < 1 || month > 12) return "?";
  return kMonthNames[month - 1];
}

std::string_view dayName(int weekday) {
  if (weekday < 0 || weekday > 6) return "?";
  return kDayNames[weekday];
}

int twelveHour(int hour) {
  int h = hour % 12;
  return h == 0 ? 12 : h;
}

// Appends the element at the start of rest, if there is one, and returns its
// length; 0 when rest does not start with an element.
size_t appendElement(std::string& out, std::string_view rest, const LocalTime& t) {
  // Longer elements are tested before their own prefixes: with "Jan" first, "January" would give
  // "Mar" and then a literal "uary".
  auto starts = [&](std::string_view element) { return rest.starts_with(element); };
  if (starts("January")) {
    out += monthName(t.month);
    return 7;
  }
  if (starts("Jan")) {
    out += monthName(t.month).substr(0, 3);
    return 3;
  }
  if (starts("Monday")) {
    out += dayName(t.weekday);
    return 6;
  }
  if (starts("Mon")) {
    out += dayName(t.weekday).substr(0, 3);
    return 3;
  }
  if (starts("2006")) {
    out += fmt::format("{:04}", t.year);
    return 4;
  }
  if (starts("_2")) {
    out += fmt::format("{:>2}", t.day);
    return 2;
  }
  if (starts("15")) {
    out += fmt::format("{:02}", t.hour);
    return 2;
  }
  if (starts("PM")) {
    out += t.hour >= 12 ? "PM" : "AM";
    return 2;
  }
  if (starts("pm")) {
    out += t.hour >= 12 ? "pm" : "am";
    return 2;
  }
  if (rest.size() >= 2 && rest[0] == '0' && rest[1] >= '1' && rest[1] <= '6') {
    switch (rest[1]) {
      case '1':
        out += fmt::format("{:02}", t.month);
        break;
      case '2':
        out += fmt::format("{:02}", t.day);
        break;
      case '3':
        out += fmt::format("{:02}", twelveHour(t.hour));
        break;
      case '4':
        out += fmt::format("{:02}", t.minute);
        break;
      case '5':
        out += fmt::format("{:02}", t.second);
        break;
      case '6':
        // The second remainder keeps negative years in range: -1 gives -1, then 99. 2009 gives 9,
        // padded to "09".
        out += fmt::format("{:02}", ((t.year % 100) + 100) % 100);
        break;
    }
    return 2;
  }
  // Guards rest[0] below. Any digit 1 to 5 that began no longer element counts as one here, even
  // amid literal text.
  if (rest.empty()) return 0;
  switch (rest[0]) {
    case '1':
      out += std::to_string(t.month);
      return 1;
    case '2':
      out += std::to_string(t.day);
      return 1;
    case '3':
      out += std::to_string(twelveHour(t.hour));
      return 1;
    case '4':
      out += std::to_string(t.minute);
      return 1;
    case '5':
      out += std::to_string(t.second);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

LocalTime LocalTimeOf(TimePoint t) {
  // floor rounds toward the past before 1970 too, where a plain cast would move half a second
  // before the epoch up to 0. The result is in whole seconds and so picks the other overload.
  return LocalTimeOf(std::chrono::floor<std::chrono::seconds>(t));
}

LocalTime LocalTimeOf(std::chrono::sys_seconds t) {
  time_t whole = static_cast<time_t>(t.time_since_epoch().count());
  tm parts{};
  localtime_r(&whole, &parts);
  LocalTime local;
  // tm counts years from 1900 and months from 0, so 126 and 2 become 2026 and March.
  local.year = parts.tm_year + 1900;
  local.month = parts.tm_mon + 1;
  local.day = parts.tm_mday;
  local.hour = parts.tm_hour;
  local.minute = parts.tm_min;
  local.second = parts.tm_sec;
  local.weekday = parts.tm_wday;
  local.offsetSeconds = parts.tm_gmtoff;
  return local;
}

std::string FormatLayout(std::string_view layout, const LocalTime& t) {
  std::string out;
  out.reserve(layout.size() + 8);
  size_t i = 0;
  while (i < layout.size()) {
    size_t used = appendElement(out, layout.substr(i), t);
    if (used > 0) {
      i += used;
      continue;
    }
    // UTF-8 text survives the copy byte by byte, since the elements are all ASCII.
    out += layout[i];
    ++i;
  }
  return out;
}

}  // namespace base
