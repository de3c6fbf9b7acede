/*
 * Checks FormatLayout against a table of layouts and expected texts, and LocalTimeOf against one
 * moment seen from two time zones. The zone is a setting of the whole process, so timeZoneScope
 * changes it for one block and puts it back at the block's end, before the next block sets its
 * own.
 */
#include "base/time_layout.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace base {
namespace {

using namespace std::chrono_literals;

TEST(TimeLayout, WritesEachElementOfTheReferenceTime) {
  // The samples cover single digits that need padding, an hour past noon, and the two hours that a
  // 12-hour clock writes as 12.
  const LocalTime morning{
      .year = 2026, .month = 3, .day = 7, .hour = 9, .minute = 5, .second = 8, .weekday = 6};
  const LocalTime afternoon{
      .year = 2009, .month = 12, .day = 25, .hour = 15, .minute = 4, .second = 59, .weekday = 5};
  const LocalTime midnight{
      .year = 2026, .month = 1, .day = 1, .hour = 0, .minute = 0, .weekday = 4};
  const LocalTime noon{.year = 2026, .month = 1, .day = 1, .hour = 12, .minute = 30, .weekday = 4};
  struct Case {
    std::string_view layout;
    LocalTime t;
    std::string_view want;
  };
  // In "_2.06" the day 7 is padded with a space, the dot is copied and "06" gives 26. The 7 in "at
  // 7 o'clock" is no element and stays.
  const Case cases[] = {
      {"3:04 PM", morning, "9:05 AM"},
      {"3:04 PM", afternoon, "3:04 PM"},
      {"3:04 PM", midnight, "12:00 AM"},
      {"3:04 pm", noon, "12:30 pm"},
      {"15:04", morning, "09:05"},
      {"15:04", midnight, "00:00"},
      {"15:04:05", afternoon, "15:04:59"},
      {"03:4:5", morning, "09:5:8"},
      {"2006-01-02 15:04", morning, "2026-03-07 09:05"},
      {"01-02", afternoon, "12-25"},
      {"1/2", morning, "3/7"},
      {"_2.06", morning, " 7.26"},
      {"Jan 2 3:04 PM", afternoon, "Dec 25 3:04 PM"},
      {"January 2, 2006", morning, "March 7, 2026"},
      {"Mon, Monday", morning, "Sat, Saturday"},
      {"1月2日 15:04", morning, "3月7日 09:05"},
      {"at 7 o'clock", morning, "at 7 o'clock"},
      {"", morning, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatLayout(c.layout, c.t), c.want) << c.layout;
  }
}

// Restores the process's time zone when the test ends.
class timeZoneScope {
 public:
  explicit timeZoneScope(const char* zone) {
    // Copied before setenv, which may invalidate the pointer from getenv.
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    // localtime_r need not reread TZ by itself; tzset makes the change take effect.
    tzset();
  }
  ~timeZoneScope() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Holds no value when TZ was not set at all; the destructor then removes the variable.
  std::optional<std::string> old_;
};

TEST(TimeLayout, LocalTimeFollowsTheProcessZone) {
  // 2026-03-07T23:30:15.9Z, a Saturday.
  const TimePoint t = TimePoint(1772926215s) + 900ms;
  {
    timeZoneScope zone("UTC0");
    EXPECT_EQ(LocalTimeOf(t), (LocalTime{.year = 2026,
                                         .month = 3,
                                         .day = 7,
                                         .hour = 23,
                                         .minute = 30,
                                         .second = 15,
                                         .weekday = 6}));
  }
  {
    // POSIX zone texts count hours west of UTC, so "CST-8" lies eight hours east: 23:30:15 on
    // Saturday becomes 07:30:15 on Sunday, weekday 0.
    timeZoneScope zone("CST-8");
    EXPECT_EQ(LocalTimeOf(t), (LocalTime{.year = 2026,
                                         .month = 3,
                                         .day = 8,
                                         .hour = 7,
                                         .minute = 30,
                                         .second = 15,
                                         .weekday = 0,
                                         .offsetSeconds = 8 * 3600}));
  }
}

}  // namespace
}  // namespace base
