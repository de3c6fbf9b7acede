/*
 * Turns locale names of several spellings into canonical language tags and answers questions about
 * them. Input is stripped of its POSIX parts, parsed and canonicalised by ICU, checked for a known
 * language and then described with both its explicit and its likely subtags. Normalize returns the
 * text of that description through a bounded cache, the state shared between calls; Direction and
 * Base read its likely script and language. Match puts both lists through the same parsing before
 * ICU scores them.
 */
#include "orvo/i18n/i18n.h"

#include <unicode/localebuilder.h>
#include <unicode/localematcher.h>
#include <unicode/locid.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "base/ascii.h"
#include "orvo/i18n/language_tag.h"
#include "orvo/i18n/tables.h"

// The one file that speaks to ICU about language tags: grammar,
// canonicalisation, likely subtags and the matcher's scoring are ICU's.

namespace orvo::i18n {

namespace {

// The names are lower case because parse lowers the modifier before comparing. A modifier not
// listed here, such as "euro", leaves the tag unchanged.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kModifierScripts = {{
    {"latin", "Latn"},
    {"cyrillic", "Cyrl"},
    {"arabic", "Arab"},
    {"devanagari", "Deva"},
    {"hebrew", "Hebr"},
}};

// Sorted, for binary search.
constexpr std::array<std::string_view, 36> kRightToLeftScripts = {
    "Adlm", "Arab", "Aran", "Armi", "Avst", "Chrs", "Cprt", "Elym", "Hatr", "Hebr", "Hung", "Khar",
    "Lydi", "Mand", "Mani", "Mend", "Merc", "Mero", "Narb", "Nbat", "Nkoo", "Orkh", "Ougr", "Palm",
    "Phli", "Phlp", "Phnx", "Prti", "Rohg", "Samr", "Sarb", "Sogd", "Sogo", "Syrc", "Thaa", "Yezi",
};

// The most results Normalize will store. Entries are not evicted, so once this many stores are
// used up the cache stays as it is and new inputs are parsed on every call.
constexpr int kNormalizeCacheStores = 256;

// Parses a BCP 47 tag with ICU's canonicalisation (deprecated and legacy
// codes replaced); nullopt when it is not a well-formed tag.
std::optional<icu::Locale> icuParse(std::string_view tag) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale =
      icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), int32_t(tag.size())), status);
  // ICU may report a bad tag by the status or by a bogus locale, so both are tested, here and
  // after canonicalising.
  if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
  locale.canonicalize(status);
  if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
  return locale;
}

// Gives "" on failure, which the callers treat as no tag.
std::string languageTagOf(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::string text = locale.toLanguageTag<std::string>(status);
  if (U_FAILURE(status)) return {};
  return text;
}

// Fills the script and region only when the tag names them, and the likely fields with ICU's best
// guess where it does not. For zh-TW, script stays empty while likelyScript is Hant.
detail::ParsedTag describe(const icu::Locale& locale, std::string text) {
  detail::ParsedTag tag;
  tag.text = std::move(text);
  // ICU gives an empty language for the root and for tags such as und-Cyrl.
  tag.language = *locale.getLanguage() ? locale.getLanguage() : "und";
  tag.script = locale.getScript();
  tag.region = locale.getCountry();
  icu::Locale likely(locale.getLanguage(), locale.getCountry());
  // The Locale constructor used above has no script parameter, so a tag with a script goes through
  // the builder. The script must take part because it can change the guess: und-Cyrl leads to
  // Russian.
  if (!tag.script.empty()) {
    UErrorCode status = U_ZERO_ERROR;
    likely = icu::LocaleBuilder()
                 .setLanguage(locale.getLanguage())
                 .setScript(tag.script)
                 .setRegion(locale.getCountry())
                 .build(status);
    if (U_FAILURE(status)) likely = icu::Locale(locale.getLanguage(), locale.getCountry());
  }
  UErrorCode status = U_ZERO_ERROR;
  likely.addLikelySubtags(status);
  if (U_SUCCESS(status)) {
    std::string_view language = likely.getLanguage();
    tag.likelyLanguage = language == "und" ? "" : std::string(language);
    tag.likelyScript = likely.getScript();
    tag.likelyRegion = likely.getCountry();
  }
  // What the tag says outright wins over the guess. This also fills the likely fields when ICU
  // could not add any subtags.
  if (tag.language != "und") tag.likelyLanguage = tag.language;
  if (!tag.script.empty()) tag.likelyScript = tag.script;
  if (!tag.region.empty()) tag.likelyRegion = tag.region;
  // ZZ and Zzzz are the codes for an unknown region and script; clearing them lets an empty field
  // mean "not known".
  if (tag.likelyRegion == "ZZ") tag.likelyRegion.clear();
  if (tag.likelyScript == "Zzzz") tag.likelyScript.clear();
  // Finds where the Unicode extension ends by stepping over subtags. In
  // en-US-u-fw-mon-hc-h23-x-private it passes fw, mon, hc and h23 and stops at x, whose length is
  // 1.
  if (size_t u = tag.text.find("-u-"); u != std::string::npos) {
    size_t end = u + 3;
    // The extension runs to the next singleton subtag.
    while (end < tag.text.size()) {
      size_t dash = tag.text.find('-', end);
      size_t next = dash == std::string::npos ? tag.text.size() : dash;
      if (next - end == 1) break;
      end = next == tag.text.size() ? next : next + 1;
    }
    // Starts at the u itself, without the dash before it. When a further singleton ended the loop,
    // the slice still has the dash before that singleton, which is trimmed next:
    // "u-fw-mon-hc-h23-" becomes "u-fw-mon-hc-h23".
    std::string_view extension = std::string_view(tag.text).substr(u + 1, end - u - 1);
    while (!extension.empty() && extension.back() == '-') extension.remove_suffix(1);
    tag.unicodeExtension = extension;
  }
  return tag;
}

// Whether ICU or the pinned CLDR tables (newer than ICU's data) know the
// language subtag: a well-formed but unknown subtag ("english", "xx") names
// no language.
bool isKnownLanguage(std::string_view language) {
  // Built once, on first use, and never freed, so the string views in it and the list itself last
  // until the process ends. Initialising a function-local static is thread-safe, and the list is
  // only read afterwards.
  static const std::vector<std::string_view>* known = [] {
    auto* codes = new std::vector<std::string_view>();
    for (const char* const* code = icu::Locale::getISOLanguages(); *code; ++code)
      codes->push_back(*code);
    for (auto tags : {detail::cardinalTags(), detail::ordinalTags()}) {
      // Only the base language is kept; a tag without a dash is taken whole.
      for (std::string_view tag : tags) codes->push_back(tag.substr(0, tag.find('-')));
    }
    // The binary search below needs this order. Codes that came from both sources appear twice,
    // which does not affect it.
    std::sort(codes->begin(), codes->end());
    return codes;
  }();
  // A tag may name just a script or region, as und-Cyrl does, and is accepted without a language.
  if (language.empty()) return true;
  if (std::binary_search(known->begin(), known->end(), language)) return true;
  return !detail::likelyScriptOf(language).empty();
}

// Keys are inputs as received, not canonical tags. The counter is atomic so that a full cache can
// be recognised without taking the lock.
struct NormalizeCache {
  std::shared_mutex mu;
  std::unordered_map<std::string, std::string> results;  // guarded by mu
  std::atomic<int> stores{0};
};

// The cache is never destroyed, so calls made while the process is exiting still find it.
NormalizeCache& normalizeCache() {
  static NormalizeCache* cache = new NormalizeCache();
  return *cache;
}

// Feeds the matcher the preferred locales in order. It only borrows them, so the vector must
// outlive the iterator, and next() relies on hasNext() having been true.
class TagIterator : public icu::Locale::Iterator {
 public:
  explicit TagIterator(std::span<const icu::Locale> locales) : locales_(locales) {}
  UBool hasNext() const override { return next_ < locales_.size(); }
  const icu::Locale& next() override { return locales_[next_++]; }

 private:
  std::span<const icu::Locale> locales_;
  size_t next_ = 0;
};

}  // namespace

namespace detail {

std::optional<ParsedTag> parse(std::string_view input) {
  std::string_view text = base::TrimASCIISpace(input);
  std::string_view modifier;
  // The modifier comes last in a POSIX name, so it is split off before the code set:
  // sr_RS.UTF-8@latin gives "latin" and then sr_RS.
  if (size_t at = text.find('@'); at != std::string_view::npos) {
    modifier = text.substr(at + 1);
    text = text.substr(0, at);
  }
  if (size_t dot = text.find('.'); dot != std::string_view::npos) text = text.substr(0, dot);
  // Tested after the cuts, so C.UTF-8 counts as "C" and names no language.
  if (text.empty() || text == "C" || text == "POSIX") return std::nullopt;
  std::string dashed(text);
  std::replace(dashed.begin(), dashed.end(), '_', '-');
  std::optional<icu::Locale> locale = icuParse(dashed);
  if (!locale) return std::nullopt;
  std::string canonical = languageTagOf(*locale);
  // A bare "und" is refused, but und with a script or region passes. The language check stops
  // well-formed words such as "english".
  if (canonical.empty() || canonical == "und" || !isKnownLanguage(locale->getLanguage()))
    return std::nullopt;
  ParsedTag tag = describe(*locale, std::move(canonical));
  if (modifier.empty()) return tag;
  std::string name = base::ToLowerASCII(modifier);
  for (const auto& [word, script] : kModifierScripts) {
    if (word != name || tag.likelyLanguage.empty()) continue;
    // The likely language and region fill what the name leaves out, so sr@latin becomes
    // sr-Latn-RS. If composing or parsing again fails, the tag without the modifier is returned.
    std::optional<std::string> composed = compose(tag.likelyLanguage, script, tag.likelyRegion);
    if (!composed) return tag;
    std::optional<icu::Locale> recomposed = icuParse(*composed);
    if (!recomposed) return tag;
    return describe(*recomposed, *composed);
  }
  return tag;
}

// Describes the root directly, since parse refuses "und".
ParsedTag undeterminedTag() { return describe(icu::Locale::getRoot(), "und"); }

// An empty script or region is left out of the tag. The builder holds back errors from the setters
// until build(), so the single status check covers all three subtags.
std::optional<std::string> compose(std::string_view language, std::string_view script,
                                   std::string_view region) {
  UErrorCode status = U_ZERO_ERROR;
  icu::LocaleBuilder builder;
  builder.setLanguage(icu::StringPiece(language.data(), int32_t(language.size())));
  builder.setScript(icu::StringPiece(script.data(), int32_t(script.size())));
  builder.setRegion(icu::StringPiece(region.data(), int32_t(region.size())));
  icu::Locale locale = builder.build(status);
  if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
  locale.canonicalize(status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string text = languageTagOf(locale);
  if (text.empty() || text == "und") return std::nullopt;
  return text;
}

// Must not call parse: parse checks the language through isKnownLanguage, which calls this
// function, so the two would recurse. An empty result tells that check that the language is
// unknown.
std::string likelyScriptOf(std::string_view language) {
  std::optional<icu::Locale> locale = icuParse(language);
  if (!locale) return {};
  UErrorCode status = U_ZERO_ERROR;
  locale->addLikelySubtags(status);
  if (U_FAILURE(status)) return {};
  std::string script = locale->getScript();
  return script == "Zzzz" ? std::string() : script;
}

}  // namespace detail

// Failed inputs are cached as "" too, so repeated garbage is not parsed again.
std::string Normalize(std::string_view tag) {
  NormalizeCache& cache = normalizeCache();
  std::string key(tag);
  {
    // The read lock ends with this block. Parsing then runs unlocked, and the write lock below can
    // be taken, which would deadlock if this thread still held the read lock.
    std::shared_lock lock(cache.mu);
    if (auto it = cache.results.find(key); it != cache.results.end()) return it->second;
  }
  std::optional<detail::ParsedTag> parsed = detail::parse(tag);
  std::string result = parsed ? parsed->text : std::string();
  // fetch_add returns the old count, so misses 1 to 256 are stored and miss 257 is not. Two
  // threads missing on the same key use up two stores, and emplace keeps the first result; both
  // are equal.
  if (cache.stores.fetch_add(1) + 1 <= kNormalizeCacheStores) {
    std::unique_lock lock(cache.mu);
    cache.results.emplace(std::move(key), result);
  }
  return result;
}

std::string Match(std::span<const std::string> preferred, std::span<const std::string> supported) {
  // The two vectors grow in step, so an index from the matcher also finds the caller's spelling.
  // Names that do not parse are skipped in both.
  std::vector<icu::Locale> supportedLocales;
  std::vector<const std::string*> supportedNames;
  for (const std::string& name : supported) {
    std::optional<detail::ParsedTag> tag = detail::parse(name);
    if (!tag) continue;
    std::optional<icu::Locale> locale = icuParse(tag->text);
    if (!locale) continue;
    supportedLocales.push_back(*locale);
    supportedNames.push_back(&name);
  }
  if (supportedLocales.empty()) return {};
  std::vector<icu::Locale> desired;
  for (const std::string& name : preferred) {
    std::optional<detail::ParsedTag> tag = detail::parse(name);
    if (!tag) continue;
    if (std::optional<icu::Locale> locale = icuParse(tag->text)) desired.push_back(*locale);
  }
  if (desired.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  icu::LocaleMatcher::Builder builder;
  for (const icu::Locale& locale : supportedLocales) builder.addSupportedLocale(locale);
  // Without this the matcher would fall back to a default locale when nothing fits; now the index
  // is negative and the result is "".
  builder.setNoDefaultLocale();
  icu::LocaleMatcher matcher = builder.build(status);
  if (U_FAILURE(status)) return {};
  TagIterator iterator(desired);
  icu::LocaleMatcher::Result result = matcher.getBestMatchResult(iterator, status);
  if (U_FAILURE(status) || result.getSupportedIndex() < 0) return {};
  // The matcher saw the canonical form, but the caller gets its own spelling back, such as en_US.
  return *supportedNames[size_t(result.getSupportedIndex())];
}

// Uses the likely script, so "ur" counts as right to left though it names no script, while az-Latn
// goes by the one it names. An unknown script is looked up as Zzzz, which is not in the list, and
// gives 0.
int Direction(std::string_view tag) {
  std::optional<detail::ParsedTag> parsed = detail::parse(tag);
  if (!parsed) return 0;
  std::string_view script = parsed->likelyScript.empty() ? std::string_view("Zzzz")
                                                         : std::string_view(parsed->likelyScript);
  return std::binary_search(kRightToLeftScripts.begin(), kRightToLeftScripts.end(), script) ? 1 : 0;
}

std::string Base(std::string_view tag) {
  std::optional<detail::ParsedTag> parsed = detail::parse(tag);
  if (!parsed) return {};
  return parsed->likelyLanguage;
}

}  // namespace orvo::i18n
