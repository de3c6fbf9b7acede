/*
 * Turns the rule text of each rule language into a table from hour to day-period kind, and finds
 * the table for a locale. Tables are built in the order of the sorted language list, so a
 * language's position there is also the index of its rules. The first lookup that finds a language
 * builds every table in a static initializer, which C++ runs once even when threads race.
 */
#include "orvo/i18n/day_periods.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

#include "orvo/i18n/cldr.h"
#include "orvo/i18n/cldr_blobs.h"

namespace orvo::i18n::detail {

namespace {

constexpr int kMinutesPerDay = 24 * 60;
constexpr std::string_view kNoonMinute = "720";
constexpr int kDayPeriodKinds = 12;

bool readInt(std::string_view text, int& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The parsed rules of every rule language, by list position.
const std::vector<DayPeriodRules>& allRules() {
  static const std::vector<DayPeriodRules>* rules = [] {
    auto* parsed = new std::vector<DayPeriodRules>();
    const size_t count = loadDates().periodLanguages.size();
    for (size_t i = 0; i < count; ++i) parsed->push_back(parsePeriodRules(dayPeriodRuleText(i)));
    return parsed;
  }();
  return *rules;
}

}  // namespace

DayPeriodRules parsePeriodRules(std::string_view text) {
  DayPeriodRules rules;
  // Hours that no rule covers keep plain am or pm.
  for (int hour = 0; hour < 24; ++hour) rules.byHour[size_t(hour)] = hour < 12 ? kAm : kPm;
  while (!text.empty()) {
    size_t space = text.find(' ');
    std::string_view rule = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    int kind = 0;
    if (size_t at = rule.find('@'); at != std::string_view::npos) {
      if (readInt(rule.substr(0, at), kind) && kind == kNoon && rule.substr(at + 1) == kNoonMinute)
        rules.noon = true;
      continue;
    }
    size_t colon = rule.find(':');
    size_t dash = rule.find('-');
    if (colon == std::string_view::npos || dash == std::string_view::npos || dash < colon) continue;
    int start = 0;
    int end = 0;
    if (!readInt(rule.substr(0, colon), kind) ||
        !readInt(rule.substr(colon + 1, dash - colon - 1), start) ||
        !readInt(rule.substr(dash + 1), end) || start < 0 || end < 0 || kind < 0 ||
        kind >= kDayPeriodKinds) {
      continue;
    }
    // Moves a wrapped end into the next day: 1320-120 becomes 1320 to 1560, and the steps 1320,
    // 1380, 1440 and 1500 set hours 22, 23, 0 and 1.
    if (end <= start) end += kMinutesPerDay;
    for (int minute = start; minute < end; minute += 60)
      rules.byHour[size_t(minute / 60 % 24)] = kind;
  }
  return rules;
}

const DayPeriodRules* periodRules(std::string_view language, std::string_view tag) {
  const std::vector<std::string_view>& languages = loadDates().periodLanguages;
  // The full tag goes first, so rules of its own win over those of the language.
  for (std::string_view wanted : {tag, language}) {
    auto it = std::lower_bound(languages.begin(), languages.end(), wanted);
    if (it != languages.end() && *it == wanted) return &allRules()[size_t(it - languages.begin())];
  }
  return nullptr;
}

}  // namespace orvo::i18n::detail
