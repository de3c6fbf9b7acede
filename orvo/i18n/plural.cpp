/*
 * Turns decimal text into plural operands and picks the category a language gives them. A locale
 * goes to pluralRuleOf, which finds a rule number in the cardinal or the ordinal tag list, and
 * that number goes with the operands to the matching generated rule. Parsing knows nothing of
 * locales, so one set of operands can serve both kinds of category. No state is kept between
 * calls.
 */
#include "orvo/i18n/plural.h"

#include <algorithm>
#include <array>
#include <span>

#include "base/ascii.h"
#include "base/quote.h"
#include "orvo/i18n/i18n.h"
#include "orvo/i18n/language_tag.h"
#include "orvo/i18n/tables.h"

namespace orvo::i18n {

namespace {

// Must stay in the order of Plural's numeric values: ToString indexes it by category and
// ParsePlural casts the index back.
constexpr std::array<std::string_view, 6> kNames = {"zero", "one", "two", "few", "many", "other"};
constexpr uint64_t kPluralTenToThe18 = 1'000'000'000'000'000'000ull;
constexpr int kMaxExponent = 100;

bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

base::Error notDecimal(std::string_view text) {
  return base::Errorf("i18n: {} is not a decimal number", base::Quote(text));
}

// Tries the whole tag, then drops one subtag at a time from the end: "zh-Hant-TW", "zh-Hant",
// "zh". `tags` must be sorted for the bisection and `rules` must run parallel to it. When nothing
// matches, rule 0 gives "other".
int pluralRuleOf(std::string_view locale, std::span<const std::string_view> tags,
                 std::span<const uint8_t> rules) {
  std::string normal = Normalize(locale);
  std::string_view t = detail::stripExtensions(normal);
  while (!t.empty()) {
    auto it = std::lower_bound(tags.begin(), tags.end(), t);
    if (it != tags.end() && *it == t) return rules[size_t(it - tags.begin())];
    size_t dash = t.rfind('-');
    if (dash == std::string_view::npos) break;
    t = t.substr(0, dash);
  }
  return 0;
}

}  // namespace

std::string_view ToString(Plural plural) {
  size_t index = size_t(plural);
  return index < kNames.size() ? kNames[index] : kNames.back();
}

std::optional<Plural> ParsePlural(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return Plural(i);
  }
  return std::nullopt;
}

Plural PluralCategory(std::string_view locale, const Operands& operands) {
  return detail::cardinalRule(pluralRuleOf(locale, detail::cardinalTags(), detail::cardinalRules()),
                              operands);
}

Plural OrdinalCategory(std::string_view locale, const Operands& operands) {
  return detail::ordinalRule(pluralRuleOf(locale, detail::ordinalTags(), detail::ordinalRules()),
                             operands);
}

namespace detail {

uint64_t digitsValue(std::string_view digits) {
  // Leading zeros go first, so they don't count towards the 18 digits kept.
  size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;
  digits.remove_prefix(first);
  bool longer = digits.size() > 18;
  if (longer) digits.remove_prefix(digits.size() - 18);
  uint64_t value = 0;
  for (char c : digits) value = value * 10 + uint64_t(c - '0');
  return longer ? value + kPluralTenToThe18 : value;
}

base::Result<Operands> parseOperands(std::string_view text) {
  std::string_view s = text;
  while (!s.empty() && base::IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && base::IsSpace(s.back())) s.remove_suffix(1);
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t exponent = 0;
  if (size_t e = s.find_first_of("ceCE"); e != std::string_view::npos) {
    std::string_view digits = s.substr(e + 1);
    // The emptiness check is needed because allDigits accepts an empty string.
    if (digits.empty() || digits.size() > 3 || !allDigits(digits))
      return base::Fail(notDecimal(text));
    for (char c : digits) exponent = exponent * 10 + (c - '0');
    if (exponent > kMaxExponent) return base::Fail(notDecimal(text));
    s = s.substr(0, e);
  }
  std::string integer;
  std::string fraction;
  if (size_t dot = s.find('.'); dot != std::string_view::npos) {
    integer = s.substr(0, dot);
    fraction = s.substr(dot + 1);
    if (fraction.empty()) return base::Fail(notDecimal(text));
  } else {
    integer = s;
    if (integer.empty()) return base::Fail(notDecimal(text));
  }
  if (!allDigits(integer) || !allDigits(fraction)) return base::Fail(notDecimal(text));
  // The exponent moves the decimal point right, padding with zeros once the fraction runs out.
  // "1.23c1" becomes "12" and "3"; "1.2e3" moves one digit and appends two zeros, giving "1200".
  if (exponent > 0) {
    size_t moved = std::min(size_t(exponent), fraction.size());
    integer += fraction.substr(0, moved);
    integer.append(size_t(exponent) - moved, '0');
    fraction.erase(0, moved);
  }
  // A view into `fraction`, which must not change from here on.
  std::string_view trimmed = fraction;
  while (!trimmed.empty() && trimmed.back() == '0') trimmed.remove_suffix(1);
  Operands o;
  o.I = digitsValue(integer);
  o.V = int64_t(fraction.size());
  o.W = int64_t(trimmed.size());
  o.F = digitsValue(fraction);
  o.T = digitsValue(trimmed);
  o.C = exponent;
  return o;
}

}  // namespace detail

}  // namespace orvo::i18n
