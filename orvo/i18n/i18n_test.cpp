/*
 * Checks the language tag functions against tables of inputs and expected results. The public
 * functions are tested first, then the helpers that list fallbacks, cut extensions and describe a
 * parsed tag. Many cases pin down the empty result, which stands for "no language" or "no match".
 * Normalize keeps its cache for the whole process, so the tests must hold whatever earlier ones
 * have stored.
 */
#include "orvo/i18n/i18n.h"

#include <gtest/gtest.h>

#include "orvo/i18n/language_tag.h"

namespace orvo::i18n {
namespace {

// A script modifier is applied even where the script is the usual one, as in ru-Cyrl-RU, and
// sr@latin also gains its likely region. "euro" names no script and is dropped. "english" and "xx"
// are well formed but name no known language.
TEST(Normalize, CanonicalForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"en_US.UTF-8", "en-US"},
      {"zh_hant_tw", "zh-Hant-TW"},
      {"sr_RS@latin", "sr-Latn-RS"},
      {"C", ""},
      {"POSIX", ""},
      {"und", ""},
      {"", ""},
      {"!!", ""},
      {"de_DE@euro", "de-DE"},
      {"iw", "he"},
      {"  en-gb ", "en-GB"},
      {"en-US-u-ca-gregory", "en-US-u-ca-gregory"},
      {"ru_RU@cyrillic", "ru-Cyrl-RU"},
      {"sr@latin", "sr-Latn-RS"},
      {"english", ""},
      {"xx", ""},
  };
  for (const auto& [input, want] : cases) EXPECT_EQ(Normalize(input), want) << input;
}

// The cache stores at most 256 results and is keyed by the untrimmed input, so 300 different
// inputs pass the limit and the last ones are computed without being stored.
TEST(Normalize, AnswersCorrectlyPastTheCacheLimit) {
  // Distinct inputs (leading spaces differ) that all normalise alike.
  for (int i = 0; i < 300; ++i) {
    std::string input = std::string(size_t(i), ' ') + (i % 2 ? "en_gb" : "zh_hans_cn");
    EXPECT_EQ(Normalize(input), i % 2 ? "en-GB" : "zh-Hans-CN") << i;
  }
  EXPECT_EQ(Normalize("zh_hant_tw"), "zh-Hant-TW");
  EXPECT_EQ(Normalize("fr_CA"), "fr-CA");
}

// The answer is spelled as in the supported list, hence en_US. Lists without a usable language
// give "", and so does "ja", for which no default is substituted. zh-CN finds zh-Hans through its
// likely script.
TEST(Match, PicksTheSupportedSpelling) {
  std::vector<std::string> supported = {"zh-Hans", "en"};
  EXPECT_EQ(Match(std::vector<std::string>{"en-GB"}, supported), "en");
  EXPECT_EQ(Match(std::vector<std::string>{"en"}, std::vector<std::string>{"de", "en_US"}),
            "en_US");
  EXPECT_EQ(Match(std::vector<std::string>{}, supported), "");
  EXPECT_EQ(Match(std::vector<std::string>{"C", "!!"}, supported), "");
  EXPECT_EQ(Match(std::vector<std::string>{"en"}, std::vector<std::string>{"und", ""}), "");
  EXPECT_EQ(Match(std::vector<std::string>{"zh-CN"}, supported), "zh-Hans");
  EXPECT_EQ(Match(std::vector<std::string>{"ja"}, supported), "");
}

// The same language can go either way: "az" is usually written in Latin script, but az-Arab names
// Arabic.
TEST(Direction, FollowsTheScript) {
  const std::pair<const char*, int> cases[] = {
      {"ar", 1}, {"he", 1},      {"ur", 1},      {"fa", 1}, {"az-Arab", 1}, {"en", 0},
      {"az", 0}, {"az-Latn", 0}, {"zh-Hant", 0}, {"", 0},   {"C", 0},
  };
  for (const auto& [tag, want] : cases) EXPECT_EQ(Direction(tag), want) << tag;
}

TEST(Base, GivesTheLanguage) {
  EXPECT_EQ(Base("zh-Hant-TW"), "zh");
  EXPECT_EQ(Base("en_US.UTF-8"), "en");
  // With no language in the tag, the likely one for the script is given.
  EXPECT_EQ(Base("und-Cyrl"), "ru");
  EXPECT_EQ(Base("POSIX"), "");
}

// Dropping the last subtag is not enough. zh-Hant goes to the root because Chinese is usually
// written in Hans, hi-Latn moves to English, and pt-AO goes through pt-PT.
TEST(Parent, WalksTowardsTheRoot) {
  const std::pair<const char*, const char*> cases[] = {
      {"en-GB", "en-001"},
      {"en-001", "en"},
      {"en", ""},
      {"zh-Hans", "zh"},
      {"zh-Hant", ""},
      {"sr-Cyrl", "sr"},
      {"sr-Latn", ""},
      {"ja-Latn", ""},
      {"pt-AO", "pt-PT"},
      {"zh-Hant-MO", "zh-Hant-HK"},
      {"zh-Hant-HK", "zh-Hant"},
      {"en-GB-u-nu-latn", "en-001"},
      {"nn", "no"},
      {"hi-Latn", "en-IN"},
      {"", ""},
  };
  for (const auto& [tag, want] : cases) EXPECT_EQ(Parent(tag), want) << tag;
}

// The chain starts with the tag itself, without extensions, and follows its parents. The root is
// left out, so an empty tag gives an empty list.
TEST(Chain, ListsTheFallbacks) {
  using V = std::vector<std::string>;
  EXPECT_EQ(detail::chain("en-AU-u-nu-latn"), (V{"en-AU", "en-001", "en"}));
  EXPECT_EQ(detail::chain("zh-Hant-MO"), (V{"zh-Hant-MO", "zh-Hant-HK", "zh-Hant"}));
  EXPECT_EQ(detail::chain("es-MX"), (V{"es-MX", "es-419", "es"}));
  EXPECT_EQ(detail::chain("nn-NO"), (V{"nn-NO", "nn", "no"}));
  EXPECT_EQ(detail::chain(""), V{});
}

// A singleton is a subtag of one character, such as u or x; it and everything after it are
// removed.
TEST(StripExtensions, CutsAtTheFirstSingleton) {
  EXPECT_EQ(detail::stripExtensions("en-US-u-ca-gregory"), "en-US");
  EXPECT_EQ(detail::stripExtensions("de-CH-x-phonebk"), "de-CH");
  EXPECT_EQ(detail::stripExtensions("zh-Hant-TW"), "zh-Hant-TW");
}

TEST(Parse, ReadsTheUnicodeExtension) {
  std::optional<detail::ParsedTag> tag = detail::parse("en-US-u-fw-mon-hc-h23-x-private");
  // Stops the test here on failure, since the next lines dereference the optional.
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->unicodeExtension, "u-fw-mon-hc-h23");
  EXPECT_EQ(tag->region, "US");
  tag = detail::parse("zh-TW");
  ASSERT_TRUE(tag);
  // The script field holds only what the tag names; the inferred one is kept apart.
  EXPECT_EQ(tag->script, "");
  EXPECT_EQ(tag->likelyScript, "Hant");
}

}  // namespace
}  // namespace orvo::i18n
