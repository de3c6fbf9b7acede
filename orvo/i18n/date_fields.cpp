// Writing a point in time with a parsed pattern: each field letter with the
// locale's names and digits.

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "orvo/i18n/cldr.h"
#include "orvo/i18n/date.h"
#include "orvo/i18n/day_periods.h"
#include "orvo/i18n/number_system.h"

namespace orvo::i18n {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr std::string_view kNarrowNoBreakSpace = "\u202F";

// Division rounding toward negative infinity, where C++ rounds toward zero. Times before 1970 need
// it: floorDiv(-1, 86400) is -1, not 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// algorithm, valid for any year).
int64_t daysFromCivil(int64_t year, int month, int day) {
  // Years are counted from March here, so January and February belong to the year before and a
  // leap day falls at the end. For 2025-01-01 the year becomes 2024, the day of the year 306, and
  // the result 20089.
  year -= month <= 2;
  const int64_t era = floorDiv(year, 400);
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// 0 = Sunday.
int weekdayOf(int64_t days) { return int(((days + 4) % 7 + 7) % 7); }

// The wall-clock fields of a time in its own zone.
struct Civil {
  int64_t days = 0;  // local calendar day, counted from 1970-01-01
  int64_t year = 0;  // astronomical: 0 is 1 BC
  int month = 1;
  int day = 1;
  int weekday = 0;  // 0 = Sunday
  int dayOfYear = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int32_t nanosecond = 0;
};

Civil civilOf(const ZonedTime& time) {
  Civil c;
  // The zone offset is added once, here; everything after it works on local seconds and never
  // looks at the zone again.
  const int64_t local = time.Time.time_since_epoch().count() + time.OffsetSeconds;
  c.days = floorDiv(local, kSecondsPerDay);
  // Lies in 0 to 86399 even before 1970, because the day was rounded down: one second before the
  // epoch is day -1 and second 86399, that is 23:59:59.
  const int64_t secondOfDay = local - c.days * kSecondsPerDay;
  c.hour = int(secondOfDay / 3600);
  c.minute = int(secondOfDay / 60 % 60);
  c.second = int(secondOfDay % 60);
  c.nanosecond = time.Nanosecond;
  // The reverse of daysFromCivil, with the same shift to a March-based 400-year era.
  const int64_t z = c.days + 719468;
  const int64_t era = floorDiv(z, 146097);
  const int64_t dayOfEra = z - era * 146097;
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096 becomes
  // 145999 and the year is 399; the plain division would give 400.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfMarchYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Day 306 of the March-based year gives month 10, which is January, and day 1.
  const int64_t monthFromMarch = (5 * dayOfMarchYear + 2) / 153;
  c.day = int(dayOfMarchYear - (153 * monthFromMarch + 2) / 5 + 1);
  c.month = int(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  // Undoes the March-based count: January and February move on to the next calendar year.
  c.year = yearOfEra + era * 400 + (c.month <= 2);
  c.weekday = weekdayOf(c.days);
  c.dayOfYear = int(c.days - daysFromCivil(c.year, 1, 1) + 1);
  return c;
}

// Name width of a count: 4 wide, 5 narrow, else abbreviated.
int monthSlot(char letter, int count) {
  // 'M' takes the form used inside a date and 'L' the one that stands alone; some languages
  // inflect the month name next to a day. The result is the slot of January, to which the caller
  // adds the month less one.
  const bool format = letter == 'M';
  if (count == 4) return format ? detail::kMonthsFormatWide : detail::kMonthsStandAloneWide;
  if (count == 5) return format ? detail::kMonthsFormatNarrow : detail::kMonthsStandAloneNarrow;
  return format ? detail::kMonthsFormatAbbreviated : detail::kMonthsStandAloneAbbreviated;
}

int weekdaySlot(bool standAlone, int count) {
  if (count == 4) return standAlone ? detail::kWeekdaysStandAloneWide : detail::kWeekdaysFormatWide;
  if (count == 5)
    return standAlone ? detail::kWeekdaysStandAloneNarrow : detail::kWeekdaysFormatNarrow;
  if (count == 6)
    return standAlone ? detail::kWeekdaysStandAloneShort : detail::kWeekdaysFormatShort;
  return standAlone ? detail::kWeekdaysStandAloneAbbreviated : detail::kWeekdaysFormatAbbreviated;
}

// Writes the fields of one time into the caller's string. It holds references to the formatter,
// the time and the output, so it must not outlive the Format call that made it. The civil fields
// are worked out once, in the constructor.
class Writer {
 public:
  Writer(const DateFormatter& formatter, const ZonedTime& time, std::string& out)
      : f_(formatter), time_(time), c_(civilOf(time)), out_(out) {}

  void field(char letter, int count);

 private:
  std::string_view slot(int n) const { return f_.data->v[size_t(n)]; }
  void num(int64_t value, int width);
  void year(int64_t value, int count);
  void dayPeriod(int count);
  void flexiblePeriod(int count);
  void zone(char letter, int count);
  int firstDay() const;
  int64_t weekYear() const;

  const DateFormatter& f_;
  const ZonedTime& time_;
  const Civil c_;
  std::string& out_;
};

void Writer::num(int64_t value, int width) {
  uint64_t magnitude = uint64_t(value);
  if (value < 0) {
    out_ += f_.sys->minus;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive value
    // does not fit the signed type.
    magnitude = 0 - magnitude;
  }
  const std::string digits = std::to_string(magnitude);
  // Pads with the zero of the locale's number system rather than ASCII '0'. The width is a
  // minimum, so longer numbers are not cut.
  for (int i = int(digits.size()); i < width; ++i) out_ += f_.sys->digits[0];
  f_.sys->writeDigits(out_, digits);
}

void Writer::year(int64_t value, int count) {
  if (count == 2) {
    // Two letters are a special case that keeps the last two digits: 2005 becomes "05". Other
    // counts are minimum widths.
    num(value % 100, 2);
    return;
  }
  num(value, count);
}

void Writer::dayPeriod(int count) {
  int first = detail::kDayPeriodsAbbreviated;
  if (count == 4) first = detail::kDayPeriodsWide;
  if (count == 5) first = detail::kDayPeriodsNarrow;
  out_ += slot(first + (c_.hour >= 12 ? detail::kPm : detail::kAm));
}

void Writer::flexiblePeriod(int count) {
  int first = detail::kDayPeriodsAbbreviated;
  if (count == 4 || count > 5) first = detail::kDayPeriodsWide;
  if (count == 5) first = detail::kDayPeriodsNarrow;
  const detail::DayPeriodRules* rules = detail::periodRules(f_.key->lang, f_.data->tag);
  // A language without day period rules gets plain AM or PM.
  if (!rules) {
    dayPeriod(count);
    return;
  }
  int kind = rules->byHour[size_t(c_.hour)];
  // Noon is used only if the shown text reads as exactly twelve. At 12:30 a pattern without
  // minutes may still say noon, while one with minutes keeps the period of the hour.
  if (c_.hour == 12 && rules->noon && (!f_.hasMin || c_.minute == 0) &&
      (!f_.hasSec || c_.second == 0) && !slot(first + detail::kNoon).empty()) {
    kind = detail::kNoon;
  }
  std::string_view name = slot(first + kind);
  if (kind == detail::kAm || kind == detail::kPm || name.empty()) {
    dayPeriod(std::min(count, 5));
    return;
  }
  out_ += name;
}

void Writer::zone(char letter, int count) {
  // Up to three letters mean the short form, with an unpadded hour and no zero minutes; 'V' is
  // written long at any count.
  const bool shortForm = count < 4 && letter != 'V';
  const int offset = time_.OffsetSeconds;
  // The UTC name needs both a zero offset and a zone that calls itself UTC. Another zone that
  // happens to be at zero, such as London in winter, gets the locale's zero format below.
  if ((letter == 'z' || letter == 'v') && offset == 0 &&
      (time_.Zone == "UTC" || time_.Abbreviation == "UTC")) {
    out_ += slot(shortForm ? detail::kUtcShortName : detail::kUtcLongName);
    return;
  }
  if (offset == 0) {
    out_ += slot(detail::kGmtZeroFormat);
    return;
  }
  std::string_view hourFormat = slot(detail::kHourFormat);
  if (size_t semi = hourFormat.find(';'); semi != std::string_view::npos) {
    // The locale gives the positive and negative forms as two halves, as in "+HH:mm;-HH:mm". The
    // sign is literal text in the chosen half, which is why the numbers below come from the
    // magnitude.
    hourFormat = offset > 0 ? hourFormat.substr(0, semi) : hourFormat.substr(semi + 1);
  }
  const int magnitude = std::abs(offset);
  const int hours = magnitude / 3600;
  const int minutes = magnitude / 60 % 60;
  // Cuts the format after the last 'H' before the minutes, which drops the separator too: "+HH:mm"
  // becomes "+HH", and one hour is written "+1".
  if (shortForm && minutes == 0) {
    if (size_t mm = hourFormat.find("mm"); mm != std::string_view::npos) {
      if (size_t h = hourFormat.substr(0, mm).rfind('H'); h != std::string_view::npos) {
        hourFormat = hourFormat.substr(0, h + 1);
      }
    }
  }
  std::string_view gmt = slot(detail::kGmtFormat);
  const size_t placeholder = gmt.find("{0}");
  out_ += gmt.substr(0, placeholder);
  for (size_t i = 0; i < hourFormat.size(); ++i) {
    if (hourFormat[i] == 'H') {
      while (i + 1 < hourFormat.size() && hourFormat[i + 1] == 'H') ++i;
      num(hours, shortForm ? 1 : 2);
    } else if (hourFormat.substr(i).starts_with("mm")) {
      num(minutes, 2);
      ++i;
    } else {
      out_ += hourFormat[i];
    }
  }
  // Without a placeholder the whole text has been written already, and adding 3 to npos would wrap
  // around to 2 and repeat part of it.
  if (placeholder != std::string_view::npos) out_ += gmt.substr(placeholder + 3);
}

int Writer::firstDay() const {
  // A first day given in the locale key wins over the region's; a negative value means none was
  // given. Days count from Sunday as 0, as in Civil.
  if (f_.key->firstDay >= 0) return f_.key->firstDay;
  return detail::weekData(detail::regionOrLikely(*f_.key)).first;
}

int64_t Writer::weekYear() const {
  const int first = firstDay();
  const int minimalDays = detail::weekData(detail::regionOrLikely(*f_.key)).second;
  // Tries the latest year first, since the last days of December can fall in week 1 of the next
  // year. With Monday first and four minimal days, week 1 of 2025 starts on 2024-12-30, so that
  // day yields 2025.
  for (int64_t y : {c_.year + 1, c_.year, c_.year - 1}) {
    const int64_t january1 = daysFromCivil(y, 1, 1);
    const int before = (weekdayOf(january1) - first + 7) % 7;
    int64_t start = january1 - before;
    // The week holding January 1 has 7 - before days in the new year; when that is too few, it
    // still belongs to the old year and week 1 starts a week later.
    if (7 - before < minimalDays) start += 7;
    if (start <= c_.days) return y;
  }
  return c_.year;
}

void Writer::field(char letter, int count) {
  switch (letter) {
    case 'G': {
      int first = detail::kErasAbbreviated;
      if (count == 4) first = detail::kErasWide;
      if (count == 5) first = detail::kErasNarrow;
      out_ += slot(first + (c_.year <= 0 ? 0 : 1));
      return;
    }
    case 'y':
      // Eras have no year 0: astronomical 0 is written as 1 and -4 as 5, and 'G' tells the era.
      // The letter 'u' writes the astronomical year itself.
      year(c_.year <= 0 ? 1 - c_.year : c_.year, count);
      return;
    case 'Y': {
      const int64_t y = weekYear();
      year(y <= 0 ? 1 - y : y, count);
      return;
    }
    case 'u':
      year(c_.year, count);
      return;
    case 'M':
    case 'L':
      if (count <= 2) {
        num(c_.month, count);
      } else {
        out_ += slot(monthSlot(letter, count) + c_.month - 1);
      }
      return;
    case 'd':
      num(c_.day, count);
      return;
    case 'D':
      num(c_.dayOfYear, count);
      return;
    case 'E':
      out_ += slot(weekdaySlot(/*standAlone=*/false, count) + c_.weekday);
      return;
    case 'e':
    case 'c':
      if (count <= 2) {
        // Position within the locale's week, from 1 to 7: with Monday first, Sunday gives (0 - 1 +
        // 7) % 7 + 1 = 7.
        num((c_.weekday - firstDay() + 7) % 7 + 1, count);
      } else {
        out_ += slot(weekdaySlot(/*standAlone=*/letter == 'c', count) + c_.weekday);
      }
      return;
    case 'a':
    case 'b':
      dayPeriod(count);
      return;
    case 'B':
      flexiblePeriod(count);
      return;
    case 'h':
      // The four hour letters differ mainly at the turn of the day: midnight is 12 for 'h', 0 for
      // 'H' and 'K', and 24 for 'k'.
      num(c_.hour % 12 == 0 ? 12 : c_.hour % 12, count);
      return;
    case 'H':
      num(c_.hour, count);
      return;
    case 'K':
      num(c_.hour % 12, count);
      return;
    case 'k':
      num(c_.hour == 0 ? 24 : c_.hour, count);
      return;
    case 'm':
      num(c_.minute, count);
      return;
    case 's':
      num(c_.second, count);
      return;
    case 'S': {
      // Clamping keeps the text at nine digits without a sign. The resize then truncates without
      // rounding, so 129999999 with three letters gives "129", and counts above nine are filled
      // with zeros.
      std::string nanos = fmt::format("{:09}", std::clamp(c_.nanosecond, 0, 999'999'999));
      nanos.resize(size_t(count), '0');
      f_.sys->writeDigits(out_, nanos);
      return;
    }
    case 'z':
    case 'v':
    case 'O':
    case 'V':
    case 'X':
    case 'x':
    case 'Z':
      zone(letter, count);
      return;
    default:
      // An unknown letter is written back as it stood, repeated to its count.
      out_.append(size_t(count), letter);
      return;
  }
}

}  // namespace

std::string DateFormatter::Format(const ZonedTime& time) const {
  std::string out;
  out.reserve(pattern.size() + 16);
  Writer writer(*this, time, out);
  for (const detail::PatItem& item : items) {
    if (item.letter == 0) {
      out += item.text;
    } else {
      writer.field(item.letter, item.count);
    }
  }
  // CLDR puts a narrow no-break space before day periods; the written
  // text has an ordinary space there.
  if (out.find(kNarrowNoBreakSpace) == std::string::npos) return out;
  std::string spaced;
  spaced.reserve(out.size());
  for (std::string_view rest = out; !rest.empty();) {
    const size_t at = rest.find(kNarrowNoBreakSpace);
    spaced += rest.substr(0, at);
    // The tail is already copied here; going on would remove a prefix beyond the end of the text.
    if (at == std::string_view::npos) break;
    spaced += ' ';
    rest.remove_prefix(at + kNarrowNoBreakSpace.size());
  }
  return spaced;
}

}  // namespace orvo::i18n
