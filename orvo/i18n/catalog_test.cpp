/*
 * Exercises catalogs end to end through their lookup calls, over language files held in memory. A
 * test hands JSON texts to a helper, gets a catalog back and compares formatted strings, so the
 * expected text itself shows which file answered. Construction and Add are checked by their error
 * texts as well. The registry and the installed locale function are process-wide state: one test
 * holds the whole registration sequence, and another removes its function before it ends.
 */
#include "orvo/i18n/catalog.h"

#include <gtest/gtest.h>

#include "orvo/i18n/i18n.h"

namespace orvo::i18n {
namespace {

// Maps file names to their texts; a name may carry a folder, as "old/fr.json".
std::shared_ptr<const FileSystem> files(std::map<std::string, std::string> contents) {
  return std::make_shared<MemoryFileSystem>(std::move(contents));
}

// Uses EXPECT because the bare return inside ASSERT does not compile in a function that returns a
// value. A failed construction is reported here and yields null, so callers assert on the pointer
// before they use it.
std::shared_ptr<Catalog> mustCatalog(std::map<std::string, std::string> contents,
                                     std::string_view source) {
  base::Result<std::shared_ptr<Catalog>> c = NewCatalog(files(std::move(contents)), source);
  EXPECT_TRUE(c) << (c ? "" : c.error().Message());
  return c ? *c : nullptr;
}

// An application catalog like the program's own: Chinese source, English translation.
std::shared_ptr<Catalog> appCatalog() {
  // "onlyZh" and "onlyEn" exist in one file each, which tells a fallback from a direct hit.
  // "@title" has an object for its value, not a message, and the empty string is a key like the
  // others.
  return mustCatalog(
      {{"zh-Hans.json", R"({"title": "标题", "onlyZh": "只有中文", "@title": {"description": "x"},
                                           "files": "{n, plural, other {# 个文件}}", "": "空键"})"},
       {"en.json", R"({"title": "Title", "onlyEn": "Only English",
                                      "files": "{n, plural, one {# file} other {# files}}"})"}},
      "zh-Hans");
}

// Both calls fail with one text, so a test can see that the file system's own error reaches the
// caller of NewCatalog with nothing added.
class FailingFiles : public FileSystem {
 public:
  base::Result<std::vector<std::string>> Glob(std::string_view) const override {
    return base::Fail(base::Error::New("disk: gone"));
  }
  base::Result<std::string> ReadFile(std::string_view) const override {
    return base::Fail(base::Error::New("disk: gone"));
  }
};

TEST(Catalog, ConstructionErrors) {
  struct Case {
    std::map<std::string, std::string> contents;
    const char* source;
    const char* err;
  };
  // A file name has to be the canonical tag itself: de_DE fails for its underscore and zh-hans for
  // its lower-case script, although a locale argument such as "en_GB" is accepted.
  const Case cases[] = {
      {{{"en.json", "{}"}}, "", "i18n: the source language \"\" is not a language"},
      {{{"en.json", "{}"}}, "C", "i18n: the source language \"C\" is not a language"},
      {{{"en.json", "{}"}}, "en-XA", "i18n: the source language \"en-XA\" is not a language"},
      {{{"en.json", "{}"}},
       "fr",
       "i18n: the catalog has no fr.json, the messages of its source language"},
      {{{"en.json", "{}"}, {"de_DE.json", "{}"}},
       "en",
       "i18n: de_DE.json is not named after a BCP 47 tag, as en.json or zh-Hant.json"},
      {{{"en.json", "{}"}, {"zh-hans.json", "{}"}},
       "en",
       "i18n: zh-hans.json is not named after a BCP 47 tag, as en.json or zh-Hant.json"},
      {{{"en.json", "{}"}, {"english.json", "{}"}},
       "en",
       "i18n: english.json is not named after a BCP 47 tag, as en.json or zh-Hant.json"},
      {{{"en.json", "{}"}, {"en-XA.json", "{}"}},
       "en",
       "i18n: en-XA.json: the pseudo locales come from the source language and have no files"},
  };
  for (const Case& c : cases) {
    base::Result<std::shared_ptr<Catalog>> catalog = NewCatalog(files(c.contents), c.source);
    ASSERT_FALSE(catalog) << c.err;
    EXPECT_EQ(catalog.error().Message(), c.err);
  }
  base::Result<std::shared_ptr<Catalog>> failing =
      NewCatalog(std::make_shared<FailingFiles>(), "en");
  ASSERT_FALSE(failing);
  EXPECT_EQ(failing.error().Message(), "disk: gone");
  // Files in folders and other names do not count.
  base::Result<std::shared_ptr<Catalog>> nested =
      NewCatalog(files({{"en.json", "{}"}, {"old/fr.json", "{}"}, {"notes.txt", ""}}), "en_US");
  // The source is normalised, en_US to en-US, and then needs a file of exactly that name; its
  // parent en.json does not stand in for it.
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().Message(),
            "i18n: the catalog has no en-US.json, the messages of its source language");
  // Overrides are looked up as "<namespace>.<key>", so a dot inside the namespace would blur where
  // the key begins.
  for (const char* ns : {"", "a.b", "a@b", "a b"}) {
    base::Result<std::shared_ptr<Catalog>> library =
        detail::newLibraryCatalog(files({{"en.json", "{}"}}), "en", ns);
    ASSERT_FALSE(library) << ns;
    EXPECT_EQ(library.error().Message(), "i18n: \"" + std::string(ns) + "\" is not a namespace");
  }
}

TEST(Catalog, LooksUpAlongTheCandidateLanguages) {
  std::shared_ptr<Catalog> c = appCatalog();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Source(), "zh-Hans");
  // Byte order alone would put en before zh-Hans; the source leads regardless.
  EXPECT_EQ(c->Languages(), (std::vector<std::string>{"zh-Hans", "en"}));
  EXPECT_EQ(c->Format("en_GB", "title"), "Title");
  // en-GB leads to en, which lacks the key, and then to the source. The reverse does not hold: for
  // zh-Hans the English file is no candidate, so "onlyEn" comes back as the key.
  EXPECT_EQ(c->Format("en-GB", "onlyZh"), "只有中文");
  EXPECT_EQ(c->Format("zh-Hans", "onlyEn"), "onlyEn");
  EXPECT_EQ(c->Format("zh_CN", "title"), "标题");
  // An empty locale and one without a matching file, as fr, both end at the source language.
  EXPECT_EQ(c->Format("", "title"), "标题");
  EXPECT_EQ(c->Format("fr", "title"), "标题");
  EXPECT_EQ(c->Format("en", "missing"), "missing");
  EXPECT_EQ(c->Format("en", "@title"), "@title");
  EXPECT_EQ(c->Format("zh-Hans", ""), "空键");
  EXPECT_EQ(c->Format("en", "files", {{"n", 1}}), "1 file");
  // The extension plays no part in finding the file: en-US still reaches en.json, where 2 takes
  // the "other" branch.
  EXPECT_EQ(c->Format("en-US-u-nu-latn", "files", {{"n", 2}}), "2 files");
  std::optional<FoundMessage> found = c->Message("en_GB", "title");
  ASSERT_TRUE(found);
  // The tag names the file that answered, not the locale asked for.
  EXPECT_EQ(found->tag, "en");
  EXPECT_EQ(found->message->String(), "Title");
  // From Format a missing key looks like a message that reads the same as its key; nullopt tells
  // them apart.
  EXPECT_FALSE(c->Message("en", "missing"));
}

// A fault costs only what it touches. zh-Hans loses "files" and "number" but still serves "n",
// while fr and de, whose files hold no JSON object, fall back to English. Construction succeeds
// all the same.
TEST(Catalog, BrokenTranslationsFallBack) {
  std::shared_ptr<Catalog> c = mustCatalog(
      {{"en.json", R"({"files": "{n, plural, one {# file} other {# files}}", "n": "{n, number}"})"},
       {"zh-Hans.json", R"({"files": "{n, plural, one {", "number": 5, "n": "{n, number} 个"})"},
       {"fr.json", "[1, 2]"},
       {"de.json", "not json"}},
      "en");
  ASSERT_TRUE(c);
  // The English message, with Chinese numbers and English plural rules.
  EXPECT_EQ(c->Format("zh-Hans", "files", {{"n", 1}}), "1 file");
  EXPECT_EQ(c->Format("zh-Hans", "files", {{"n", 12345}}), "12,345 files");
  // The value 5 is not a string and en.json has no such key, so nothing is left but the key.
  EXPECT_EQ(c->Format("zh-Hans", "number"), "number");
  EXPECT_EQ(c->Format("zh-Hans", "n", {{"n", 1.5}}), "1.5 个");
  // The text comes from en.json, but the number follows the locale asked for: 1.5 is written
  // "1,5".
  EXPECT_EQ(c->Format("fr", "n", {{"n", 1.5}}), "1,5");
  EXPECT_EQ(c->Format("de", "n", {{"n", 1.5}}), "1,5");
}

// fr.json is a decoy: an answer built from "Bonjour" would show that the wrong file was used.
TEST(Catalog, PseudoLocalesUseTheSourceLanguage) {
  std::shared_ptr<Catalog> c = mustCatalog(
      {{"en.json", R"({"hi": "Hello, {name}!"})"}, {"fr.json", R"({"hi": "Bonjour, {name} !"})"}},
      "en");
  ASSERT_TRUE(c);
  // Only the message's own text is accented; the argument Ann passes through unchanged.
  EXPECT_EQ(c->Format("en-XA", "hi", {{"name", "Ann"}}), "[Ĥéļļö, Ann! one]");
  // U+202E to U+202C forces right-to-left order on the literal pieces "Hello," and "!", with a
  // U+200F mark on either side. Ann gets the marks alone, and the space gets neither.
  EXPECT_EQ(c->Format("ar-XB", "hi", {{"name", "Ann"}}),
            "\u200F\u202EHello,\u202C\u200F \u200FAnn\u200F\u200F\u202E!\u202C\u200F");
}

TEST(Catalog, AddGrowsTheCatalogOrChangesNothing) {
  std::shared_ptr<Catalog> c = mustCatalog({{"en.json", R"({"hi": "Hello"})"}}, "en");
  ASSERT_TRUE(c);
  // Asked before Add, so that an answer kept for fr would show up as a stale "Hello" afterwards.
  EXPECT_EQ(c->Format("fr", "hi"), "Hello");
  ASSERT_TRUE(
      c->Add(files({{"fr.json", R"({"hi": "Bonjour"})"}, {"de.json", R"({"hi": "Hallo"})"}})));
  EXPECT_EQ(c->Languages(), (std::vector<std::string>{"en", "de", "fr"}));
  EXPECT_EQ(c->Format("fr", "hi"), "Bonjour");
  // es is new but en is present, so the whole call fails. That es still formats as "Hello" below
  // shows it was not half added.
  base::Result<void> again =
      c->Add(files({{"es.json", R"({"hi": "Hola"})"}, {"en.json", R"({"hi": "Hi"})"}}));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().Message(), "i18n: the catalog has en already");
  EXPECT_EQ(c->Languages(), (std::vector<std::string>{"en", "de", "fr"}));
  EXPECT_EQ(c->Format("es", "hi"), "Hello");
  base::Result<void> misnamed = c->Add(files({{"de_CH.json", "{}"}}));
  ASSERT_FALSE(misnamed);
}

// Texts formatted with arguments are kept, each under its own arguments, and
// follow the catalog when it grows; long or other arguments are formatted
// each time.
TEST(Catalog, FormattedArgumentsAreKeptApartAndFollowTheCatalog) {
  std::shared_ptr<Catalog> c =
      mustCatalog({{"en.json", R"({"greet": "Hello {name}", "pair": "{a}-{b}", "x": "x={x}",
                       "files": "{n, plural, one {# file} other {# files}}"})"}},
                  "en");
  ASSERT_TRUE(c);
  const std::string longName(300, 'n');
  struct Case {
    std::string_view key;
    Arguments args;
    std::string want;
  };
  // The two "pair" cases both join to "abc", so a kept text has to record where one argument ends
  // and the next begins. With no arguments the placeholder is printed in its braces.
  const std::vector<Case> cases = {
      {"greet", {{"name", "Ann"}}, "Hello Ann"},
      {"greet", {{"name", "Bob"}}, "Hello Bob"},
      {"files", {{"n", 1}}, "1 file"},
      {"files", {{"n", 2}}, "2 files"},
      {"files", {{"n", 2u}}, "2 files"},
      {"pair", {{"a", "ab"}, {"b", "c"}}, "ab-c"},
      {"pair", {{"a", "a"}, {"b", "bc"}}, "a-bc"},
      {"x", {{"x", 1.5}}, "x=1.5"},
      {"x", {{"x", 2.5}}, "x=2.5"},
      {"greet", {{"name", longName}}, "Hello " + longName},
      {"greet", {}, "Hello {name}"},
  };
  // The second round repeats calls whose texts the first may have kept, after other arguments for
  // the same keys have come between.
  for (int round = 0; round < 2; round++) {
    for (const Case& k : cases) EXPECT_EQ(c->Format("en", k.key, k.args), k.want) << k.want;
  }
  EXPECT_EQ(c->Format("fr", "greet", {{"name", "Ann"}}), "Hello Ann");
  ASSERT_TRUE(c->Add(files({{"fr.json", R"({"greet": "Bonjour {name}"})"}})));
  EXPECT_EQ(c->Format("fr", "greet", {{"name", "Ann"}}), "Bonjour Ann");
}

TEST(Catalog, ManyLocaleStringsStillResolve) {
  std::shared_ptr<Catalog> c = appCatalog();
  ASSERT_TRUE(c);
  // These are seventy different strings, "en_GB" behind 0 to 69 spaces. If the spaces spoiled the
  // tag, the Chinese source would answer instead of "Title".
  for (int i = 0; i < 70; ++i) {
    std::string locale = std::string(size_t(i), ' ') + "en_GB";
    EXPECT_EQ(c->Format(locale, "title"), "Title") << i;
  }
  EXPECT_EQ(c->Format("zh", "title"), "标题");
}

std::string currentLocale() { return "fr-CA"; }

TEST(Catalog, LocaleFunction) {
  EXPECT_EQ(Locale(), "");
  SetLocaleFunc(&currentLocale);
  EXPECT_EQ(Locale(), "fr-CA");
  // Null also keeps the function from leaking into tests that run later in this process.
  SetLocaleFunc(nullptr);
  EXPECT_EQ(Locale(), "");
}

// The registry is process-wide, so its whole story is one test.
TEST(Catalog, RegistryDeclaresLanguagesAndLetsApplicationsOverrideLibraries) {
  base::Result<std::shared_ptr<Catalog>> made = detail::newLibraryCatalog(
      files({{"en.json",
              R"({"menuClearRecent": "Clear Menu", "menuQuit": "Quit", "onlyZh": "en text"})"},
             {"zh-Hans.json",
              R"({"menuClearRecent": "清除菜单", "menuQuit": "退出", "onlyZh": "库的中文"})"}}),
      "en", "orvo");
  ASSERT_TRUE(made);
  std::shared_ptr<Catalog> library = *made;
  EXPECT_EQ(library->Namespace(), "orvo");
  EXPECT_EQ(library->Format("", "menuQuit"), "Quit");

  // Holds only while nothing has been registered in this process, so a test that registers a
  // catalog earlier would break it.
  EXPECT_EQ(Languages(), std::vector<std::string>{});
  std::shared_ptr<Catalog> app =
      mustCatalog({{"zh-Hans.json", R"({"title": "标题", "orvo.menuClearRecent": "清除最近"})"},
                   {"en.json", R"({"title": "Title", "orvo.menuQuit": "Quit Kuvo"})"}},
                  "zh-Hans");
  ASSERT_TRUE(app);
  EXPECT_EQ(app->Format("en", "title"), "Title");
  const uint64_t unregistered = CatalogVersion();
  Register(app);
  const uint64_t registered = CatalogVersion();
  EXPECT_NE(registered, unregistered);
  Register(app);
  EXPECT_EQ(CatalogVersion(), registered) << "registered already";
  EXPECT_EQ(Languages(), (std::vector<std::string>{"zh-Hans", "en"}));

  // With no locale a library speaks the application's source language first.
  EXPECT_EQ(library->Format("", "menuQuit"), "退出");
  // The application's override in the same language wins.
  EXPECT_EQ(library->Format("zh-Hans", "menuClearRecent"), "清除最近");
  // en-US leads to en, where the application's "orvo.menuQuit" is asked before the library's own
  // "Quit".
  EXPECT_EQ(library->Format("en-US", "menuQuit"), "Quit Kuvo");
  // An override only in a later candidate language loses to the library's own text.
  EXPECT_EQ(library->Format("en", "menuClearRecent"), "Clear Menu");
  EXPECT_EQ(library->Format("en", "onlyZh"), "en text");

  // Cached texts are recomputed after the registry changes.
  EXPECT_EQ(app->Format("fr", "title"), "标题");
  EXPECT_EQ(CatalogVersion(), registered) << "lookups change nothing";
  // The library has no French file, so "Quitter" below can only come from this override, and only
  // if the library notices that another catalog has grown.
  ASSERT_TRUE(app->Add(files({{"fr.json", R"({"title": "Titre", "orvo.menuQuit": "Quitter"})"}})));
  EXPECT_NE(CatalogVersion(), registered);
  EXPECT_EQ(app->Format("fr", "title"), "Titre");
  EXPECT_EQ(library->Format("fr", "menuQuit"), "Quitter");
  EXPECT_EQ(Languages(), (std::vector<std::string>{"zh-Hans", "en", "fr"}));
}

TEST(CatalogDeathTest, RegisteringALibraryStops) {
  base::Result<std::shared_ptr<Catalog>> library =
      detail::newLibraryCatalog(files({{"en.json", "{}"}}), "en", "orvo");
  ASSERT_TRUE(library);
  // EXPECT_DEATH runs the call in a child process, so the stop does not end the test run, and
  // matches the text as a regular expression against stderr.
  EXPECT_DEATH(Register(*library), "i18n: Register of the catalog of a library, namespace orvo");
}

}  // namespace
}  // namespace orvo::i18n
