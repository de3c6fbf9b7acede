#pragma once

// Small parsers every engine shares: generic family names, OpenType feature
// setting strings and family lists, as CSS writes them.
// Thread contract: pure functions.

#include <string>
#include <string_view>
#include <vector>

#include "orvo/internal/text/engine_types.h"

namespace orvo::text {

// The generic family a name stands for ("serif", "monospace", "sans-serif" or
// "system-ui"), or "" for an ordinary family name. Case does not matter; the
// empty name is "system-ui".
std::string generic(std::string_view name);

// The settings of "liga=0, tnum": tags of exactly 4 printable ASCII
// characters, each alone (value 1) or with "=" and an unsigned 32-bit decimal
// value. Malformed items are skipped; order and duplicates are kept.
std::vector<feature> features(std::string_view text);

// The names of a comma-separated family list, trimmed and unquoted, empty
// items dropped.
std::vector<std::string> familyList(std::string_view text);

// The text with every rune lower-cased (simple case mapping), as family names
// are compared.
std::string lowerCase(std::string_view text);

}  // namespace orvo::text
