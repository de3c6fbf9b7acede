#pragma once

// The tables generated from CLDR by tools/cldr/generate.py (tables.cpp):
// parent locales and plural rules. Private to orvo/i18n.

#include <cstdint>
#include <span>
#include <string_view>

#include "orvo/i18n/plural.h"

namespace orvo::i18n::detail {

// A row of CLDR's parent-locale table; an empty parent is the root.
struct ParentRow {
  std::string_view tag;
  std::string_view parent;
};

// Sorted by tag, for bisection.
std::span<const ParentRow> parentTable();

// Sorted language tags and, in parallel, the number of each one's rule set.
std::span<const std::string_view> cardinalTags();
std::span<const uint8_t> cardinalRules();
std::span<const std::string_view> ordinalTags();
std::span<const uint8_t> ordinalRules();

// The category of rule set `rule` for the operands; rule 0 (and any unknown
// number) gives only "other".
Plural cardinalRule(int rule, const Operands& o);
Plural ordinalRule(int rule, const Operands& o);

}  // namespace orvo::i18n::detail
