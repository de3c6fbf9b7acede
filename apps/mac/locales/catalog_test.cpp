/*
 * Checks the two embedded language files against each other, against the argument-name table and
 * against the catalog built from them. The fixture parses both files once into an ordered list of
 * entries, which its tests share and only read. Some tests parse the message texts to compare
 * arguments and plural cases, while others format through AppCatalog() or compare table rows and
 * key counts. The exact counts make an added or lost key fail here until the numbers are updated
 * too.
 */
#include "apps/mac/locales/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "apps/mac/locales/embedded_files.h"
#include "base/json.h"
#include "orvo/i18n/catalog.h"
#include "orvo/i18n/i18n.h"
#include "orvo/i18n/message.h"

namespace kuvo::locales {
namespace {

struct Placeholder {
  std::string name;
  std::string type;
};

// One catalog key with both texts and its metadata. The English text stays empty until the key
// lists of both files have been found equal.
struct Entry {
  std::string key;
  std::string en;
  std::string zh;
  std::string description;
  std::vector<Placeholder> placeholders;
};

// The two language files read as the generator reads them: keys in order,
// the Chinese file's "@key" entry giving each key's parameters.
class CatalogFiles : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The file count and the parse results are
  // asserted first because the steps below look files up by name and dereference both documents.
  static void SetUpTestSuite() {
    std::map<std::string, std::string> files = detail::EmbeddedFiles();
    ASSERT_EQ(files.size(), 2u);
    base::Result<base::Json> en = base::ParseJSON(files.at("en.json"));
    base::Result<base::Json> zh = base::ParseJSON(files.at("zh-Hans.json"));
    ASSERT_TRUE(en && zh);
    // The language tag has to be the very first member, since begin() is what gets compared. This
    // relies on the parsed object keeping file order, as do the order checks further down.
    ASSERT_EQ(en->begin().key(), "@@locale");
    ASSERT_EQ(en->begin().value(), "en");
    ASSERT_EQ(zh->begin().key(), "@@locale");
    ASSERT_EQ(zh->begin().value(), "zh-Hans");
    entries_ = new std::vector<Entry>();
    std::vector<std::string> zhKeys;
    std::string previous;
    for (const auto& [key, value] : zh->items()) {
      if (key == "@@locale") continue;
      if (!key.starts_with("@")) {
        zhKeys.push_back(key);
        previous = key;
        continue;
      }
      // Metadata must directly follow its own key: after "chatTook" only "@chatTook" is accepted
      // here. An "@" entry placed before its key or after another one stops the setup.
      ASSERT_EQ(key, "@" + previous) << "metadata out of place";
      Entry entry{
          previous, "", (*zh)[previous].get<std::string>(), value.value("description", ""), {}};
      if (value.contains("placeholders")) {
        for (const auto& [name, spec] : value["placeholders"].items()) {
          entry.placeholders.push_back({name, spec.value("type", "")});
        }
      }
      entries_->push_back(std::move(entry));
    }
    std::vector<std::string> enKeys;
    for (const auto& [key, value] : en->items()) {
      // Every English member except the tag counts as a key, so an "@key" entry in that file would
      // make the comparison below fail. Metadata belongs to the Chinese file alone.
      if (key != "@@locale") enKeys.push_back(key);
    }
    ASSERT_EQ(enKeys, zhKeys) << "the two files differ in keys or order";
    // Entries are added only when metadata is met, so a key lacking it leaves this list shorter
    // than the key list.
    ASSERT_EQ(entries_->size(), zhKeys.size()) << "a key without its metadata";
    // Filled last, because only the equality check above guarantees that each key exists in the
    // English file.
    for (Entry& entry : *entries_) entry.en = (*en)[entry.key].get<std::string>();
  }

  // Allocated in the suite setup and never freed. Tests hold pointers into it, so it must not grow
  // or be reordered afterwards.
  static std::vector<Entry>* entries_;
};

std::vector<Entry>* CatalogFiles::entries_ = nullptr;

// Sorted names of the arguments a message text uses, ready to compare with a sorted declaration
// list. A text that does not parse records a failure and yields an empty list, so the caller's
// loop goes on to the next entry.
std::vector<std::string> argNamesOf(std::string_view text) {
  base::Result<orvo::i18n::Message> message = orvo::i18n::ParseMessage(text);
  EXPECT_TRUE(message) << text;
  std::vector<std::string> names;
  if (!message) return names;
  for (const orvo::i18n::Arg& arg : message->Args()) names.push_back(arg.Name);
  std::sort(names.begin(), names.end());
  return names;
}

// One sample value per declared placeholder, chosen by its type. The number 3 takes the "other"
// plural case in English, and an Object gets an error value, so a non-text argument is formatted
// as well.
orvo::i18n::Arguments samplesFor(const Entry& entry) {
  orvo::i18n::Arguments args;
  for (const Placeholder& p : entry.placeholders) {
    if (p.type == "int") {
      args.emplace(p.name, 3);
    } else if (p.type == "Object") {
      args.emplace(p.name, base::Error::New("boom"));
    } else {
      args.emplace(p.name, "true");
    }
  }
  return args;
}

// Both sides are sorted, so this compares which names occur and not their order; a translation may
// place its arguments differently. The order that positional arguments depend on is checked
// against the argument-name table in a later test.
TEST_F(CatalogFiles, PlaceholdersAreExactlyTheArgumentsOfBothMessages) {
  for (const Entry& entry : *entries_) {
    std::vector<std::string> declared;
    for (const Placeholder& p : entry.placeholders) {
      EXPECT_TRUE(p.type == "String" || p.type == "int" || p.type == "Object")
          << entry.key << " " << p.type;
      declared.push_back(p.name);
    }
    std::sort(declared.begin(), declared.end());
    EXPECT_EQ(argNamesOf(entry.en), declared) << entry.key << " (en)";
    EXPECT_EQ(argNamesOf(entry.zh), declared) << entry.key << " (zh-Hans)";
    EXPECT_FALSE(entry.description.empty()) << entry.key;
  }
}

// Chinese has a single plural category while English needs "one" and "other". The comparison is
// exact, so an extra case fails just as a missing one does, and the English cases must come in
// that order.
TEST_F(CatalogFiles, ChinesePluralsHaveOnlyTheOtherCase) {
  for (const Entry& entry : *entries_) {
    base::Result<orvo::i18n::Message> en = orvo::i18n::ParseMessage(entry.en);
    base::Result<orvo::i18n::Message> zh = orvo::i18n::ParseMessage(entry.zh);
    ASSERT_TRUE(en && zh) << entry.key;
    for (const orvo::i18n::Arg& arg : zh->Args()) {
      if (arg.Kind != "plural") continue;
      EXPECT_EQ(zh->Cases(arg.Name), std::vector<std::string>{"other"}) << entry.key;
    }
    for (const orvo::i18n::Arg& arg : en->Args()) {
      if (arg.Kind != "plural") continue;
      std::vector<std::string> cases = en->Cases(arg.Name);
      EXPECT_TRUE(cases == std::vector<std::string>({"one", "other"})) << entry.key;
    }
  }
}

TEST_F(CatalogFiles, EveryKeyFormatsInBothLanguagesFromItsOwnFile) {
  for (const Entry& entry : *entries_) {
    for (const char* lang : {"en", "zh-Hans"}) {
      std::optional<orvo::i18n::FoundMessage> found = AppCatalog()->Message(lang, entry.key);
      ASSERT_TRUE(found) << entry.key;
      // The tag names the language the message was found in, so this fails if a missing text was
      // served from the other language.
      EXPECT_EQ(found->tag, lang) << entry.key;
      std::string text = AppCatalog()->Format(lang, entry.key, samplesFor(entry));
      // A placeholder without a value is printed as its name in braces, so a leftover brace
      // reveals an argument the samples did not fill.
      EXPECT_EQ(text.find('{'), std::string::npos) << entry.key << " in " << lang << ": " << text;
      // These two separators are exempt from the check that a text is not empty.
      if (entry.key != "cloudUsersSeparator" && entry.key != "firstrunListSeparator") {
        EXPECT_FALSE(text.empty()) << entry.key;
      }
    }
  }
}

// Names are compared unsorted here: deferred messages store arguments by position, so a row in
// another order than the placeholders would put values under the wrong names.
TEST_F(CatalogFiles, ArgumentNameTableMatchesThePlaceholders) {
  std::map<std::string, const Entry*> byKey;
  for (const Entry& entry : *entries_) byKey[entry.key] = &entry;
  std::map<size_t, int> shape;
  std::set<std::string_view> seen;
  for (const ArgNamesEntry& row : ArgNameTable()) {
    // insert() reports false for a key already seen, which catches duplicate rows.
    EXPECT_TRUE(seen.insert(row.key).second) << row.key;
    ++shape[row.count];
    auto it = byKey.find(std::string(row.key));
    ASSERT_NE(it, byKey.end()) << row.key;
    // Only the first count slots of the four-slot array hold names, so the unused tail is left
    // out.
    std::vector<std::string> names(row.names.begin(), row.names.begin() + row.count);
    std::vector<std::string> declared;
    for (const Placeholder& p : it->second->placeholders) declared.push_back(p.name);
    EXPECT_EQ(names, declared) << row.key;
    std::span<const std::string_view> looked = ArgNames(row.key);
    EXPECT_EQ(std::vector<std::string>(looked.begin(), looked.end()), declared) << row.key;
  }
  EXPECT_EQ(ArgNameTable().size(), 284u);
  // Rows grouped by number of names; 214 + 56 + 8 + 4 + 2 gives the 284 rows expected above.
  EXPECT_EQ(shape, (std::map<size_t, int>{{0, 214}, {1, 56}, {2, 8}, {3, 4}, {4, 2}}));
  // An empty result does not tell a key outside the table from one listed without names, so
  // callers cannot use it to test whether a key exists.
  EXPECT_TRUE(ArgNames("chatTook").empty());
  EXPECT_TRUE(ArgNames("noSuchKey").empty());
}

// The catalog is laid out in four stretches, each bounded by a known first
// and last key, so a lost or stray key shows up in the stretch it belongs to.
TEST_F(CatalogFiles, KeyCountsPerStretch) {
  struct Stretch {
    const char* first;
    const char* last;
    size_t keys;
    size_t withArguments;
  };
  const Stretch stretches[] = {
      {"languageTitle", "actionUnusedAttachments", 380, 84},
      {"cardsReasonLimit", "findModalLatestOnlyOlder", 491, 143},
      {"composerContinue", "toolkitNote", 490, 75},
      {"toolkitAsk", "cloudInvitesMadeFor", 433, 133},
  };
  // The stretch sizes add up to this total (380 + 491 + 490 + 433), and asserting it first keeps
  // the indexing below within the list.
  ASSERT_EQ(entries_->size(), 1794u);
  size_t at = 0;
  for (const Stretch& stretch : stretches) {
    ASSERT_EQ((*entries_)[at].key, stretch.first);
    // The stretch's last index is inclusive: the second one starts at 380 and ends at 380 + 491 -
    // 1 = 870.
    const Entry& last = (*entries_)[at + stretch.keys - 1];
    EXPECT_EQ(last.key, stretch.last);
    size_t withArguments = 0;
    for (size_t i = at; i < at + stretch.keys; ++i)
      withArguments += (*entries_)[i].placeholders.empty() ? 0 : 1;
    EXPECT_EQ(withArguments, stretch.withArguments) << stretch.first;
    at += stretch.keys;
  }
  size_t objects = 0;
  for (const Entry& entry : *entries_) {
    for (const Placeholder& p : entry.placeholders) objects += p.type == "Object" ? 1 : 0;
  }
  EXPECT_EQ(objects, 3u);
}

// The source language is expected first, ahead of English, both in the catalog and in the
// framework's list. AppCatalog() is called before the framework is asked, because its first use is
// what registers the languages. Only the first two framework entries are compared, so further
// languages may follow.
TEST(AppCatalog, IsRegisteredWithChineseAsTheSource) {
  EXPECT_EQ(AppCatalog()->Source(), "zh-Hans");
  EXPECT_EQ(AppCatalog()->Languages(), (std::vector<std::string>{"zh-Hans", "en"}));
  std::vector<std::string> declared = orvo::i18n::Languages();
  ASSERT_GE(declared.size(), 2u);
  EXPECT_EQ(declared[0], "zh-Hans");
  EXPECT_EQ(declared[1], "en");
}

}  // namespace
}  // namespace kuvo::locales
