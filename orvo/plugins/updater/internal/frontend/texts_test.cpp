/*
 * Pins down how the updater picks a language, layers its texts and fills in their arguments. The
 * tests go from matching a requested locale to a tag, through building a text from overrides,
 * built-in translation and English, to formatting sizes. The later ones validate format strings,
 * both those supplied as overrides and those in the built-in table, and fix the markers that
 * formatText leaves for bad formats. The tests share no mutable state, so they can run in any
 * order; the tables they read are process-wide constants.
 */
#include "orvo/plugins/updater/internal/frontend/texts.h"

#include <gtest/gtest.h>

#include <set>

#include "orvo/plugins/updater/internal/frontend/format.h"

namespace orvo::updater::frontend {
namespace {

// Matching ignores case, accepts an underscore for a hyphen, and drops an encoding or modifier
// suffix such as ".UTF-8" or "@euro". A region that has no translation of its own still finds its
// language, so "pt-PT" gives "pt-BR".
TEST(Texts, MatchLanguage) {
  struct Case {
    std::string requested;
    std::vector<std::string> extra;  // override tags besides the built-in ones
    std::string want;
  };
  // For Chinese the script decides before the region: "zh-Hant-CN" stays Traditional although
  // plain "zh-CN" is Simplified. Without a script, TW, HK and MO select Traditional, and "zh"
  // alone selects Simplified. An unknown language or an empty request ends at "en". The last case
  // offers a longer tag that shares the prefix, and the exact tag must still win.
  const Case cases[] = {
      {"en_US.UTF-8", {}, "en"},
      {"pt-PT", {}, "pt-BR"},
      {"de-CH", {}, "de"},
      {"zh", {}, "zh-Hans"},
      {"zh-CN", {}, "zh-Hans"},
      {"zh-SG", {}, "zh-Hans"},
      {"zh-TW", {}, "zh-Hant"},
      {"zh-HK", {}, "zh-Hant"},
      {"zh_MO", {}, "zh-Hant"},
      {"zh-Hant-CN", {}, "zh-Hant"},
      {"es-419", {}, "es"},
      {"sr-Latn-RS", {}, "en"},
      {"", {}, "en"},
      {"eo-EO", {"eo"}, "eo"},
      {"fr_FR@euro", {}, "fr"},
      {"PT_br", {}, "pt-BR"},
      {"zh-Hans", {"zh-hans-sg"}, "zh-Hans"},
  };
  for (const Case& c : cases) {
    // The extra tags go in front, so the last case proves that an exact match beats a merely
    // similar tag found earlier in the list.
    std::vector<std::string> available = c.extra;
    // English has no entry in this table, so "en" is never offered here; matchLanguage has to
    // return it by itself.
    for (const auto& [tag, strings] : builtinStrings()) available.push_back(tag);
    EXPECT_EQ(matchLanguage(c.requested, available), c.want) << c.requested;
  }
}

// Each field is resolved separately: the override if it is set, then the built-in translation,
// then English. A field left out of an override is an empty string and counts as unset.
TEST(Texts, NewTextLayersOverrideTranslationAndEnglish) {
  std::map<std::string, Strings> overrides{
      {"eo", Strings{.Title = "Programara ĝisdatigo", .Cancel = "Nuligi"}},
      {"ar", Strings{.Title = "تحديث البرامج"}},
      {"de", Strings{.Cancel = "Stopp"}},
  };
  // Esperanto exists only as an override, so the fields it leaves out, such as Install, skip
  // straight to English.
  text eo = newText("eo-EO", overrides);
  EXPECT_EQ(eo.lang, "eo");
  EXPECT_FALSE(eo.comma);
  EXPECT_FALSE(eo.rtl);
  EXPECT_EQ(eo.Title, "Programara ĝisdatigo");
  EXPECT_EQ(eo.OK, "OK");
  EXPECT_EQ(eo.Install, "Install Update");

  text ar = newText("ar", overrides);
  EXPECT_EQ(ar.lang, "ar");
  EXPECT_TRUE(ar.rtl);
  EXPECT_EQ(ar.Title, "تحديث البرامج");
  // Copying into a Strings keeps just the text fields, without lang, comma or rtl. Putting the
  // English Title back then lets one comparison prove that every other field fell through to
  // English.
  Strings rest = ar;
  rest.Title = englishStrings().Title;
  EXPECT_EQ(rest, englishStrings());

  // All three steps meet here: "de-CH" resolves to "de", Cancel comes from the override, and Title
  // from the built-in German.
  text de = newText("de-CH", overrides);
  EXPECT_EQ(de.lang, "de");
  EXPECT_TRUE(de.comma);
  EXPECT_EQ(de.Cancel, "Stopp");
  EXPECT_EQ(de.Title, "Softwareaktualisierung");
}

TEST(Texts, Megabytes) {
  struct Case {
    std::string lang;
    int64_t bytes;
    std::string want;
  };
  // A megabyte is 1,000,000 bytes: 1350000 gives 1.4, where dividing by 1,048,576 would give 1.3.
  // 1250000 is exactly 1.25, a tie that rounds to the even digit, 1.2. 1.35 has no exact binary
  // form and its nearest double lies slightly above, so it rounds up to 1.4. Thousands are not
  // grouped, and the last value is too large for 32 bits. The decimal mark depends on the
  // language, while the unit and the space before it come from the translation's Megabytes text.
  const Case cases[] = {
      {"en", 1234567, "1.2 MB"},      {"de", 1234567, "1,2 MB"},
      {"fr", 1234567, "1,2\u00a0Mo"}, {"en", 0, "0.0 MB"},
      {"en", 1250000, "1.2 MB"},      {"en", 1350000, "1.4 MB"},
      {"ru", 1350000, "1,4\u00a0МБ"}, {"ja", 25000000000, "25000.0 MB"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(newText(c.lang, {}).megabytes(c.bytes), c.want) << c.lang << c.bytes;
}

TEST(Texts, Check) {
  struct Case {
    Strings strings;
    std::string want;  // empty: passes
  };
  // A plain "%s" in Progress fails because the second argument is left over, yet "%[2]s" passes
  // although it skips the first: an explicit index lifts the demand that every argument be used.
  // Indexes count from 1, so "%[0]s" is rejected, and "%%" is a literal percent sign that consumes
  // nothing.
  const Case cases[] = {
      {{.UnavailableMessage = "%[1]s %[2]s"},
       R"(UnavailableMessage "%[1]s %[2]s" is not a format of 1 strings)"},
      {{.Progress = "%s"}, R"(Progress "%s" is not a format of 2 strings)"},
      {{.Progress = "%[2]s"}, ""},
      {{.Progress = "%[2]s of %[1]s"}, ""},
      {{.Megabytes = "%d MB"}, R"(Megabytes "%d MB" is not a format of 1 strings)"},
      {{.Megabytes = "%s MB %"}, R"(Megabytes "%s MB %" is not a format of 1 strings)"},
      {{.Available = "%[0]s"}, R"(Available "%[0]s" is not a format of 1 strings)"},
      {{.Available = "%[1s"}, R"(Available "%[1s" is not a format of 1 strings)"},
      {{.Available = "100%% %s"}, ""},
      // Only the texts with arguments are formats.
      {{.Title = "100% %d"}, ""},
      // The first failing field in order is the one named.
      {{.UpToDateMessage = "%s", .Progress = "%s"},
       R"(UpToDateMessage "%s" is not a format of 2 strings)"},
  };
  for (const Case& c : cases) {
    base::Error err = c.strings.check();
    // An error converts to true when it holds a failure, so a passing case compares as the empty
    // string.
    EXPECT_EQ(err ? err.Message() : "", c.want);
  }

  // The valid "ok" entry sits between the two bad ones in map order and must add nothing, not even
  // a blank line, to the joined message.
  std::map<std::string, Strings> bad{
      {"eo", {.Progress = "%s"}}, {"xx", {.Megabytes = "%d"}}, {"ok", {.Title = "T"}}};
  base::Error joined = checkStrings(bad);
  // ASSERT ends the test here if there is no error, so Message() below is read only from a real
  // one.
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined.Message(),
            "strings of \"eo\": Progress \"%s\" is not a format of 2 strings\n"
            "strings of \"xx\": Megabytes \"%d\" is not a format of 1 strings");
  EXPECT_FALSE(checkStrings({{"ok", {.Title = "T"}}}));
}

// Every built-in translation is complete, passes the check, and uses exactly
// the arguments the English text uses.
TEST(Texts, BuiltinTranslationsAreCompleteAndFaithfulInArguments) {
  // English is not counted, because it lives outside the table. Adding or removing a language
  // means changing this number.
  EXPECT_EQ(builtinStrings().size(), 14u);
  // Each argument starts with a control byte, so an ordinary letter in a text, like the "A" of "A
  // new version", is not taken for an argument. The literals are split because a hex escape
  // swallows every hex digit after it: "\x01A" would be the single byte 0x1A. Three values are
  // enough, since AvailableMessage, the text with the most arguments, goes up to "%[3]s".
  const std::vector<std::string> args{
      "\x01"
      "A",
      "\x01"
      "B",
      "\x01"
      "C"};
  // Finds the arguments by formatting and searching the output, not by parsing the format. The
  // result is a set, so order and repetition don't count: "%[2]s of %[1]s" equals "%[1]s of
  // %[2]s". Unused arguments of a format without indexes show up in its EXTRA marker and are
  // counted too, so "%s MB" yields all three while "%[1]s MB" would yield one. A translation of
  // Megabytes must therefore keep the plain "%s" of the English text.
  auto used = [&](const std::string& format) {
    std::set<std::string> seen;
    std::string out = formatText(format, args).text;
    for (const std::string& a : args) {
      if (out.find(a) != std::string::npos) seen.insert(a);
    }
    return seen;
  };
  for (const auto& [tag, strings] : builtinStrings()) {
    EXPECT_FALSE(strings.check()) << tag;
    // Walks the fields through pointers to members, so a field listed in stringsFields() is
    // covered here without naming it.
    for (const StringsField& f : stringsFields()) {
      const std::string& value = strings.*f.member;
      // A field missing from a translation's initializer still compiles and is simply empty; this
      // is the line that catches it.
      EXPECT_FALSE(value.empty()) << tag << " " << f.key;
      EXPECT_EQ(used(value), used(englishStrings().*f.member)) << tag << " " << f.key;
    }
  }
}

// A bad format still produces text: the problem is written where it occurs and the rest is
// formatted as usual.
TEST(Texts, FormatMarksProblemsInPlace) {
  const std::vector<std::string> two{"a", "b"};
  struct Case {
    std::string format;
    std::string want;
  };
  // A verb of the wrong type still consumes its argument: in "%d%s" the "%d" uses up "a", so "%s"
  // prints "b". A lone "%" at the end consumes nothing, so both arguments are reported as EXTRA.
  // With an explicit index, as in "%[3]s", only the bad index is reported and not the two unused
  // arguments.
  const Case cases[] = {
      {"%[2]s-%[1]s-%[2]s", "b-a-b"}, {"%s/%s", "a/b"},
      {"%s", "a%!(EXTRA string=b)"},  {"%s %s %s", "a b %!s(MISSING)"},
      {"%[3]s", "%!s(BADINDEX)"},     {"%q", "\"a\"%!(EXTRA string=b)"},
      {"%-3s|%3s", "a  |  b"},        {"x%", "x%!(NOVERB)%!(EXTRA string=a, string=b)"},
      {"%d%s", "%!d(string=a)b"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatText(c.format, two).text, c.want) << c.format;
}

}  // namespace
}  // namespace orvo::updater::frontend
