/*
 * Checks plural parsing and categorising through small helpers that go from number text to
 * category name. One test runs a whole sample file, others pin chosen locales, operand values,
 * rejected texts and the name conversions.
 */
#include "orvo/i18n/plural.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orvo::i18n {
namespace {

// A text that fails to parse marks the test as failed but still yields zero operands, so the
// remaining cases run.
Operands ops(std::string_view text) {
  base::Result<Operands> o = detail::parseOperands(text);
  EXPECT_TRUE(o.has_value()) << text;
  return o.value_or(Operands{});
}

std::string cardinal(std::string_view locale, std::string_view number) {
  return std::string(ToString(PluralCategory(locale, ops(number))));
}

std::string ordinal(std::string_view locale, std::string_view number) {
  return std::string(ToString(OrdinalCategory(locale, ops(number))));
}

// Every @integer and @decimal sample of the pinned CLDR release, as the
// generator wrote them: "kind language category samples...".
TEST(Plural, EveryCldrSampleMapsToItsCategory) {
  // The path is relative, so the test depends on its working directory.
  std::ifstream file("testdata/plural_samples.txt");
  ASSERT_TRUE(file) << "testdata/plural_samples.txt";
  std::string line;
  int checked = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string kind, language, category, sample;
    in >> kind >> language >> category;
    while (in >> sample) {
      // A kind other than "c" counts as ordinal.
      std::string got = kind == "c" ? cardinal(language, sample) : ordinal(language, sample);
      EXPECT_EQ(got, category) << kind << " " << language << " " << sample;
      ++checked;
    }
  }
  // Keeps a truncated or empty sample file from passing unnoticed.
  EXPECT_GT(checked, 10000);
}

TEST(Plural, TellingCases) {
  struct Case {
    const char* locale;
    const char* number;
    const char* want;
  };
  // "1" and "1.0" differ in English because the second has a visible fraction digit (V is 1). The
  // 25-digit Russian number ends in 01, and adding 10^18 to its last 18 digits leaves that ending
  // intact, so it is still "one". "C" and the empty locale fall back to "other".
  const Case cardinals[] = {
      {"en", "1", "one"},
      {"en", "1.0", "other"},
      {"en", "0", "other"},
      {"en", "2", "other"},
      {"fr", "0", "one"},
      {"fr", "1.5", "one"},
      {"fr", "1000000", "many"},
      {"fr", "1e6", "many"},
      {"fr", "2", "other"},
      {"es", "1", "one"},
      {"es", "1.5", "other"},
      {"es", "1000000", "many"},
      {"ru", "1", "one"},
      {"ru", "21", "one"},
      {"ru", "101", "one"},
      {"ru", "2", "few"},
      {"ru", "34", "few"},
      {"ru", "5", "many"},
      {"ru", "11", "many"},
      {"ru", "111", "many"},
      {"ru", "1.5", "other"},
      {"ar", "0", "zero"},
      {"ar", "1", "one"},
      {"ar", "2", "two"},
      {"ar", "103", "few"},
      {"ar", "111", "many"},
      {"ar", "100", "other"},
      {"ar", "1.5", "other"},
      {"ru", "1234567890123456789012301", "one"},
      {"", "1", "other"},
      {"C", "1", "other"},
      {"en-AU-u-nu-latn", "1", "one"},
      {"pt-BR", "0", "one"},
      {"pt-PT", "0", "other"},
      {"zh-Hant-TW", "1", "other"},
      {"sr-Latn", "1", "one"},
  };
  for (const Case& c : cardinals)
    EXPECT_EQ(cardinal(c.locale, c.number), c.want) << c.locale << " " << c.number;
  // 11 and 111 are "other" although 1, 21 and 101 are "one", so a rule that looked at the last
  // digit alone would fail here.
  const Case ordinals[] = {
      {"en", "1", "one"},     {"en", "21", "one"}, {"en", "101", "one"}, {"en", "11", "other"},
      {"en", "111", "other"}, {"en", "2", "two"},  {"en", "22", "two"},  {"en", "3", "few"},
      {"en", "23", "few"},    {"fr", "1", "one"},  {"fr", "2", "other"}, {"zh", "1", "other"},
  };
  for (const Case& c : ordinals)
    EXPECT_EQ(ordinal(c.locale, c.number), c.want) << c.locale << " " << c.number;
}

TEST(Plural, LongNumbersNeverEqualSmallOnes) {
  Operands o = ops("1000000000000000000000001");
  EXPECT_EQ(o.I % 100, 1u);
  EXPECT_NE(o.I, 1u);
  EXPECT_EQ(cardinal("en", "1000000000000000000000001"), "other");
}

TEST(Operands, FromDecimalText) {
  struct Case {
    const char* text;
    Operands want;
  };
  // The expected values stand in the order I, V, W, F, T, C. For "1.23c1" the point moves one
  // place, leaving 12 and the fraction 3, while C keeps the exponent 1.
  const Case cases[] = {
      {"1.50", {1, 2, 1, 50, 5, 0}},     {"-0.5", {0, 1, 1, 5, 5, 0}},
      {"1.2e3", {1200, 0, 0, 0, 0, 3}},  {"1e6", {1000000, 0, 0, 0, 0, 6}},
      {"-0005.50", {5, 2, 1, 50, 5, 0}}, {"+5", {5, 0, 0, 0, 0, 0}},
      {" 5 ", {5, 0, 0, 0, 0, 0}},       {".5", {0, 1, 1, 5, 5, 0}},
      {"1.23c1", {12, 1, 1, 3, 3, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(ops(c.text), c.want) << c.text;
}

TEST(Operands, RejectsNonDecimals) {
  // The texts fail at different checks. "12." has an empty fraction, "1e101" exceeds the exponent
  // limit, and "1.2.3" leaves "2.3" as its fraction. "abc" is stopped at its "c", which reads as
  // an exponent mark with no digits after it.
  for (const char* text : {"12.", "1e-1", "1e101", "abc", "", "-", "1.2.3", "1e"}) {
    base::Result<Operands> o = detail::parseOperands(text);
    ASSERT_FALSE(o.has_value()) << text;
    EXPECT_EQ(o.error().Message(), "i18n: \"" + std::string(text) + "\" is not a decimal number");
  }
}

TEST(Plural, NamesRoundTrip) {
  for (const char* name : {"zero", "one", "two", "few", "many", "other"}) {
    std::optional<Plural> p = ParsePlural(name);
    ASSERT_TRUE(p) << name;
    EXPECT_EQ(ToString(*p), name);
  }
  // Names are matched with case, and a value past the last category prints as "other".
  EXPECT_FALSE(ParsePlural("One"));
  EXPECT_EQ(ToString(Plural(9)), "other");
}

}  // namespace
}  // namespace orvo::i18n
