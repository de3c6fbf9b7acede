/*
 * Checks the text that parsed messages give for a locale and arguments: plural and select cases,
 * number styles, values shown as text, dates, money and pseudo-locales. Nearly every check goes
 * through one helper that parses the pattern and formats it at once. Expected strings are exact,
 * down to no-break spaces and direction marks. The tests share the process-wide format hooks, so
 * the one that removes them must link them again before it ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "orvo/i18n/format_hooks.h"
#include "orvo/i18n/message.h"

namespace orvo::i18n {
namespace {

// Parses the pattern anew on each call, so no parsed message is carried from one check to the
// next. With args left out, the message is formatted with no arguments at all.
std::string format(std::string_view message, std::string_view locale, const Arguments& args = {}) {
  return MustParseMessage(message).Format(locale, args);
}

TEST(Format, PluralWithExactCases) {
  const char* m = "{n, plural, =0 {none} one {# item} other {# items}}";
  EXPECT_EQ(format(m, "en", {{"n", 0}}), "none");
  EXPECT_EQ(format(m, "en", {{"n", 1}}), "1 item");
  EXPECT_EQ(format(m, "en", {{"n", 1.5}}), "1.5 items");
  EXPECT_EQ(format(m, "en", {{"n", "1.0"}}), "1.0 items");
  EXPECT_EQ(format(m, "en", {{"n", 1.0}}), "1 item");
  EXPECT_EQ(format(m, "en", {{"n", -1}}), "-1 item");
  EXPECT_EQ(format(m, "en", {{"n", "0.0"}}), "none");
  EXPECT_EQ(format(m, "en", {{"n", 1234567}}), "1,234,567 items");
  EXPECT_EQ(format(m, "en", {{"n", uint8_t(1)}}), "1 item");
  // Plain numbers show at most three fraction digits, so the fourth is rounded away.
  EXPECT_EQ(format(m, "en", {{"n", 2.0005}}), "2.001 items");
  EXPECT_EQ(format(m, "en", {{"n", Operands{1, 2, 0, 0, 0, 0}}}), "1.00 items");
  // A bool is not a number: it takes "other", and the number sign shows it as text.
  EXPECT_EQ(format(m, "en", {{"n", true}}), "true items");
  // The root locale and Japanese have only the "other" category, so even 1 takes it.
  EXPECT_EQ(format(m, "", {{"n", 1}}), "1 items");
  EXPECT_EQ(format(m, "ja", {{"n", 1}}), "1 items");
}

// The exact case is tested against the number as given, the keyword case against the number less
// the offset. So 1 takes =1, whereas 2 becomes 2 - 1 = 1 and takes "one".
TEST(Format, PluralOffset) {
  const char* m =
      "{n, plural, offset:1 =1 {just you} one {you and # other} other {you and # others}}";
  EXPECT_EQ(format(m, "en", {{"n", 1}}), "just you");
  EXPECT_EQ(format(m, "en", {{"n", 2}}), "you and 1 other");
  EXPECT_EQ(format(m, "en", {{"n", 3}}), "you and 2 others");
  EXPECT_EQ(format(m, "en", {{"n", "3.5"}}), "you and 2.5 others");
}

// The offset comes off every digit of the number, however long it is or
// however large the offset, and the case follows the shown number.
TEST(Format, PluralOffsetKeepsEveryDigit) {
  const char* big = "{n, plural, offset:999999999999999 one {# one} other {# other}}";
  const char* one = "{n, plural, offset:1 one {# one} other {# other}}";
  const char* three = "{n, plural, offset:3 one {# one} other {# other}}";
  // These results would go wrong in 64-bit integers or doubles. The smallest int64_t less 3 lies
  // below the type's range, and 1.0000000000000000001 as a double would be just 1, leaving 0. With
  // the large offset, 1000000000000000 - 999999999999999 = 1 takes "one", and 2 - 3 = -1 does so
  // as well because the sign is ignored.
  const struct {
    const char* message;
    Value n;
    const char* want;
  } cases[] = {
      {three, std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,811 other"},
      {one, std::numeric_limits<uint64_t>::max(), "18,446,744,073,709,551,614 other"},
      {one, "12345678901234567890", "12,345,678,901,234,567,889 other"},
      {one, "1.0000000000000000001", "0.0000000000000000001 other"},
      {big, "0.123", "-999,999,999,999,998.877 other"},
      {big, "1000000000000000", "1 one"},
      {one, "-0.5", "-1.5 other"},
      {three, 2, "-1 one"},
  };
  for (const auto& c : cases) EXPECT_EQ(format(c.message, "en", {{"n", c.n}}), c.want) << c.want;
}

TEST(Format, NestedSelectAndPlural) {
  const char* m =
      "{g, select, female {{n, plural, one {She has # cat} other {She has # cats}}} "
      "other {{n, plural, one {They have # cat} other {They have # cats}}}}";
  EXPECT_EQ(format(m, "en", {{"g", "female"}, {"n", 1}}), "She has 1 cat");
  EXPECT_EQ(format(m, "en", {{"g", "male"}, {"n", 3}}), "They have 3 cats");
  // A null selects "other", as does a word that has no case of its own.
  EXPECT_EQ(format(m, "en", {{"g", nullptr}, {"n", 3}}), "They have 3 cats");
  // Select cases are not plural cases: a number sign in them is literal text.
  EXPECT_EQ(format("{n, plural, other {{f, select, true {# yes} other {# no}}}}", "en",
                   {{"n", 5}, {"f", true}}),
            "# yes");
}

// English ordinals go by the last digit except for 11 to 13, so 22 is "two" but 113 is "other".
// Russian 21 ends in 1 and is "one", 1234 ends in 4 and is "few", and a fraction such as 1.5 is
// "other".
TEST(Format, OrdinalsAndLanguages) {
  const char* m = "{n, selectordinal, one {#st} two {#nd} few {#rd} other {#th}}";
  EXPECT_EQ(format(m, "en", {{"n", 1}}), "1st");
  EXPECT_EQ(format(m, "en", {{"n", 22}}), "22nd");
  EXPECT_EQ(format(m, "en", {{"n", 113}}), "113th");
  const char* ru = "{n, plural, one {# файл} few {# файла} many {# файлов} other {# файла}}";
  EXPECT_EQ(format(ru, "ru", {{"n", 21}}), "21 файл");
  EXPECT_EQ(format(ru, "ru", {{"n", 1234}}), "1\u00A0234 файла");
  EXPECT_EQ(format(ru, "ru", {{"n", 1.5}}), "1,5 файла");
}

TEST(Format, NumbersInChinese) {
  EXPECT_EQ(format("共 {n, number} 个", "zh-Hans", {{"n", 1234567.5}}), "共 1,234,567.5 个");
  // Percent multiplies by 100 and shows no fraction digits: 0.256 is 25.6, shown as 26%.
  EXPECT_EQ(format("{n, number, percent}", "zh", {{"n", 0.256}}), "26%");
  EXPECT_EQ(format("{n, plural, other {# 个文件}}", "zh-Hant-TW", {{"n", 12345}}), "12,345 个文件");
}

TEST(Format, NumberStyles) {
  EXPECT_EQ(format("{x, number, integer}", "en", {{"x", 2.5}}), "2");
  EXPECT_EQ(format("{x, number, ::integer}", "en", {{"x", 2.5}}), "2");
  // In a fraction pattern each 0 is a digit that must show and each # one that may. So .00 pads 3
  // to 3.00, .0# rounds 3.456 to 3.46, and .## leaves 3 bare.
  EXPECT_EQ(format("{x, number, ::.00}", "en", {{"x", 3}}), "3.00");
  EXPECT_EQ(format("{x, number, ::.0#}", "en", {{"x", 3.456}}), "3.46");
  EXPECT_EQ(format("{x, number, ::.##}", "en", {{"x", 3}}), "3");
  EXPECT_EQ(format("{x, number, ::percent group-off}", "en", {{"x", 123.4}}), "12340%");
  // An unknown style name falls back to the plain number format.
  EXPECT_EQ(format("{x, number, fancy}", "en", {{"x", 1234}}), "1,234");
  // Numeric text is trimmed and keeps its trailing zero, with the locale's decimal sign. The input
  // must use a point: "3,5" is not read as a number even for German and passes through unchanged.
  EXPECT_EQ(format("{x, number}", "de", {{"x", " 3.50 "}}), "3,50");
  EXPECT_EQ(format("{x, number}", "de", {{"x", "3,5"}}), "3,5");
  EXPECT_EQ(format("{x, number}", "en", {{"x", "abc"}}), "abc");
  // Large doubles are written out in full without an exponent, and 1e-6 rounds to 0 at three
  // fraction digits.
  EXPECT_EQ(format("{x, number}", "en", {{"x", 1e21}}), "1,000,000,000,000,000,000,000");
  EXPECT_EQ(format("{x, number}", "en", {{"x", 1e-6}}), "0");
  EXPECT_EQ(format("{x, number, ::currency/USD}", "en", {{"x", 12}}), "$12.00");
}

// A float that is no finite number reads as the locale's word or sign for it,
// in the pattern the style asks for, rather than vanishing from the text.
TEST(Format, NumbersThatAreNotFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The sign goes before the currency symbol, the percent sign stays after the infinity sign, and
  // a plural takes "other".
  const struct {
    const char* message;
    const char* locale;
    Value x;
    const char* want;
  } cases[] = {
      {"{x, number}", "en", nan, "NaN"},
      {"{x, number}", "en", -inf, "-∞"},
      {"{x, number, percent}", "en", inf, "∞%"},
      {"{x, number, ::currency/USD}", "en", -inf, "-$∞"},
      {"{x}", "en", float(inf), "∞"},
      {"{x}", "fi", nan, "epäluku"},
      {"{x, plural, one {# one} other {# other}}", "en", -inf, "-∞ other"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format(c.message, c.locale, {{"x", c.x}}), c.want) << c.message << " " << c.want;
}

TEST(Format, ValuesAsText) {
  // A missing argument leaves its placeholder in the text, unlike a null one, which shows as
  // nothing.
  EXPECT_EQ(format("{n} left", "en", {}), "{n} left");
  EXPECT_EQ(
      format(
          "{a}|{b}|{c}|{d}", "en",
          {{"a", nullptr}, {"b", false}, {"c", base::Error::New("boom")}, {"d", int64_t(-5000)}}),
      "|false|boom|-5,000");
  // An object shows as what String() returns, and select compares that same text with its case
  // names.
  struct Named : Stringer {
    std::string String() const override { return "named"; }
  };
  EXPECT_EQ(format("{s}", "en", {{"s", std::make_shared<const Named>()}}), "named");
  EXPECT_EQ(
      format("{x, select, named {yes} other {no}}", "en", {{"x", std::make_shared<const Named>()}}),
      "yes");
}

TEST(Format, TimesWithoutTheDateFormatter) {
  // All four messages are parsed while the hooks are still in place, so what follows tests
  // formatting alone.
  const Message date = MustParseMessage("{t, date}");
  const Message plain = MustParseMessage("{t}");
  const Message time = MustParseMessage("{t, time, short}");
  const Message money = MustParseMessage("{x, number, ::currency/USD}");
  // This changes state for the whole process. The checks below use EXPECT, which carries on after
  // a failure, so linkFormats() is still reached; an ASSERT could return early and leave later
  // tests without the hooks.
  detail::installFormatHooks(nullptr, nullptr);
  // The instant is 13:05:07 UTC and the offset is -18000 - 1800 = -19800 seconds, or -05:30, so
  // the local time is 07:35:07.
  ZonedTime t{std::chrono::sys_days(std::chrono::year(2024) / 3 / 9) + std::chrono::hours(13) +
                  std::chrono::minutes(5) + std::chrono::seconds(7),
              -5 * 3600 - 1800, "America/St_Johns", "NST"};
  EXPECT_EQ(date.Format("en", {{"t", t}}), "2024-03-09T07:35:07-05:30");
  EXPECT_EQ(plain.Format("en", {{"t", t}}), "2024-03-09T07:35:07-05:30");
  EXPECT_EQ(date.Format("en", {{"t", "tomorrow"}}), "tomorrow");
  // With no hook for currency, the amount shows as a plain number without a symbol.
  EXPECT_EQ(money.Format("en", {{"x", 12}}), "12");
  // A zero offset is written as Z rather than +00:00.
  t.OffsetSeconds = 0;
  EXPECT_EQ(time.Format("en", {{"t", t}}), "2024-03-09T13:05:07Z");
  // Restores the hooks for the tests that follow; the message parsed earlier picks them up at its
  // next Format.
  detail::linkFormats();
  EXPECT_EQ(time.Format("en", {{"t", t}}), "1:05 PM");
}

// The date and currency formatters reach messages through the linked hooks.
TEST(Format, DatesAndMoneyThroughTheHooks) {
  // 13:05 UTC plus eight hours is 21:05 on the same day, a Monday.
  const ZonedTime t{std::chrono::sys_days(std::chrono::year(2025) / 1 / 6) +
                        std::chrono::hours(13) + std::chrono::minutes(5),
                    8 * 3600, "Asia/Shanghai", "CST"};
  const char* m =
      "{who} paid {amount, number, ::currency/usd} on {when, date, long} at {when, time, short}";
  const Arguments args{{"who", "Ann"}, {"amount", 1234.5}, {"when", t}};
  EXPECT_EQ(format(m, "en", args), "Ann paid $1,234.50 on January 6, 2025 at 9:05 PM");
  EXPECT_EQ(format(m, "zh-Hans", args), "Ann paid US$1,234.50 on 2025年1月6日 at 21:05");
  // Without a type, a time shows both date and clock in short form; a date without a style takes
  // the medium one.
  EXPECT_EQ(format("{when}", "en", {{"when", t}}), "1/6/25, 9:05 PM");
  EXPECT_EQ(format("{when, date}", "en", {{"when", t}}), "Jan 6, 2025");
  EXPECT_EQ(format("{when, date, full}", "zh-Hans", {{"when", t}}), "2025年1月6日星期一");
  // Spaces around a skeleton are ignored. The j in the next one stands for the locale's own hour
  // cycle, hence 21:05 in Chinese.
  EXPECT_EQ(format("{when, date, :: yMMMd }", "de", {{"when", t}}), "6. Jan. 2025");
  EXPECT_EQ(format("{when, time, ::jm}", "zh-Hans", {{"when", t}}), "21:05");
  EXPECT_EQ(format("{x, number, ::currency/CNY}", "zh-Hans", {{"x", -3}}), "-¥3.00");
  // US$ is not a currency code, so only the number is shown.
  EXPECT_EQ(format("{x, number, ::currency/US$}", "en", {{"x", "2.5"}}), "2.5");
}

// en-XA accents the literal text, adds a padding word and puts brackets around the whole, while
// arguments and unfilled placeholders stay as they are. Plurals in it follow the English rules.
// ar-XB puts right-to-left marks around each word or argument, and literal words also get an
// override that reverses their display.
TEST(Format, PseudoLocales) {
  EXPECT_EQ(format("Hello, {name}!", "en-XA", {{"name", "Ann"}}), "[Ĥéļļö, Ann! one]");
  EXPECT_EQ(format("{n} left", "en-XA", {}), "[{n} ļéƒţ one]");
  EXPECT_EQ(format("{n, plural, one {# file} other {# files}}", "en-XA", {{"n", 1}}),
            "[1 ƒîļé one]");
  EXPECT_EQ(format("{n, number}", "ar-XB", {{"n", 1234.5}}), "\u200F1,234.5\u200F");
  EXPECT_EQ(format("Open {n}", "ar-XB", {{"n", "x"}}),
            "\u200F\u202EOpen\u202C\u200F \u200Fx\u200F");
}

}  // namespace
}  // namespace orvo::i18n
