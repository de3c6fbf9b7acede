#pragma once

// The currency part of a number formatter: the copied number system with the
// currency separators, the sign and the placed patterns, and the steps that
// build it. Private to orvo/i18n; CurrencyOf in currency.h is the way in.
//
// Thread contract: built while its formatter is, immutable afterwards.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "orvo/i18n/number.h"
#include "orvo/i18n/number_system.h"

namespace orvo::i18n::detail {

// Where an affix stands, and whether CLDR's spacing keeps a letter sign off
// the digits.
enum class AffixSide : uint8_t { kBeforeNumber, kAfterNumber };
enum class Spacing : uint8_t { kNone, kCldr };

// What a currency formatter adds to a plain one: its own copy of the number
// system with the currency separators, the sign and the placed patterns.
struct CurrencyLayout final : CurrencyFormat {
  const NumberSystem* base = nullptr;  // the system the formatter had before
  NumberSystem sys;                    // a copy of base with the currency separators
  std::string sign;       // what replaces the currency sign: symbol, narrow symbol or code
  NumberPattern pat;      // the pattern with the sign placed and spacing applied
  NumberPattern bare;     // the same without spacing
  NumberPattern inner;    // what unit patterns wrap
  bool hasForms = false;  // a names callback gave unit patterns
  std::array<std::pair<std::string, std::string>, 6>
      units;                           // per plural category: text before and after
  std::array<NumberPattern, 6> forms;  // per plural category: the full pattern

  // The affix with its first currency sign replaced by the sign; with CLDR
  // spacing, a no-break space goes between a sign that touches the digits
  // and them unless the sign ends (or, after the number, begins) with a
  // symbol or a separator.
  std::string place(std::string_view affix, AffixSide side, Spacing spacing) const;

  const NumberPattern* patternFor(const NumberFormatter& formatter, std::string_view integer,
                                  std::string_view fraction) const override;
};

// Makes `formatter` a currency formatter; runs while NewNumberFormatter
// builds it, after its fraction limits are set.
void initCurrency(NumberFormatter& formatter, std::string_view code);

// The currency of the special-currency list that a region uses (AT -> EUR),
// or "" for other regions and the empty region.
std::string_view regionCurrency(std::string_view region);

// The plural category (0 zero ... 5 other) of the digits as shown, in the
// formatter's locale.
int pluralForm(const NumberFormatter& formatter, std::string_view integer,
               std::string_view fraction, int compactExponent);

}  // namespace orvo::i18n::detail
