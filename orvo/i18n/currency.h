#pragma once

// Currency formatting: a number formatter built with a Currency writes an
// amount of money: the locale's currency (or accounting) pattern, the
// currency's symbol, its number of fraction digits, currency-specific
// separators, CLDR's spacing between a symbol and the digits and, when the
// caller supplies long names, plural-dependent unit patterns.
//
//   auto f = i18n::NewNumberFormatter("en", {.Currency = i18n::CurrencyOf("usd")});
//   f->formatDecimal("-1234.5");   // "-$1,234.50"
//
// Thread contract: CurrencyOf from any thread; the currency part of a
// formatter is built while the formatter is, and immutable afterwards.

#include <string_view>

#include "orvo/i18n/number.h"

namespace orvo::i18n {

// The currency of an ISO 4217 code: for exactly three ASCII letters, the code
// in upper case, formatted through this package's currency formatter; for
// anything else the empty Currency, which formats a plain number.
Currency CurrencyOf(std::string_view code);

}  // namespace orvo::i18n
