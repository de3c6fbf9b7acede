#pragma once

// Date formatting: a point in time becomes the text a locale writes for it.
// The CLDR pattern comes from a date style, a time style or a skeleton (the
// wanted fields, matched by the date pattern generator), adapted to a forced
// hour cycle; each field is written with the locale's names and digits, on
// the Gregorian calendar, in the time's own zone.
//
//   i18n::FormatDate("en-US", t, {.Date = i18n::Style::kFull, .Time = i18n::Style::kShort});
//       // "Monday, January 6, 2025 at 1:05 PM"
//   i18n::FormatDate("de", t, {.Skeleton = "yMMMd"});   // "6. Jan. 2025"
//
// Formatting never fails: a skeleton that matches nothing gives "", and a
// locale without data formats as English.
//
// Thread contract: formatters are immutable once built and may be shared and
// used from any thread; NewDateFormatter caches them per (locale, options).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/i18n/date_pattern.h"
#include "orvo/i18n/value.h"

namespace orvo::i18n {

namespace detail {
struct LocaleKey;
struct LocaleData;
struct NumberSystem;
}  // namespace detail

// A date or time style. The values 0 to 4 are the only valid ones.
enum class Style : uint8_t { kNone = 0, kShort = 1, kMedium = 2, kLong = 3, kFull = 4 };

// Options of a date formatter; part of the formatter cache key.
struct DateOptions {
  Style Date = Style::kNone;
  Style Time = Style::kNone;
  std::string Skeleton;  // used when both styles are kNone; "" means "yMd"
  int HourCycle = 0;     // 12 or 24 forces the clock; 0 keeps the locale's

  bool operator==(const DateOptions&) const = default;
};

// A formatter for one (locale, options) pair; immutable once built.
struct DateFormatter {
  const detail::LocaleKey* key = nullptr;
  const detail::LocaleData* data = nullptr;   // the locale record, date slots filled
  const detail::NumberSystem* sys = nullptr;  // digits: the default system, or Latin for "nu-latn"
  std::string pattern;                        // the chosen CLDR pattern; "" when none matched
  std::vector<detail::PatItem> items;         // the parsed pattern
  bool hasMin = false;                        // the pattern shows minutes
  bool hasSec = false;                        // the pattern shows seconds

  // Stores the pattern, its items and the minute and second flags.
  void setPattern(std::string pattern);
  // The time written with the pattern, in the time's own zone.
  std::string Format(const ZonedTime& time) const;
};

// The cached formatter of the pair, or a new one (cached). Never null.
std::shared_ptr<const DateFormatter> NewDateFormatter(std::string_view locale,
                                                      const DateOptions& options);

// Format of NewDateFormatter(locale, options).
std::string FormatDate(std::string_view locale, const ZonedTime& time, const DateOptions& options);

namespace detail {

// The CLDR pattern for a date style, a time style or a skeleton (when both
// styles are none), adapted to an hour cycle of 12 or 24 or the locale's
// "hc" extension.
std::string datePattern(const LocaleKey& key, LocaleData& data, Style date, Style time,
                        std::string_view skeleton, int hourCycle);

}  // namespace detail

}  // namespace orvo::i18n
