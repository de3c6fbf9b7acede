/*
 * Checks currency formatting from the outside and in its inner steps. Most tests go through money,
 * which puts the result of CurrencyOf into the options, builds a formatter and compares the exact
 * text it writes, no-break spaces included. The tests of sign placement and region currencies call
 * the detail functions directly and need no formatter. The expected strings rest on locale data as
 * well as on code.
 */
#include "orvo/i18n/currency.h"

#include <gtest/gtest.h>

#include "orvo/i18n/cldr.h"
#include "orvo/i18n/currency_layout.h"

namespace orvo::i18n {
namespace {

// The accounting flag comes last and has a default, so that a table row names it only when it
// wants the accounting pattern.
struct MoneyCase {
  const char* locale;
  const char* code;
  const char* amount;
  const char* want;
  bool accounting = false;
};

// The options are taken by value because the currency in them is overwritten here; a Currency set
// by the caller has no effect.
std::string money(std::string_view locale, std::string_view code, std::string_view amount,
                  NumberOptions o = {}) {
  o.Currency = CurrencyOf(code);
  return NewNumberFormatter(locale, o)->formatDecimal(amount);
}

TEST(Currency, FormatsAmountsTheLocaleWay) {
  const MoneyCase cases[] = {
      {"en", "USD", "1234.5", "$1,234.50"},
      {"en", "USD", "-1234.5", "-$1,234.50"},
      {"en", "USD", "-1234.5", "($1,234.50)", /*accounting=*/true},
      {"en", "USD", "1234.5", "$1,234.50", /*accounting=*/true},
      // A sign that ends in a letter is kept off the digits by a no-break space.
      {"en", "CHF", "1234.5", "CHF\u00A01,234.50"},
      {"en", "CHF", "-1", "-CHF\u00A01.00"},
      // The pattern already spaces the sign; nothing is added.
      {"de", "EUR", "1234.5", "1.234,50\u00A0€"},
      {"fr", "EUR", "1234.5", "1\u202F234,50\u00A0€"},
      {"ja", "JPY", "1234.5", "￥1,235"},
      {"en", "JPY", "0.5", "¥1"},
      {"en", "BHD", "1", "BHD\u00A01.000"},
      {"en", "CLF", "1", "CLF\u00A01.0000"},
      // en-AT writes its region's EUR with its own pattern and separators, and
      // so every currency.
      {"en-AT", "USD", "1234.5", "US$\u00A01.234,50"},
      {"en-AT", "EUR", "1234.5", "€\u00A01.234,50"},
      // Unknown but well-formed: the code itself with two digits.
      {"en", "XYZ", "7", "XYZ\u00A07.00"},
      {"zh-Hans", "CNY", "1234.5", "¥1,234.50"},
      {"zh-Hans", "USD", "1", "US$1.00"},
  };
  for (const MoneyCase& c : cases) {
    NumberOptions o;
    o.Accounting = c.accounting;
    EXPECT_EQ(money(c.locale, c.code, c.amount, o), c.want)
        << c.locale << " " << c.code << " " << c.amount << (c.accounting ? " accounting" : "");
  }
}

// Equality of the results for "usd" and "USD" shows that case is folded before the value is made,
// so both spellings mean the same option.
TEST(Currency, CurrencyOfTakesThreeLetters) {
  EXPECT_EQ(CurrencyOf("usd").code, "USD");
  EXPECT_NE(CurrencyOf("usd").link, nullptr);
  EXPECT_EQ(CurrencyOf("usd"), CurrencyOf("USD"));
  // "ÜSD" looks like three letters but is four bytes in UTF-8, and none of the bytes of its first
  // letter is ASCII.
  for (std::string_view bad : {"US$", "12", "", "USDX", "US", "ÜSD"}) {
    EXPECT_EQ(CurrencyOf(bad), Currency()) << bad;
  }
  // No currency formats as a plain number.
  EXPECT_EQ(money("en", "US$", "1234.5"), "1,234.5");
}

TEST(Currency, FractionDigits) {
  // A maximum of 0 counts as not set, so the dollar keeps its two digits. The tie in 1.005 goes up
  // to 1.01; rounding half to even would give 1.00.
  EXPECT_EQ(money("en", "USD", "1.005", {.MaxFractionDigits = 0}), "$1.01");
  // Integer is the way to ask for no fraction digits, since a maximum of 0 does not do it.
  EXPECT_EQ(money("en", "USD", "1.5", {.Integer = true}), "$2");
  EXPECT_EQ(money("en", "USD", "1.23456", {.MaxFractionDigits = 3}), "$1.235");
  // A maximum below the currency's own two digits also lowers the minimum, otherwise this would be
  // padded to $1.50.
  EXPECT_EQ(money("en", "USD", "1.5", {.MaxFractionDigits = 1}), "$1.5");
  EXPECT_EQ(money("en", "JPY", "1.5", {.MinFractionDigits = 1}), "¥1.5");
  EXPECT_EQ(money("en", "USD", "1", {.MinFractionDigits = 3}), "$1.000");
  EXPECT_EQ(money("en", "USD", "1.23456", {.MinFractionDigits = 1, .MaxFractionDigits = 4}),
            "$1.2346");
  // The currency wins over Percent: the amount is not multiplied by 100 and no percent sign
  // appears.
  EXPECT_EQ(money("en", "USD", "0.256", {.Percent = true}), "$0.26");
}

TEST(Currency, DisplayKinds) {
  auto shown = [](char kind, std::string_view locale, std::string_view code) {
    NumberOptions o;
    o.CurrencyDisplay = std::make_shared<const CurrencyDisplay>(CurrencyDisplay{.kind = kind});
    return money(locale, code, "5", o);
  };
  EXPECT_EQ(shown('c', "en", "USD"), "USD\u00A05.00");
  EXPECT_EQ(shown('n', "en-CA", "USD"), "$5.00");
  EXPECT_EQ(shown('s', "en-CA", "USD"), "US$5.00");
  // With no narrow symbol to show for XYZ, the code stands in, and as it ends in a letter it is
  // spaced.
  EXPECT_EQ(shown('n', "en", "XYZ"), "XYZ\u00A05.00");
}

// A bare layout with just the sign set is enough, since place is tested here without a number
// system or patterns.
TEST(Currency, PlacesTheSign) {
  detail::CurrencyLayout layout;
  layout.sign = "CHF";
  using detail::AffixSide;
  using detail::Spacing;
  EXPECT_EQ(layout.place("¤", AffixSide::kBeforeNumber, Spacing::kCldr), "CHF\u00A0");
  EXPECT_EQ(layout.place("¤", AffixSide::kBeforeNumber, Spacing::kNone), "CHF");
  EXPECT_EQ(layout.place("¤", AffixSide::kAfterNumber, Spacing::kCldr), "\u00A0CHF");
  // The minus stands between the sign and the digits, so the sign does not touch them and gets no
  // space.
  EXPECT_EQ(layout.place("¤-", AffixSide::kBeforeNumber, Spacing::kCldr), "CHF-");
  EXPECT_EQ(layout.place("(", AffixSide::kBeforeNumber, Spacing::kCldr), "(");
  EXPECT_EQ(layout.place("¤¤", AffixSide::kBeforeNumber, Spacing::kNone), "CHF¤");
  layout.sign = "€";
  EXPECT_EQ(layout.place("¤", AffixSide::kAfterNumber, Spacing::kCldr), "€");
  EXPECT_EQ(layout.place("¤", AffixSide::kBeforeNumber, Spacing::kCldr), "€");
}

// Unit patterns with names are chosen on the digits as shown: 1.00 is not
// "one" in English.
TEST(Currency, PluralNamesFollowTheShownDigits) {
  NumberOptions o;
  o.CurrencyDisplay = std::make_shared<const CurrencyDisplay>(
      CurrencyDisplay{.names = [](const detail::LocaleKey&, std::string_view code) {
        std::string c(code);
        return std::array<std::string, 6>{"zero " + c, "one " + c,  "two " + c,
                                          "few " + c,  "many " + c, "other " + c};
      }});
  // With Integer set, 1 is shown as "1" and takes the "one" name; below, the same amount shown as
  // "1.00" takes "other".
  o.Integer = true;
  EXPECT_EQ(money("en", "USD", "1", o), "1 one USD");
  EXPECT_EQ(money("en", "USD", "2", o), "2 other USD");
  EXPECT_EQ(money("en", "USD", "-1", o), "-1 one USD");
  o.Integer = false;
  EXPECT_EQ(money("en", "USD", "1", o), "1.00 other USD");
  EXPECT_EQ(money("zh-Hans", "USD", "3", o), "3.00other USD");
}

TEST(Currency, RegionCurrency) {
  EXPECT_EQ(detail::regionCurrency("AT"), "EUR");
  EXPECT_EQ(detail::regionCurrency("CV"), "CVE");
  EXPECT_EQ(detail::regionCurrency("TR"), "TRY");
  EXPECT_EQ(detail::regionCurrency("US"), "");
  EXPECT_EQ(detail::regionCurrency(""), "");
}

}  // namespace
}  // namespace orvo::i18n
