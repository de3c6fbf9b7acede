#pragma once

// The two hooks through which message formatting reaches the date and
// currency formatters: the date hook formats a point in time for a locale,
// kind ("date", "time" or "datetime") and style; the currency hook turns a
// code of a "currency/XXX" skeleton token into a Currency. Both are empty at
// start: without the date hook a time prints in RFC 3339 form, without the
// currency hook the token is ignored. Private to orvo/i18n.
//
// Thread contract: hooks are stored and read atomically from any thread.

#include <string>
#include <string_view>

#include "orvo/i18n/number.h"
#include "orvo/i18n/value.h"

namespace orvo::i18n::detail {

using DateHook = std::string (*)(std::string_view locale, const ZonedTime& time,
                                 std::string_view kind, std::string_view style);
using CurrencyHook = Currency (*)(std::string_view code);

// The date hook of this package: a "::" style is a skeleton; otherwise the
// style word (full, long, short, else medium) applies to the date for the
// kind "date", to the time for "time", and "datetime" is short date and time.
std::string formatDate(std::string_view locale, const ZonedTime& time, std::string_view kind,
                       std::string_view style);

// Installs both hooks; the currency hook first, so a reader that sees the
// date hook sees the currency hook too.
void installFormatHooks(DateHook date, CurrencyHook currency);

DateHook dateHook();
CurrencyHook currencyHook();

// Installs the package's date and currency formatters as the hooks unless
// the date hook is set already. NewCatalog and ParseMessage call it first.
void linkFormats();

}  // namespace orvo::i18n::detail
