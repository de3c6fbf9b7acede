#pragma once

// The number systems and parsed number patterns that formatters read, built
// once per locale record from its CLDR slots. Private to orvo/i18n (and the
// currency and date formatters in it).

#include <array>
#include <string>
#include <string_view>
#include <tuple>

#include "orvo/i18n/number.h"

namespace orvo::i18n::detail {

// A parsed CLDR number pattern.
struct NumberPattern {
  std::string prefix, suffix;        // positive affixes, symbols localised
  std::string negPrefix, negSuffix;  // negative affixes
  int primary = 0;                   // digits after the last group separator; 0: no grouping
  int secondary = 0;                 // digits between the last two separators, else primary
  int minInt = 0;                    // "0"s in the integer part
  int maxFrac = 0;                   // characters of the fraction part
};

struct NumberSystem {
  std::array<std::string, 10> digits;  // glyph of each digit 0 to 9
  bool latin = false;                  // digits are exactly "0123456789"
  std::string decimalSep, group, minus, plus, percentSign, exponential, infinity, nan;
  int minGrouping = 1;
  NumberPattern decimal, percent;

  // Appends a string of ASCII digits in this system's digits.
  void writeDigits(std::string& out, std::string_view digits) const;
  // Appends integer digits, padded to `minInt` (and the pattern's minimum)
  // and grouped when `grouping` is on and the number is long enough.
  void writeInteger(std::string& out, std::string_view integer, const NumberPattern& pattern,
                    bool grouping, int minInt) const;
};

// The record's default number system, or its Latin one when `latin` is set
// (the default one when the locale has no Latin system of its own).
const NumberSystem& numbers(LocaleData& data, bool latin);

NumberPattern parseNumberPattern(std::string_view pattern, const NumberSystem& system);
// Prefix, number part and suffix of a subpattern; the affixes localised.
std::tuple<std::string, std::string, std::string> splitAffixes(std::string_view subpattern,
                                                               const NumberSystem& system);
std::string affix(std::string_view text, const NumberSystem& system);

// The parts of a decimal string: negative flag, integer digits (no leading
// zeros, "0" when empty) and fraction digits (trailing zeros kept).
std::tuple<bool, std::string, std::string> splitDecimal(std::string_view decimal);
// Moves the point `count` digits to the right.
std::pair<std::string, std::string> shiftLeft(std::string integer, std::string fraction, int count);
// Rounds at fraction position `position`: half up in magnitude, or half even.
std::pair<std::string, std::string> roundDigits(std::string integer, std::string fraction,
                                                int position, bool halfEven);

// What a currency formatter adds to a plain one; the currency formatting part
// implements it.
struct CurrencyFormat {
  virtual ~CurrencyFormat() = default;
  // The pattern for the rounded digits, or null to keep the formatter's.
  virtual const NumberPattern* patternFor(const NumberFormatter& formatter,
                                          std::string_view integer,
                                          std::string_view fraction) const = 0;
};

}  // namespace orvo::i18n::detail
