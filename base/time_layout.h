#pragma once

// Times of day and dates written with a layout in the reference-time
// notation: the layout is an example of how the moment Monday, 2 January
// 2006, 15:04:05 would be written, so that a catalog text such as "3:04 PM"
// or "1月2日 15:04" is both the layout and a readable sample of it.
//
//   base::LocalTime t = base::LocalTimeOf(clock.Now());
//   base::FormatLayout("2006-01-02 15:04", t);   // "2026-03-07 09:05"
//   base::FormatLayout("Jan 2 3:04 PM", t);      // "Mar 7 9:05 AM"
//
// Elements: "2006" and "06" (year), "January", "Jan", "01" and "1" (month),
// "Monday" and "Mon" (weekday), "02", "_2" and "2" (day), "15", "03" and
// "3" (hour, 24- or 12-hour), "04" and "4" (minute), "05" and "5"
// (second), "PM" and "pm". Everything else is copied as it stands; month and
// weekday names are English, as the notation's.
//
// Thread contract: pure functions; LocalTimeOf reads the process's time
// zone through localtime_r. Any thread.

#include <chrono>
#include <string>
#include <string_view>

#include "base/clock.h"

namespace base {

// A moment broken into the fields of its local calendar.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;   // 0 to 23
  int minute = 0;
  int second = 0;
  int weekday = 0;         // 0 Sunday to 6 Saturday
  long offsetSeconds = 0;  // of the zone at that moment, east of UTC

  bool operator==(const LocalTime&) const = default;
};

// t in the process's local time zone.
LocalTime LocalTimeOf(TimePoint t);
// The same for whole seconds, which name any year; a TimePoint's nanoseconds
// reach only from 1677 to 2262.
LocalTime LocalTimeOf(std::chrono::sys_seconds t);

// t written with layout.
std::string FormatLayout(std::string_view layout, const LocalTime& t);

}  // namespace base
