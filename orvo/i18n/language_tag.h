#pragma once

// The parsed form of a language tag shared by this package's parts: the
// canonical text and the subtags, explicit and inferred from likely-subtag
// data. Private to orvo/i18n; the public entry points are in i18n.h.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::i18n::detail {

struct ParsedTag {
  std::string text;              // canonical tag, extensions included
  std::string language;          // explicit language subtag, "und" when absent
  std::string script;            // explicit script, "" when absent
  std::string region;            // explicit region, "" when absent
  std::string likelyLanguage;    // language after adding likely subtags; "" when unknown
  std::string likelyScript;      // script, explicit or likely; "" when unknown
  std::string likelyRegion;      // region, explicit or likely; "" when unknown
  std::string unicodeExtension;  // the "u-..." extension text, "" when absent
};

// The common front of Normalize, Match, Direction and Base: nullopt when the
// text names no language.
std::optional<ParsedTag> parse(std::string_view tag);

// The undetermined tag "und" with its likely subtags, which stands for a
// string that names no language where one is needed anyway.
ParsedTag undeterminedTag();

// The canonical tag composed of language, script and optional region, or
// nullopt when they do not form a tag.
std::optional<std::string> compose(std::string_view language, std::string_view script,
                                   std::string_view region);

// The likely script of a bare language ("Hans" for zh), "" when unknown.
std::string likelyScriptOf(std::string_view language);

// The canonical tag cut before its first singleton subtag: en-US-u-ca-gregory
// -> en-US.
std::string_view stripExtensions(std::string_view canonical);

// The tag, then its parents up to the root; at most 8 tags, empty for "".
std::vector<std::string> chain(std::string_view tag);

// Appends source, then each tag, to the declared languages, skipping empty
// and already declared ones.
void declare(std::string_view source, std::span<const std::string> tags);

}  // namespace orvo::i18n::detail
