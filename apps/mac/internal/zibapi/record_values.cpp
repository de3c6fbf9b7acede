/*
 * Converts between RFC 3339 text, a broken-out time value and the base library's time point. A
 * value holds UTC seconds since 1970, a nanosecond part and the zone offset that the text carried,
 * so Format can write the same wall clock and zone back. Both directions go through day counts
 * computed with integer arithmetic, without the system's time zone data.
 */
#include "apps/mac/internal/zibapi/record_values.h"

#include <chrono>
#include <limits>

#include "base/ascii.h"
#include "base/json.h"
#include "base/quote.h"

namespace kuvo::zibapi {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kNanosPerSecond = 1'000'000'000;

bool isLeap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The month must already be 1 to 12, because it indexes the array unchecked.
int daysIn(int month, int64_t year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeap(year)) return 29;
  return kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t year, int month, int day) {
  // Counting years from March puts the leap day last, so month lengths before it never shift.
  // January and February then belong to the previous year.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era is 400 years, or 146097 days; 719468 is the day number of 1970-01-01 counted from
  // 0000-03-01. For that date, era 4 gives 584388 and the day of era is 135080, which sum to
  // 719468 and yield 0.
  return era * 146097 + dayOfEra - 719468;
}

struct Civil {
  int64_t year;
  int month;
  int day;
};

// Inverse of daysFromCivil, using the same March-based years.
Civil civilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // The corrections cancel leap days before dividing by 365. On the era's last day, 146096, the
  // numerator is 146096 - 100 + 4 - 1 = 145999, giving year 399; without the last term it would
  // reach 400.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Rounds toward negative infinity where plain division truncates toward zero: -1 over 86400 gives
// -1, so a second before 1970 falls on the previous day.
int64_t floorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// The decimal digits text[from, from+count) as a number within [low, high].
bool readNumber(std::string_view text, size_t from, size_t count, int64_t low, int64_t high,
                int64_t& out) {
  int64_t value = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  // Written before the range check, so out may hold an out-of-range number when the result is
  // false.
  out = value;
  return value >= low && value <= high;
}

base::Error invalidTime(std::string_view text) {
  return base::Error::Wrapping(fmt::format("json: invalid RFC 3339 time {}", base::Quote(text)),
                               base::ErrJSONType());
}

}  // namespace

base::Result<TimeText> TimeText::Parse(std::string_view text) {
  // The fixed part, as in 2024-01-31T08:30:00, is 19 characters, and the indexed reads below
  // depend on that length.
  if (text.size() < 19) return base::Fail(invalidTime(text));
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The order matters: short-circuiting ensures that daysIn sees a month already checked, and the
  // year decides whether February 29 passes. A second of 60 is rejected.
  const bool fields =
      readNumber(text, 0, 4, 0, 9999, year) && readNumber(text, 5, 2, 1, 12, month) &&
      readNumber(text, 8, 2, 1, daysIn(static_cast<int>(month), year), day) &&
      readNumber(text, 11, 2, 0, 23, hour) && readNumber(text, 14, 2, 0, 59, minute) &&
      readNumber(text, 17, 2, 0, 59, second);
  const bool separators =
      text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':' && text[16] == ':';
  if (!fields || !separators) return base::Fail(invalidTime(text));

  std::string_view rest = text.substr(19);
  int64_t nanos = 0;
  // A dot with no digit after it is left in rest, where the zone check rejects it.
  if (rest.size() >= 2 && rest[0] == '.' && base::IsDigit(rest[1])) {
    size_t end = 2;
    while (end < rest.size() && base::IsDigit(rest[end])) ++end;
    // Digits past the ninth are dropped, not rounded.
    const std::string_view digits = rest.substr(1, std::min<size_t>(end - 1, 9));
    for (char c : digits) nanos = nanos * 10 + (c - '0');
    // Scales a short fraction to nanoseconds: .25 reads as 25 and becomes 250000000.
    for (size_t i = digits.size(); i < 9; ++i) nanos *= 10;
    rest = rest.substr(end);
  }

  int64_t offset = 0;
  if (rest != "Z") {
    int64_t offsetHours = 0, offsetMinutes = 0;
    const bool zone = rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':' &&
                      readNumber(rest, 1, 2, 0, 23, offsetHours) &&
                      readNumber(rest, 4, 2, 0, 59, offsetMinutes);
    if (!zone) return base::Fail(invalidTime(text));
    // The sign covers hours and minutes together, so -05:30 becomes -19800 seconds.
    offset = (offsetHours * 60 + offsetMinutes) * 60 * (rest[0] == '-' ? -1 : 1);
  }

  TimeText time;
  // Subtracting the offset turns local time into UTC: 00:00 at +01:00 is 23:00 UTC on the previous
  // day.
  time.Seconds =
      daysFromCivil(year, static_cast<int>(month), static_cast<int>(day)) * kSecondsPerDay +
      hour * 3600 + minute * 60 + second - offset;
  time.Nanos = static_cast<int32_t>(nanos);
  time.Offset = static_cast<int32_t>(offset);
  return time;
}

TimeText TimeText::FromTime(base::TimePoint t) {
  const int64_t nanos = t.time_since_epoch().count();
  TimeText time;
  // Flooring keeps Nanos within 0 to 999999999 before 1970 too: -1 ns becomes Seconds -1 and Nanos
  // 999999999.
  time.Seconds = floorDiv(nanos, kNanosPerSecond);
  time.Nanos = static_cast<int32_t>(nanos - time.Seconds * kNanosPerSecond);
  time.Offset = 0;
  return time;
}

base::Result<std::string> TimeText::Format() const {
  const int64_t local = Seconds + Offset;
  const int64_t days = floorDiv(local, kSecondsPerDay);
  const int64_t ofDay = local - days * kSecondsPerDay;
  const Civil date = civilFromDays(days);
  // Checked on the local date, since the offset can move a time across a year boundary.
  if (date.year < 0 || date.year > 9999) {
    return base::Fail(base::Error::Wrapping("json: unsupported value: time year outside 0000-9999",
                                            base::ErrJSONUnsupported()));
  }
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", date.year, date.month,
                                date.day, ofDay / 3600, ofDay / 60 % 60, ofDay % 60);
  // Zero must skip this block, as the trimming loop relies on finding a nonzero digit; 500000000
  // is written as .5.
  if (Nanos != 0) {
    std::string fraction = fmt::format("{:09}", Nanos);
    while (fraction.back() == '0') fraction.pop_back();
    out.push_back('.');
    out.append(fraction);
  }
  if (Offset == 0) {
    out.push_back('Z');
    return out;
  }
  const int32_t magnitude = Offset < 0 ? -Offset : Offset;
  out.append(
      fmt::format("{}{:02}:{:02}", Offset < 0 ? '-' : '+', magnitude / 3600, magnitude / 60 % 60));
  return out;
}

base::TimePoint TimeText::Time() const {
  // Beyond this many seconds, about 292 years either side of 1970, the nanosecond count could
  // overflow int64, so times are clamped to the ends. The spare second leaves room for adding
  // Nanos.
  constexpr int64_t kMaxSeconds = std::numeric_limits<int64_t>::max() / kNanosPerSecond - 1;
  if (Seconds <= -kMaxSeconds) return base::TimePoint::min();
  if (Seconds >= kMaxSeconds) return base::TimePoint::max();
  return base::TimePoint(base::Duration(Seconds * kNanosPerSecond + Nanos));
}

}  // namespace kuvo::zibapi
