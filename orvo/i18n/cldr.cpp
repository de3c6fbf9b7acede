/*
 * Turns locale strings into keys that point into the locale tables, and answers the first weekday,
 * the hour cycle and a language's own name from them. A string is parsed on first use and its key
 * cached for the life of the process. Settings written in the tag's Unicode extension win over the
 * region's data, and a region without data falls back to "001", the world.
 */
#include "orvo/i18n/cldr.h"

#include <algorithm>
#include <shared_mutex>
#include <unordered_map>

#include "orvo/i18n/i18n.h"
#include "orvo/i18n/language_tag.h"
#include "orvo/i18n/pseudo.h"

namespace orvo::i18n {

namespace detail {

namespace {

// The position is the day number stored in firstDay, so "sun" gives 0 and "mon" 1.
constexpr std::string_view kWeekdayNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

// The index of `key` in a sorted list, or -1.
int find(const std::vector<std::string_view>& sorted, std::string_view key) {
  // lower_bound may stop at a larger entry, hence the equality test; the end has to be ruled out
  // before dereferencing.
  auto it = std::lower_bound(sorted.begin(), sorted.end(), key);
  if (it == sorted.end() || *it != key) return -1;
  return int(it - sorted.begin());
}

// The first record of a chain of candidates that names a data locale.
int findRecord(std::string_view candidate) {
  const NumberTables& tables = loadTables();
  for (const std::string& tag : chain(candidate)) {
    // Index 0 is passed over just like -1, and the walk goes on to the next tag.
    if (int record = find(tables.locales, tag); record > 0) return record;
  }
  return -1;
}

struct KeyCache {
  std::shared_mutex mu;
  std::unordered_map<std::string, std::unique_ptr<const LocaleKey>> keys;  // guarded by mu
};

KeyCache& keyCache() {
  // Never destroyed, so references from keyOf stay valid even during static destruction.
  static KeyCache* cache = new KeyCache();
  return *cache;
}

std::string_view autonymAt(const DateTables& dates, int index) {
  // Offsets are stored as two bytes, high byte first: 0x01 0x2C is 300. The unsigned casts keep
  // bytes from 0x80 up from turning negative.
  auto hi = static_cast<unsigned char>(dates.autonymIndex[2 * size_t(index)]);
  auto lo = static_cast<unsigned char>(dates.autonymIndex[2 * size_t(index) + 1]);
  return dates.pool.string(uint32_t(hi) << 8 | lo);
}

}  // namespace

void readUnicodeExtension(LocaleKey& key, std::string_view extension) {
  std::vector<std::string_view> subtags;
  while (true) {
    size_t dash = extension.find('-');
    subtags.push_back(extension.substr(0, dash));
    if (dash == std::string_view::npos) break;
    extension.remove_prefix(dash + 1);
  }
  // Starts at the second subtag and pairs a two-letter key with its successor: in "u-hc-h23", "hc"
  // reads "h23". An unknown weekday or hour value leaves its field as it was.
  for (size_t i = 1; i + 1 < subtags.size(); ++i) {
    std::string_view k = subtags[i];
    std::string_view value = subtags[i + 1];
    if (k.size() != 2) continue;
    if (k == "fw") {
      for (int day = 0; day < 7; ++day) {
        if (value == kWeekdayNames[day]) key.firstDay = day;
      }
    } else if (k == "hc") {
      if (value == "h11") key.hourCycle = 'K';
      if (value == "h12") key.hourCycle = 'h';
      if (value == "h23") key.hourCycle = 'H';
      if (value == "h24") key.hourCycle = 'k';
    } else if (k == "nu") {
      key.latn = value == "latn";
    }
  }
}

LocaleKey makeKey(std::string_view locale) {
  LocaleKey key;
  std::optional<ParsedTag> parsed = parse(locale);
  ParsedTag tag;
  if (parsed) {
    // Read before a pseudo locale is swapped for en, so its extension still counts.
    if (!parsed->unicodeExtension.empty()) readUnicodeExtension(key, parsed->unicodeExtension);
    tag = IsPseudo(parsed->text) ? parse("en").value_or(undeterminedTag()) : std::move(*parsed);
  } else {
    tag = undeterminedTag();
  }
  std::string cut(stripExtensions(tag.text));
  if (!parsed || cut == "und") cut = "en";
  key.lang = parsed && !tag.likelyLanguage.empty() ? tag.likelyLanguage : "und";
  key.region = tag.likelyRegion;
  key.tagRegion = tag.region;
  std::vector<std::string> candidates;
  // Applies when the region implies another script than the language alone does: zh-TW implies
  // Hant where zh implies Hans, so zh-Hant-TW is tried before zh-TW.
  if (parsed && tag.script.empty() && !tag.likelyScript.empty() &&
      tag.likelyLanguage == tag.language && tag.likelyScript != likelyScriptOf(tag.language)) {
    if (std::optional<std::string> composed = compose(tag.language, tag.likelyScript, tag.region)) {
      candidates.push_back(*composed);
    }
  }
  candidates.push_back(cut);
  for (const std::string& candidate : candidates) {
    if (int record = findRecord(candidate); record > 0) {
      key.data = record;
      return key;
    }
  }
  // No candidate has data, so the language becomes en too; region and extension settings stay.
  key.data = find(loadTables().locales, "en");
  key.lang = "en";
  return key;
}

const LocaleKey& keyOf(std::string_view locale) {
  KeyCache& cache = keyCache();
  std::string name(locale);
  {
    std::shared_lock lock(cache.mu);
    if (auto it = cache.keys.find(name); it != cache.keys.end()) return *it->second;
  }
  // Built outside the lock, so two threads may build the same key; emplace keeps the first, and
  // both return that one.
  auto fresh = std::make_unique<const LocaleKey>(makeKey(locale));
  std::unique_lock lock(cache.mu);
  auto [it, inserted] = cache.keys.emplace(std::move(name), std::move(fresh));
  return *it->second;
}

std::pair<int, int> weekData(std::string_view region) {
  const NumberTables& tables = loadTables();
  int index = region.empty() ? -1 : find(tables.weekKeys, region);
  if (index < 0) index = find(tables.weekKeys, "001");
  if (index < 0) return {1, 1};
  auto byte = static_cast<unsigned char>(tables.weekValues[size_t(index)]);
  // The low four bits come first: 0x41 gives {1, 4}.
  return {byte & 0x0F, byte >> 4};
}

char preferredHour(std::string_view language, std::string_view region) {
  const NumberTables& tables = loadTables();
  std::string joined = std::string(language) + "-" + std::string(region);
  // For fr and CA this tries "fr-CA", "CA", then "001".
  for (std::string_view key : {std::string_view(joined), region, std::string_view("001")}) {
    if (int index = find(tables.hourKeys, key); index >= 0)
      return tables.hourLetters[size_t(index)];
  }
  return 'H';
}

char defaultHour(const LocaleKey& key) {
  if (key.hourCycle) return key.hourCycle;
  return preferredHour(key.lang, regionOrLikely(key));
}

// The view may point into `key`, which has to outlive it.
std::string_view regionOrLikely(const LocaleKey& key) {
  return key.region.empty() ? std::string_view("001") : std::string_view(key.region);
}

}  // namespace detail

int FirstWeekday(std::string_view locale) {
  const detail::LocaleKey& key = detail::keyOf(locale);
  // 0 is Sunday, a real setting; only a negative value means unset.
  if (key.firstDay >= 0) return key.firstDay;
  return detail::weekData(detail::regionOrLikely(key)).first;
}

int HourCycle(std::string_view locale) {
  char hour = detail::defaultHour(detail::keyOf(locale));
  return hour == 'h' || hour == 'K' ? 12 : 24;
}

std::string Autonym(std::string_view locale) {
  std::string normal = Normalize(locale);
  std::string cut(detail::stripExtensions(normal));
  if (IsPseudo(cut)) return cut;
  const detail::DateTables& dates = detail::loadDates();
  if (int index = detail::find(dates.autonymTags, cut); index >= 0) {
    return std::string(detail::autonymAt(dates, index));
  }
  if (cut.empty()) return {};
  const detail::LocaleKey& key = detail::keyOf(cut);
  // A language without data carries the key of en. This comparison keeps it from being given the
  // English name.
  if (Base(cut) == key.lang) {
    std::string_view recordTag = detail::loadTables().locales[size_t(key.data)];
    if (int index = detail::find(dates.autonymTags, recordTag); index >= 0) {
      return std::string(detail::autonymAt(dates, index));
    }
  }
  for (const std::string& tag : detail::chain(cut)) {
    if (int index = detail::find(dates.autonymTags, tag); index >= 0) {
      return std::string(detail::autonymAt(dates, index));
    }
  }
  return {};
}

}  // namespace orvo::i18n
