/*
 * Checks date formatting from the outside in: the pattern chosen for a locale and options, the
 * text each pattern letter writes, then the pattern parser and day-period rules underneath. Most
 * tests put a hand-written pattern on a copy of a locale's formatter, so they exercise the writing
 * of fields apart from the choice of pattern. The last two cover a race on first use and the stop
 * on a style out of range.
 */
#include "orvo/i18n/date.h"

#include <gtest/gtest.h>

#include <thread>

#include "orvo/i18n/day_periods.h"

namespace orvo::i18n {
namespace {

using namespace std::chrono;

// The day and clock time are local; subtracting the offset gives the instant that ZonedTime holds,
// so 13:00 with an offset of 3600 is stored as 12:00 UTC. Only an offset of zero gets zone names.
ZonedTime at(year_month_day day, hours h, minutes m = {}, seconds s = {}, int offset = 0) {
  return {sys_days(day) + h + m + s - seconds(offset), offset, offset == 0 ? "UTC" : "",
          offset == 0 ? "UTC" : ""};
}

// A formatter of `locale` writing `pattern`.
std::string withPattern(std::string_view locale, std::string_view pattern, const ZonedTime& t) {
  // Copies the formatter out of its shared const object, so that setPattern changes this copy
  // alone and later cases still see the locale's own pattern.
  DateFormatter f = *NewDateFormatter(locale, {});
  f.setPattern(std::string(pattern));
  return f.Format(t);
}

// The pattern is what the formatter settled on and the text is what it writes for one fixed time.
// They are checked apart because a pattern may hold U+202F where the text has a plain space.
struct StyleCase {
  const char* locale;
  DateOptions options;
  const char* pattern;
  const char* text;
};

// The hour cycle can come from the locale, from the hc keyword in its tag or from the options, and
// the cases cover each source for time styles and for skeletons with j.
TEST(Date, StylesAndHourCycles) {
  const ZonedTime t = at(2025y / 1 / 6, 13h, 5min);
  const StyleCase cases[] = {
      {"en-US", {.Date = Style::kShort}, "M/d/yy", "1/6/25"},
      // CLDR's narrow no-break space before the day period is written as a space.
      {"en-US", {.Time = Style::kShort}, "h:mm\u202Fa", "1:05 PM"},
      {"en-US", {.Time = Style::kShort, .HourCycle = 24}, "HH:mm", "13:05"},
      {"en-GB", {.Time = Style::kShort}, "HH:mm", "13:05"},
      {"en-GB", {.Time = Style::kShort, .HourCycle = 12}, "hh:mm\u202Fa", "01:05 pm"},
      {"en-GB", {.Time = Style::kShort, .HourCycle = 24}, "HH:mm", "13:05"},
      {"en-US",
       {.Date = Style::kFull, .Time = Style::kShort},
       "EEEE, MMMM d, y 'at' h:mm\u202Fa",
       "Monday, January 6, 2025 at 1:05 PM"},
      {"en-US",
       {.Date = Style::kShort, .Time = Style::kShort},
       "M/d/yy, h:mm\u202Fa",
       "1/6/25, 1:05 PM"},
      // A date style alone ignores the hour cycle.
      {"en-US", {.Date = Style::kMedium, .HourCycle = 24}, "MMM d, y", "Jan 6, 2025"},
      {"en-US", {.Skeleton = "jm"}, "h:mm\u202Fa", "1:05 PM"},
      {"en-US-u-hc-h23", {.Skeleton = "jm"}, "HH:mm", "13:05"},
      {"en-US-u-hc-h23", {.Time = Style::kShort}, "HH:mm", "13:05"},
      {"en-US", {.Skeleton = "jjjm"}, "h:mm\u202Faaaa", "1:05 PM"},
      {"en-US", {.Skeleton = "Jm"}, "HH:mm", "13:05"},
      {"en-US", {.Skeleton = "jm", .HourCycle = 24}, "HH:mm", "13:05"},
      {"de", {.Skeleton = "yMMMd"}, "d. MMM y", "6. Jan. 2025"},
      {"de", {}, "d.M.y", "6.1.2025"},
      {"en-US",
       {.Skeleton = "yMMMMEEEEdjm"},
       "EEEE, MMMM d, y 'at' h:mm\u202Fa",
       "Monday, January 6, 2025 at 1:05 PM"},
      {"en-US", {.Skeleton = "yQQQ"}, "y QQQ", "2025 QQQ"},
      {"zh-Hans",
       {.Date = Style::kLong, .Time = Style::kShort},
       "y年M月d日 HH:mm",
       "2025年1月6日 13:05"},
      {"xx-unknown", {.Date = Style::kShort}, "M/d/yy", "1/6/25"},
      {"en-US", {.Skeleton = "!!"}, "", ""},
  };
  for (const StyleCase& c : cases) {
    std::shared_ptr<const DateFormatter> f = NewDateFormatter(c.locale, c.options);
    EXPECT_EQ(f->pattern, c.pattern) << c.locale << " " << c.options.Skeleton;
    EXPECT_EQ(f->Format(t), c.text) << c.locale << " " << c.options.Skeleton;
  }
  // Comparing shared pointers compares addresses, so equal locale and options must yield the same
  // formatter object, not merely an equal one.
  EXPECT_EQ(NewDateFormatter("en", {.Skeleton = "jm"}), NewDateFormatter("en", {.Skeleton = "jm"}));
}

// Years before 1 tell y from u: u counts through zero, while y counts within the era, so year -43
// is 1 + 43 = 44 BC.
TEST(Date, Years) {
  const ZonedTime yearZero = at(year(0) / 3 / 1, 0h);
  EXPECT_EQ(withPattern("en", "y", yearZero), "1");
  EXPECT_EQ(withPattern("en", "u", yearZero), "0");
  EXPECT_EQ(withPattern("en", "y G", yearZero), "1 BC");
  EXPECT_EQ(withPattern("en", "y GGGG", at(year(-43) / 3 / 15, 0h)), "44 Before Christ");
  EXPECT_EQ(withPattern("en", "u", at(year(-43) / 3 / 15, 0h)), "-43");
  const ZonedTime t = at(2025y / 1 / 6, 0h);
  EXPECT_EQ(withPattern("en", "yy", t), "25");
  // Only yy cuts the year to two digits; other widths pad with zeros.
  EXPECT_EQ(withPattern("en", "yyyyy", t), "02025");
  EXPECT_EQ(withPattern("en", "GGGGG", t), "A");
  // 31 December 2024 belongs to the first week of 2025 where weeks start on
  // Monday and need four days (de), not where they start on Sunday and need
  // one (en-US: the week of 29 December holds 1 January 2025 too).
  const ZonedTime newYearsEve = at(2024y / 12 / 31, 12h);
  EXPECT_EQ(withPattern("de", "Y", newYearsEve), "2025");
  EXPECT_EQ(withPattern("en-US", "Y", newYearsEve), "2025");
  // 3 January 2021 is a Sunday. Its week, begun on Monday 28 December, has four days in 2020 and
  // so belongs to that year; the next day opens the first week of 2021.
  EXPECT_EQ(withPattern("de", "Y", at(2021y / 1 / 3, 12h)), "2020");
  EXPECT_EQ(withPattern("de", "YY", at(2021y / 1 / 4, 12h)), "21");
}

TEST(Date, CalendarFields) {
  const ZonedTime t = at(2024y / 3 / 9, 0h, 7min, 3s);  // a Saturday
  EXPECT_EQ(withPattern("en", "M MM MMM MMMM MMMMM", t), "3 03 Mar March M");
  EXPECT_EQ(withPattern("en", "L LLL LLLL", t), "3 Mar March");
  // 2024 is a leap year, so 9 March is day 31 + 29 + 9 = 69.
  EXPECT_EQ(withPattern("en", "d dd D DDD", t), "9 09 69 069");
  EXPECT_EQ(withPattern("en", "E EEEE EEEEE EEEEEE", t), "Sat Saturday S Sa");
  // The number of a weekday depends on the first day of the week: Saturday is 7 counted from
  // Sunday, 6 from Monday, and 1 when the fw keyword starts the week on Saturday.
  EXPECT_EQ(withPattern("en-US", "e c ccc", t), "7 7 Sat");
  EXPECT_EQ(withPattern("de", "e", t), "6");
  EXPECT_EQ(withPattern("en-US-u-fw-sat", "ee", t), "01");
  // Midnight and noon are where the four hour letters differ: h runs from 1 to 12, H from 0 to 23,
  // K from 0 to 11 and k from 1 to 24.
  EXPECT_EQ(withPattern("en", "h hh H K k", t), "12 12 0 0 24");
  EXPECT_EQ(withPattern("en", "h H K k", at(2024y / 3 / 9, 12h)), "12 12 0 12");
  EXPECT_EQ(withPattern("en", "mm:ss m s", t), "07:03 7 3");
  EXPECT_EQ(withPattern("en", "a aaaa aaaaa", at(2024y / 3 / 9, 15h)), "PM PM p");
  EXPECT_EQ(withPattern("fr", "MMMM", t), "mars");
  // Digits come from the locale's numbering system unless it asks for Latin.
  EXPECT_EQ(withPattern("fa", "d/M/y", t), "۹/۳/۲۰۲۴");
  EXPECT_EQ(withPattern("fa-u-nu-latn", "d/M/y", t), "9/3/2024");
}

TEST(Date, FractionalSecondsAreTruncated) {
  ZonedTime t = at(2024y / 3 / 9, 0h, 0min, 12s);
  t.Nanosecond = 345'678'900;
  // Rounding would give .346 here, since the digits after 345 are 678.
  EXPECT_EQ(withPattern("en", "s.SSS", t), "12.345");
  EXPECT_EQ(withPattern("en", "S", t), "3");
  // Digits beyond the nine of a nanosecond count are zeros.
  EXPECT_EQ(withPattern("en", "SSSSSSSSSSSS", t), "345678900000");
}

TEST(Date, LiteralsAndUnsupportedLetters) {
  const ZonedTime t = at(2024y / 3 / 9, 15h);
  EXPECT_EQ(withPattern("en", "h 'o''clock' a", t), "3 o'clock PM");
  // A letter the formatter doesn't support comes out as written, with its full run length.
  EXPECT_EQ(withPattern("en", "QQ w W F g A", t), "QQ w W F g A");
  EXPECT_EQ(withPattern("en", "'unterminated h", t), "unterminated h");
  // Each doubled quote stands for one quote and opens no quoted text, so the h between them is
  // still a field.
  EXPECT_EQ(withPattern("en", "''h''", t), "'3'");
}

TEST(Date, Zones) {
  const ZonedTime utc = at(2024y / 3 / 9, 15h);
  EXPECT_EQ(withPattern("en", "z", utc), "UTC");
  EXPECT_EQ(withPattern("en", "zzzz", utc), "Coordinated Universal Time");
  EXPECT_EQ(withPattern("en", "O", utc), "GMT");
  EXPECT_EQ(withPattern("en", "z", {utc.Time, 0, "Europe/London", "GMT"}), "GMT");
  // The same instant as utc seen five hours behind, hence 10 AM below. The abbreviation EST is not
  // written; the name is made from the offset.
  const ZonedTime newYork{utc.Time, -5 * 3600, "America/New_York", "EST"};
  EXPECT_EQ(withPattern("en", "z", newYork), "GMT-5");
  EXPECT_EQ(withPattern("en", "zzzz", newYork), "GMT-05:00");
  EXPECT_EQ(withPattern("en", "VV", newYork), "GMT-05:00");
  EXPECT_EQ(withPattern("en", "h a z", newYork), "10 AM GMT-5");
  const ZonedTime india{utc.Time, 5 * 3600 + 1800, "Asia/Kolkata", "IST"};
  // The short form drops the leading zero of the hour and minutes that are zero, while the long
  // form always writes two digits for both.
  EXPECT_EQ(withPattern("en", "z", india), "GMT+5:30");
  EXPECT_EQ(withPattern("en", "ZZZZ", india), "GMT+05:30");
  EXPECT_EQ(withPattern("fr", "z", {utc.Time, 8 * 3600, "Asia/Shanghai", "CST"}), "UTC+8");
}

TEST(Date, FlexibleDayPeriods) {
  auto period = [](std::string_view locale, std::string_view pattern, hours h, minutes m = {}) {
    return withPattern(locale, pattern, at(2024y / 3 / 9, h, m));
  };
  EXPECT_EQ(period("zh-Hant", "B", 14h), "下午");
  EXPECT_EQ(period("zh-Hant", "B", 12h, 30min), "中午");
  EXPECT_EQ(period("zh-Hant", "B", 12h), "中午");
  EXPECT_EQ(period("zh-Hant", "B", 3h), "凌晨");
  EXPECT_EQ(period("zh-Hant", "B", 6h), "清晨");
  EXPECT_EQ(period("zh-Hant", "Bh:mm", 20h, 15min), "晚上8:15");
  // Languages without rules write am or pm.
  EXPECT_EQ(period("en", "B", 14h), "PM");
  EXPECT_EQ(period("en", "BBBBB", 9h), "a");
}

// Hour 12 comes from the first rule and hours 22 to 1 from the second, which wraps past midnight.
// The malformed rules must change nothing: had the last one been accepted, it would have replaced
// the 10 at hour 0, as later rules overwrite earlier ones.
TEST(Date, DayPeriodRules) {
  detail::DayPeriodRules rules =
      detail::parsePeriodRules("6:720-780 10:1320-120 3@720 2@0 bad 9:x-1 40:0-60");
  EXPECT_TRUE(rules.noon);
  EXPECT_EQ(rules.byHour[12], 6);
  EXPECT_EQ(rules.byHour[13], int(detail::kPm));
  EXPECT_EQ(rules.byHour[22], 10);
  EXPECT_EQ(rules.byHour[23], 10);
  EXPECT_EQ(rules.byHour[0], 10);
  EXPECT_EQ(rules.byHour[1], 10);
  EXPECT_EQ(rules.byHour[2], int(detail::kAm));
  EXPECT_FALSE(detail::parsePeriodRules("2@0").noon);
  EXPECT_NE(detail::periodRules("zh", "zh-Hant"), nullptr);
  EXPECT_EQ(detail::periodRules("en", "en-GB"), nullptr);
}

// Literal text next to quoted text joins into one item, which is why six items come out and " de "
// keeps its spaces.
TEST(Date, ParsesPatterns) {
  std::vector<detail::PatItem> items = detail::parsePattern("EEEE, d 'de' MMM 'o''clock");
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].letter, 'E');
  EXPECT_EQ(items[0].count, 4);
  EXPECT_EQ(items[1].text, ", ");
  EXPECT_EQ(items[3].text, " de ");
  EXPECT_EQ(items[3].raw, " 'de' ");
  EXPECT_EQ(items[4].raw, "MMM");
  // An unterminated quote runs to the end; its raw form is closed.
  EXPECT_EQ(items[5].text, " o'clock");
  EXPECT_EQ(items[5].raw, " 'o''clock'");
  EXPECT_EQ(detail::replaceHours("h 'h' HH k K", 'H'), "H 'h' HH H H");
}

// First uses of a locale's dates, generator and day-period rules from many
// threads at once build each once and agree.
TEST(Date, ConcurrentFirstUse) {
  const ZonedTime t = at(2024y / 3 / 9, 12h, 30min);
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread writes its own element
  // without a lock.
  std::vector<std::string> texts(8);
  for (size_t i = 0; i < texts.size(); ++i) {
    threads.emplace_back([&texts, &t, i] {
      texts[i] = FormatDate("zh-Hant-MO", t, {.Skeleton = "MMMMEEEEdBhm"}) + "|" +
                 FormatDate("fr-CA", t,
                            {.Date = Style(1 + i % 4), .Time = Style::kShort, .HourCycle = 12});
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The date style repeats every four threads, so threads i and i - 4 ask for the same thing.
  for (size_t i = 4; i < texts.size(); ++i) EXPECT_EQ(texts[i], texts[i - 4]);
  EXPECT_NE(texts[0].find("中午"), std::string::npos) << texts[0];
}

// GoogleTest runs suites whose names end in DeathTest before the others, which keeps this one
// ahead of the test that starts threads.
TEST(DateDeathTest, StyleAboveFullStops) {
  EXPECT_DEATH(NewDateFormatter("en", {.Date = Style(5)}),
               "i18n: a date or time style is above full");
}

}  // namespace
}  // namespace orvo::i18n
