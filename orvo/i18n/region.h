#pragma once

// The formatting locale of a person who reads the interface in one language
// but keeps another country's region settings: Region holds the operating
// system's region values (filled by the framework's locale service), and
// FormatLocale joins them with the interface language into one tag that the
// formatters read back: the language placed in the system's region, with the
// first day of the week and the clock as "fw" and "hc" extension keys.
//
//   i18n::Region{"de-DE", 1, 24}.FormatLocale("en");   // "en-DE-u-fw-mon-hc-h23"
//
// Thread contract: a plain value; FormatLocale is pure and may run anywhere.

#include <string>
#include <string_view>

namespace orvo::i18n {

struct Region {
  std::string Locale;    // the system's region locale as a tag (en-US); only its region is read
  int FirstWeekday = 0;  // 0 = Sunday ... 6 = Saturday; larger values wrap
  int HourCycle = 0;     // 12 or 24; any other value states no clock preference

  bool operator==(const Region&) const = default;

  // The interface language (English when it does not parse or is a
  // pseudo-locale) in the region's explicit region, keeping a script the
  // region would not imply; its own extensions dropped; "fw" and "hc"
  // appended only when HourCycle is 12 or 24.
  std::string FormatLocale(std::string_view language) const;
};

}  // namespace orvo::i18n
