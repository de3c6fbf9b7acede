/*
 * Checks formatted output end to end against the locale data, then the cache, the notation hook
 * and the pattern parser on their own. Most cases go through formatNumber, so they cover the cache
 * lookup, the build and the formatting together. The parser test fills a number system by hand and
 * needs no locale data.
 */
#include "orvo/i18n/number.h"

#include <gtest/gtest.h>

#include "orvo/i18n/number_system.h"

namespace orvo::i18n {
namespace {

std::string formatNumber(std::string_view locale, std::string_view number,
                         const NumberOptions& options = {}) {
  return NewNumberFormatter(locale, options)->formatDecimal(number);
}

// The rows cover rounding ties, carries that lengthen the integer, a minimum above the maximum,
// percent scaling and an integer too long for any built-in type.
TEST(Number, EnglishTable) {
  struct Case {
    const char* number;
    NumberOptions options;
    const char* want;
  };
  const Case cases[] = {
      {"1234567.891", {}, "1,234,567.891"},
      {"1234567.8915", {}, "1,234,567.892"},
      {"0.5", {.Integer = true}, "1"},
      {"2.5", {.Integer = true, .HalfEven = true}, "2"},
      {"3.5", {.Integer = true, .HalfEven = true}, "4"},
      {"2.51", {.Integer = true, .HalfEven = true}, "3"},
      {"2.5", {.Integer = true}, "3"},
      {"0.5", {.Integer = true, .HalfEven = true}, "0"},
      {"9.9995", {.MaxFractionDigits = 3}, "10"},
      {"1", {.MinFractionDigits = 2}, "1.00"},
      {"1.23456", {.MinFractionDigits = 3, .MaxFractionDigits = 1}, "1.235"},
      {"0.256", {.Percent = true}, "26%"},
      {"0.5", {.Percent = true}, "50%"},
      {"7", {.MinIntegerDigits = 3}, "007"},
      {"1234567", {.NoGrouping = true}, "1234567"},
      {"-1.5", {}, "-1.5"},
      {"-0.0001", {}, "-0"},
      {"+0012.50", {}, "12.5"},
      {"999.9999", {}, "1,000"},
      {"123456789012345678901234567890.5",
       {.Integer = true},
       "123,456,789,012,345,678,901,234,567,891"},
      {"0", {}, "0"},
  };
  // The input is printed on failure, because the loop would otherwise not show which row was
  // wrong.
  for (const Case& c : cases)
    EXPECT_EQ(formatNumber("en", c.number, c.options), c.want) << c.number;
}

TEST(Number, LocaleSeparatorsAndGrouping) {
  // Hindi groups by three digits and then by two.
  EXPECT_EQ(formatNumber("hi", "1234567"), "12,34,567");
  EXPECT_EQ(formatNumber("en-IN", "1234567.5"), "12,34,567.5");
  // Spanish needs two digits before the first separator, so four digits stay whole and five are
  // split.
  EXPECT_EQ(formatNumber("es", "1234"), "1234");
  EXPECT_EQ(formatNumber("es", "12345"), "12.345");
  EXPECT_EQ(formatNumber("de", "-1234.5", {.MinFractionDigits = 2}), "-1.234,50");
  EXPECT_EQ(formatNumber("de", "0.25", {.Percent = true}), "25\u00A0%");
  // The French group separator is a narrow no-break space, written as an escape because it looks
  // like a plain space.
  EXPECT_EQ(formatNumber("fr", "1234567.5"), "1\u202F234\u202F567,5");
  EXPECT_EQ(formatNumber("zh", "1234567.5"), "1,234,567.5");
}

TEST(Number, NativeAndLatinDigits) {
  EXPECT_EQ(formatNumber("fa", "1234.5"), "۱٬۲۳۴٫۵");
  // The expected text opens with an invisible left-to-right mark, followed by U+2212 and not an
  // ASCII hyphen.
  EXPECT_EQ(formatNumber("fa", "-1"), "\u200E−۱");
  // Asking for Latin digits switches the separators too, since each number system carries its own
  // symbols.
  EXPECT_EQ(formatNumber("fa-u-nu-latn", "1234.5"), "1,234.5");
  EXPECT_EQ(formatNumber("ar-EG", "12"), "١٢");
  EXPECT_EQ(formatNumber("ar-EG-u-nu-latn", "12"), "12");
  // numbers() offers only the default and the Latin system, so a request for Arabic digits leaves
  // English output unchanged.
  EXPECT_EQ(formatNumber("en-u-nu-arab", "12"), "12");
}

// An empty tag, a malformed one and an unknown region all have to end in usable English output.
TEST(Number, FallsBackToEnglish) {
  EXPECT_EQ(formatNumber("", "1234.5"), "1,234.5");
  EXPECT_EQ(formatNumber("!!", "1234.5"), "1,234.5");
  EXPECT_EQ(formatNumber("en-XA", "1234.5"), "1,234.5");
}

// These compare shared pointers, so equality means the very same formatter object, not merely
// equal settings.
TEST(Number, FormattersAreCachedPerLocaleAndOptions) {
  EXPECT_EQ(NewNumberFormatter("en", {}), NewNumberFormatter("en", {}));
  EXPECT_NE(NewNumberFormatter("en", {}), NewNumberFormatter("en", {.Percent = true}));
  EXPECT_NE(NewNumberFormatter("en", {}), NewNumberFormatter("en-GB", {}));
}

TEST(Number, NotationReplacesTheLayout) {
  auto notation = std::make_shared<Notation>();
  notation->format = [](const NumberFormatter&, const Notation&, bool negative,
                        std::string_view integer, std::string_view fraction) {
    return std::string(negative ? "neg " : "") + std::string(integer) + "|" + std::string(fraction);
  };
  int inits = 0;
  notation->init = [&inits](NumberFormatter&) { ++inits; };
  // The fraction arrives as 340: the callback runs before the step that would trim it to 34.
  EXPECT_EQ(formatNumber("en", "-12.340", {.Notation = notation}), "neg 12|340");
  // A new notation pointer makes a new cache key, so this one call builds a formatter and runs
  // init.
  EXPECT_EQ(inits, 1);
}

TEST(NumberPattern, ParsesAffixesAndGrouping) {
  // Only the symbols that the patterns below use are filled in.
  detail::NumberSystem system;
  system.minus = "-";
  system.percentSign = "%";
  detail::NumberPattern p = detail::parseNumberPattern("#,##,##0.###", system);
  EXPECT_EQ(p.primary, 3);
  EXPECT_EQ(p.secondary, 2);
  EXPECT_EQ(p.minInt, 1);
  EXPECT_EQ(p.maxFrac, 3);
  // A quoted # is literal text, so it lands in the prefix and does not start the number part.
  p = detail::parseNumberPattern("'#'#,##0.00;('#'#,##0.00)", system);
  EXPECT_EQ(p.prefix, "#");
  EXPECT_EQ(p.negPrefix, "(#");
  EXPECT_EQ(p.negSuffix, ")");
  p = detail::parseNumberPattern("#0%", system);
  EXPECT_EQ(p.primary, 0);
  EXPECT_EQ(p.suffix, "%");
  // Without a negative half, the prefix is the minus sign put before the positive prefix.
  EXPECT_EQ(p.negPrefix, "-");
  EXPECT_EQ(detail::affix("it''s '%'", system), "it's %");
}

}  // namespace
}  // namespace orvo::i18n
