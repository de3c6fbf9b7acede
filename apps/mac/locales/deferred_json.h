#pragma once

// The JSON of language-neutral notes' arguments, shared by the catalog's
// deferred messages ("kuvo:") and the shell's "l10n:" and "m1:" notes, which
// differ in their records but not in how one argument is written and read.
//
// Thread contract: pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "orvo/i18n/value.h"

namespace kuvo::locales::detail {

// Appends one argument value as Go's encoding/json writes it; false for a
// value JSON cannot hold. Plural operands and times are written as the text
// the formatter prints when timesAsText is set, else refused.
bool appendJSONValue(std::string& out, const orvo::i18n::Value& value, bool timesAsText);

// One decoded argument as Go's decoder gives it for an `any`: texts passed
// through word (so nested notes resolve), numbers as 64-bit floats, objects
// and arrays as their JSON; nullopt for a non-finite number.
std::optional<orvo::i18n::Value> decodeJSONValue(const base::Json& json,
                                                 std::string (*word)(std::string_view));

}  // namespace kuvo::locales::detail
