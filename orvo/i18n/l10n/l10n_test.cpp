/*
 * Checks the embedded texts, the generated Messages methods and the way both behave once more
 * catalogs join. The first tests only read the built-in languages; the later ones register an
 * application catalog and add Japanese, which changes state shared by the whole process.
 * Expectations that depend on having no application catalog must therefore run before the
 * registration, inside the same test.
 */
#include "orvo/i18n/l10n/l10n.h"

#include <gtest/gtest.h>

#include <set>

#include "base/json.h"
#include "orvo/i18n/catalog.h"
#include "orvo/i18n/file_system.h"
#include "orvo/i18n/i18n.h"
#include "orvo/i18n/l10n/embedded_files.h"

namespace orvo::l10n {
namespace {

// Keys starting with "@" are left out, so the result holds message keys alone. The file name must
// be an embedded one, because at() throws for an unknown name.
std::vector<std::string> keysOf(const std::string& file) {
  base::Result<base::Json> doc = base::ParseJSON(detail::EmbeddedFiles().at(file));
  EXPECT_TRUE(doc);
  std::vector<std::string> keys;
  for (const auto& [key, value] : doc->items()) {
    if (!key.starts_with("@")) keys.push_back(key);
  }
  return keys;
}

// Sample values for every argument of a message: numbers for plural and
// number arguments, a word for the rest.
i18n::Arguments samplesFor(const i18n::Message& message) {
  i18n::Arguments args;
  for (const i18n::Arg& arg : message.Args()) {
    if (arg.Kind == "plural" || arg.Kind == "number" || arg.Kind == "selectordinal") {
      // English puts 2 in "other" as a count and in "two" as an ordinal, so the samples don't rest
      // on the singular form.
      args.emplace(arg.Name, 2);
    } else {
      // Select and date arguments get this word too. A select without a case named "word" takes
      // its "other" case.
      args.emplace(arg.Name, "word");
    }
  }
  return args;
}

// A set drops the order, because a translation may use the same arguments in a different sequence.
std::set<std::string> argNames(const i18n::Message& message) {
  std::set<std::string> names;
  for (const i18n::Arg& arg : message.Args()) names.insert(arg.Name);
  return names;
}

TEST(FrameworkCatalog, EveryKeyParsesInBothLanguagesWithTheSameArguments) {
  std::vector<std::string> keys = keysOf("en.json");
  EXPECT_EQ(keys.size(), 190u);
  // This compares vectors, so a key missing from either file fails here, and so does a different
  // order from items().
  EXPECT_EQ(keysOf("zh-Hans.json"), keys);
  EXPECT_EQ(FrameworkCatalog()->Namespace(), "orvo");
  EXPECT_EQ(FrameworkCatalog()->Languages(), (std::vector<std::string>{"en", "zh-Hans"}));
  for (const std::string& key : keys) {
    std::optional<i18n::FoundMessage> en = FrameworkCatalog()->Message("en", key);
    std::optional<i18n::FoundMessage> zh = FrameworkCatalog()->Message("zh-Hans", key);
    // The tag names the language that really answered. Without this check a key missing from one
    // language could pass on a fallback text.
    ASSERT_TRUE(en && en->tag == "en") << key;
    ASSERT_TRUE(zh && zh->tag == "zh-Hans") << key;
    EXPECT_EQ(argNames(*en->message), argNames(*zh->message)) << key;
    for (const char* lang : {"en", "zh-Hans"}) {
      // The samples come from the English message and serve both languages, which works because
      // the argument names were compared just above.
      std::string text = FrameworkCatalog()->Format(lang, key, samplesFor(*en->message));
      EXPECT_FALSE(text.empty()) << key;
      // Format shows a missing argument as "{name}", so a brace left in the text means an argument
      // got no value.
      EXPECT_EQ(text.find('{'), std::string::npos) << key << " in " << lang << ": " << text;
    }
  }
}

TEST(FrameworkCatalog, MethodsFormatInTheirLocale) {
  Messages en("en");
  Messages zh("zh-Hans");
  EXPECT_EQ(zh.Close(), "关闭");
  EXPECT_EQ(en.Close(), "Close");
  EXPECT_EQ(en.Ok(), "OK");
  EXPECT_EQ(en.MenuClearRecent(), "Clear Menu");
  EXPECT_EQ(en.MenuQuitApp("Kuvo"), "Quit Kuvo");
  EXPECT_EQ(zh.MenuQuitApp("Kuvo"), "退出Kuvo");
  EXPECT_EQ(en.UnmodifiedLines(1), "1 unmodified line");
  EXPECT_EQ(en.UnmodifiedLines(12), "12 unmodified lines");
  EXPECT_EQ(zh.UnmodifiedLines(1), "1 行未修改");
  EXPECT_EQ(zh.DecimalPlaces(2), "最多保留 2 位小数");
  EXPECT_EQ(en.DecimalPlaces(1), "Use at most 1 decimal place");
  // The number is printed without a grouping separator: "12345", not "12,345".
  EXPECT_EQ(en.Line(12345), "Line 12345");
  EXPECT_EQ(en.CurrentLine(1200, 3400, 5), "Current line 1200 of 3400, column 5");
  // Fractions come out as percentages, so 0.5 becomes 50% and 1 becomes 100%.
  EXPECT_EQ(en.ColorValue(0.5, 1), "50% saturation, 100% brightness");
}

TEST(FrameworkCatalog, SelectsFallBackToTheirOtherCase) {
  Messages en("en");
  EXPECT_EQ(en.ColorName("teal"), "Teal");
  // "teal" is a known word and comes back as a capitalised name, while the unknown "mauve" is
  // shown as it was passed.
  EXPECT_EQ(en.ColorName("mauve"), "mauve");
  EXPECT_EQ(en.DocumentFailed("renamed", "Notes"), "The document “Notes” could not be renamed.");
  EXPECT_EQ(en.DocumentFailed("saved", "Notes"), "The document “Notes” could not be saved.");
  EXPECT_EQ(en.DocumentFailed("", "Notes"), "The document “Notes” could not be saved.");
  EXPECT_EQ(Messages("zh-Hans").DocumentFailed("moved", "笔记"), "无法移动文稿“笔记”。");
}

// Registration is process-wide and permanent, so everything that depends on
// an application catalog lives in this one test: before it registers, the
// framework falls back to its own English; afterwards to the application's
// source language, and the application's "orvo." keys win.
TEST(FrameworkCatalog, FollowsTheRegisteredApplication) {
  // Neither "de" nor the empty locale has a text of its own here, so both end at English.
  EXPECT_EQ(Messages("de").Close(), "Close");
  EXPECT_EQ(Messages("").Close(), "Close");

  // The source language is Chinese on purpose: a fallback to the application's source then gives a
  // different text from the framework's own English.
  base::Result<std::shared_ptr<i18n::Catalog>> app =
      i18n::NewCatalog(std::make_shared<i18n::MemoryFileSystem>(std::map<std::string, std::string>{
                           {"zh-Hans.json", R"({"orvo.menuClearRecent": "清除最近使用"})"},
                           {"en.json", R"({"orvo.menuClearRecent": "Clear Recents"})"}}),
                       "zh-Hans");
  ASSERT_TRUE(app);
  i18n::Register(*app);

  EXPECT_EQ(Messages("de").Close(), "关闭");
  EXPECT_EQ(Messages("").Close(), "关闭");
  // A language the framework has itself is not replaced by the application's source language.
  EXPECT_EQ(Messages("en").Close(), "Close");
  EXPECT_EQ(Messages("en").MenuClearRecent(), "Clear Recents");
  EXPECT_EQ(Messages("zh-Hans").MenuClearRecent(), "清除最近使用");
  // French has no text in either catalog, so the application's source language answers, with the
  // application's own wording.
  EXPECT_EQ(Messages("fr").MenuClearRecent(), "清除最近使用");
}

TEST(FrameworkCatalogDeathTest, AddingALanguageTwiceStops) {
  // zh-Hans is built in, so even the first Add of it is a duplicate. EXPECT_DEATH runs Add in a
  // child process, which leaves this process's catalog unchanged.
  auto again = std::make_shared<i18n::MemoryFileSystem>(
      std::map<std::string, std::string>{{"zh-Hans.json", R"({"close": "关"})"}});
  EXPECT_DEATH(Add(again), "i18n: the catalog has zh-Hans already");
}

TEST(FrameworkCatalog, AddedTranslationsAnswer) {
  Add(std::make_shared<i18n::MemoryFileSystem>(
      std::map<std::string, std::string>{{"ja.json", R"({"close": "閉じる"})"}}));
  EXPECT_EQ(Messages("ja").Close(), "閉じる");
  // ja.json holds only "close", so "open" must come from another language. The test asks the
  // catalog which one answers instead of naming it.
  EXPECT_EQ(Messages("ja").Open(), Messages(FrameworkCatalog()->Message("ja", "open")->tag).Open());
}

}  // namespace
}  // namespace orvo::l10n
