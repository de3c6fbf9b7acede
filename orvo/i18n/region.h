#pragma once

// Region is what the program knows of the user's formatting preferences
// beside the language: the formatting locale (a tag whose region picks date
// and number conventions), the first day of the week and the hour cycle.
//
// Thread contract: a plain value.

#include <string>

namespace orvo::i18n {

struct Region {
  // The formatting locale tag.
  std::string Locale;
  // 0 Sunday to 6 Saturday.
  int FirstWeekday = 0;
  // 12 or 24.
  int HourCycle = 0;
  friend bool operator==(const Region&, const Region&) = default;
};

}  // namespace orvo::i18n
