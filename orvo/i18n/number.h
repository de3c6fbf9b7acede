#pragma once

// Number formatting: a decimal string becomes the text a locale writes for it,
// with the locale's digits, separators, grouping sizes, sign and percent
// symbols and patterns from CLDR. No floating-point arithmetic is involved:
// rounding, percent scaling and padding work on the digit string, so the
// output is exact for inputs of any length.
//
//   auto f = i18n::NewNumberFormatter("de", {.MinFractionDigits = 2});
//   f->formatDecimal("-1234.5");   // "-1.234,50"
//
// Thread contract: formatters are immutable once built and may be shared and
// used from any thread; NewNumberFormatter caches them per (locale, options).

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace orvo::i18n {

struct NumberFormatter;

namespace detail {
struct LocaleKey;
struct LocaleData;
struct NumberSystem;
struct NumberPattern;
struct CurrencyFormat;
}  // namespace detail

// A caller-supplied replacement of the decimal layout. No notation is defined
// in this package; the record lets a caller format the rounded digits itself.
struct Notation {
  bool longForm = false;
  // Produces the whole text from the negative flag and the digits.
  std::function<std::string(const NumberFormatter&, const Notation&, bool negative,
                            std::string_view integer, std::string_view fraction)>
      format;
  // Runs once when a formatter with this notation is built; may be empty.
  std::function<void(NumberFormatter&)> init;
};

// The link a currency carries to its formatter initialiser (the currency
// formatting part fills it; CurrencyOf makes currencies).
struct CurrencyLink {
  void (*init)(NumberFormatter& formatter, std::string_view code) = nullptr;
};

// The currency to format in; an empty Currency formats a plain number.
struct Currency {
  std::string code;
  std::shared_ptr<const CurrencyLink> link;

  bool operator==(const Currency&) const = default;
};

// How a currency is shown: 'c' the ISO code, 'n' the narrow symbol, anything
// else the symbol; `names` gives six display names (zero ... other) or is empty.
struct CurrencyDisplay {
  char kind = 's';
  std::function<std::array<std::string, 6>(const detail::LocaleKey&, std::string_view code)> names;
};

// Options of a number formatter; compared field by field (the references by
// identity) as part of the formatter cache key.
struct NumberOptions {
  bool Percent = false;       // multiply by 100 (by moving the point) and use the percent pattern
  bool Integer = false;       // no fraction digits
  int MinFractionDigits = 0;  // negative counts as 0
  int MaxFractionDigits = 0;  // 0 or less: the pattern's maximum
  int MinIntegerDigits = 0;   // pad with zeros
  bool NoGrouping = false;
  bool HalfEven = false;  // round half to even instead of half up
  std::shared_ptr<const i18n::Notation> Notation;
  i18n::Currency Currency;
  std::shared_ptr<const i18n::CurrencyDisplay> CurrencyDisplay;
  bool Accounting = false;

  bool operator==(const NumberOptions&) const = default;
};

// A formatter for one (locale, options) pair. Built by NewNumberFormatter and
// immutable afterwards; the currency initialiser and a notation's init adjust
// it while it is built.
struct NumberFormatter {
  const detail::LocaleKey* key = nullptr;
  const detail::NumberSystem* sys = nullptr;   // the default or Latin system, or a currency's copy
  const detail::NumberPattern* pat = nullptr;  // decimal, percent or currency pattern
  NumberOptions o;
  int min = 0;  // effective fraction digits
  int max = 0;
  std::shared_ptr<const detail::CurrencyFormat> cur;  // empty for plain numbers

  // The formatted number. `decimal` is an optional "-" or "+", digits, and
  // optionally "." and digits; other text is outside the contract.
  std::string formatDecimal(std::string_view decimal) const;

  // Rounds to `maximum` fraction digits and pads to the minimum.
  std::pair<std::string, std::string> round(std::string integer, std::string fraction,
                                            int maximum) const;
};

// The cached formatter of the pair, or a new one (cached). Never null; a
// locale without data formats as English.
std::shared_ptr<const NumberFormatter> NewNumberFormatter(std::string_view locale,
                                                          const NumberOptions& options);

}  // namespace orvo::i18n
