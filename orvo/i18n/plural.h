#pragma once

// CLDR plural rules. A decimal number written as text becomes its plural
// operands (Operands), and a language's cardinal or ordinal rule maps them to
// a category. The rules and their language lists are generated from CLDR into
// tables.cpp; nothing is read at run time.
//
//   auto ops = detail::parseOperands("1.50");      // I 1, V 2, W 1, F 50, T 5
//   i18n::PluralCategory("ru", *ops);              // Plural::kOther
//
// Thread contract: pure functions over constant tables; any thread.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.h"

namespace orvo::i18n {

// The CLDR plural operands of a decimal number. The absolute value n is not
// stored: conditions on n hold only when F is 0, and n is then I. More than 18
// significant integer digits are kept as the value of the last 18 plus 10^18,
// so remainders still see the low digits while equality with a small number
// fails.
struct Operands {
  uint64_t I = 0;  // value of the integer digits
  int64_t V = 0;   // visible fraction digits, trailing zeros included
  int64_t W = 0;   // visible fraction digits without trailing zeros
  uint64_t F = 0;  // the visible fraction digits as an integer
  uint64_t T = 0;  // the fraction digits without trailing zeros as an integer
  int64_t C = 0;   // decimal exponent of a number written with one

  bool operator==(const Operands&) const = default;
};

// A plural category. Values above kOther read as "other".
enum class Plural : uint8_t { kZero = 0, kOne = 1, kTwo = 2, kFew = 3, kMany = 4, kOther = 5 };

// "zero", "one", "two", "few", "many" or "other".
std::string_view ToString(Plural plural);

// The category named `name`, or nullopt when it is not one of the six names.
std::optional<Plural> ParsePlural(std::string_view name);

// The cardinal category of the operands in the language of `locale`; a
// locale without rules (or no language) gives kOther.
Plural PluralCategory(std::string_view locale, const Operands& operands);

// The ordinal category; ordinal rules read only I, V, W and F.
Plural OrdinalCategory(std::string_view locale, const Operands& operands);

namespace detail {

// The operands of a decimal text: an optional "-" then "+", digits with an
// optional fraction, and an optional exponent "c"/"e" of 0 to 100. Fails with
// "i18n: %q is not a decimal number".
base::Result<Operands> parseOperands(std::string_view text);

// The value of a string of ASCII digits; see Operands for long strings.
uint64_t digitsValue(std::string_view digits);

}  // namespace detail

}  // namespace orvo::i18n
