#pragma once

// Language tags: every locale the program handles is a BCP 47 tag, but tags
// arrive as system locale names with underscores, POSIX names with a code set
// and modifier, or in any letter case. Normalize brings them into one
// canonical form ("zh_hant_tw" -> "zh-Hant-TW", "C" -> ""); Match picks the
// best supported language for a preference list; Parent walks towards more
// general tags, which is the fallback order of catalogs, plural rules and the
// CLDR data.
//
//   i18n::Normalize("en_US.UTF-8");        // "en-US"
//   i18n::Match({"en-GB"}, {"zh-Hans", "en"});  // "en"
//   i18n::Parent("en-GB");                  // "en-001"
//
// Thread contract: every function may be called from any thread.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::i18n {

// The canonical tag (language lower case, script title case, region upper
// case, joined by "-"), or "" when the input names no language ("", "C",
// "POSIX", "und", garbage). A "@modifier" naming a script ("latin",
// "cyrillic", "arabic", "devanagari", "hebrew") becomes the tag's script.
std::string Normalize(std::string_view tag);

// The supported tag, spelled exactly as in `supported`, that best serves the
// preferred list; "" when none serves with high or exact confidence, or when
// either list holds no language.
std::string Match(std::span<const std::string> preferred, std::span<const std::string> supported);

// 1 when the language is written right to left, else 0 (also for no language).
int Direction(std::string_view tag);

// The base language subtag ("zh" for zh-Hant-TW, inferred when the tag names
// only a script or region), or "" for no language.
std::string Base(std::string_view tag);

// The more general tag that falls back from `tag` (extensions ignored): en-GB
// -> en-001 -> en -> "". A language written in a script other than its usual
// one falls back to the root (""), not to the bare language.
std::string Parent(std::string_view tag);

// The languages the registered application catalogs declare, in order of
// declaration without repeats; empty until one is registered. A copy.
std::vector<std::string> Languages();

}  // namespace orvo::i18n
