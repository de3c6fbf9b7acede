#pragma once

// CLDR's day-period rules: which flexible day period ("in the afternoon",
// 凌晨) each hour of the day belongs to in a language. Only the languages of
// the compiled-in rule list have them (zh); the others write am or pm.
// Private to orvo/i18n.
//
// Thread contract: any thread; a language's rules are parsed once and kept.

#include <array>
#include <string_view>

namespace orvo::i18n::detail {

// Day-period kinds, numbered as in the locale record's slot groups.
enum DayPeriodKind : int { kAm = 0, kPm = 1, kMidnight = 2, kNoon = 3 };

struct DayPeriodRules {
  std::array<int, 24>
      byHour{};       // the kind of each hour (0 am, 1 pm, 2 midnight, 3 noon, 4 morning1 ...)
  bool noon = false;  // the language has a noon period at 12:00
};

// The rules of the record's tag or else of the language; null when neither
// has any. The rules live for the whole process.
const DayPeriodRules* periodRules(std::string_view language, std::string_view tag);

// Rules such as "6:720-780 3@720": a kind, ":" and a range of minutes since
// midnight (wrapping past midnight when the end is not after the start), or
// a kind, "@" and a minute (only noon at 720 counts).
DayPeriodRules parsePeriodRules(std::string_view text);

}  // namespace orvo::i18n::detail
