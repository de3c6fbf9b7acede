/*
 * Checks the CLDR loader, locale resolution and the public queries against values from the real
 * compiled-in data. Tests share the process-wide tables and caches, so whichever runs first pays
 * for the loading and the others reuse it. Expected sizes and strings are tied to the data, and
 * have to change along with the blobs.
 */
#include "orvo/i18n/cldr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "orvo/i18n/cldr_blobs.h"

namespace orvo::i18n::detail {
namespace {

// Goes through keyOf, so it shows which record a string resolves to, not the string itself.
std::string_view tagOf(std::string_view locale) {
  return loadTables().locales[size_t(keyOf(locale).data)];
}

// The count covers the whole process, yet it holds in any test order: each blob is counted once
// however many tests have already used it.
TEST(Cldr, ConcurrentFirstUseLoadsOnce) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([] {
      // The numbers blob is not asked for by name; loadCurrencies and loadDates both load it
      // first, which makes the third inflation.
      loadCurrencies();
      loadDates();
      dates(keyOf("fr-CA"));
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(inflations(), 3);
  EXPECT_EQ(&dataAt(keyOf("fr-CA").data), &dataAt(keyOf("fr-CA").data));
}

TEST(Cldr, BlobsHoldEveryRecord) {
  const NumberTables& numbers = loadTables();
  ASSERT_EQ(numbers.locales.size(), 430u);
  EXPECT_EQ(numbers.locales[0], "");
  // The root's empty tag sorts before every other, so record 0 fits the order.
  EXPECT_TRUE(std::is_sorted(numbers.locales.begin(), numbers.locales.end()));
  for (const Blob& blob : {numbersBlob(), datesBlob(), currenciesBlob()})
    EXPECT_EQ(blob.starts.size(), 431u);
  // Every parent chain reaches the root within the record count.
  for (int r = 0; r < kRecords; ++r) {
    // The step limit turns a cycle in the parent table into a failed expectation instead of an
    // endless loop.
    int steps = 0;
    int at = r;
    while (at != 0 && steps < kRecords) {
      at = numbers.parents[size_t(at)];
      ++steps;
    }
    EXPECT_EQ(at, 0) << numbers.locales[size_t(r)];
  }
  EXPECT_EQ(numbers.parents[0], 0);
  const DateTables& dates = loadDates();
  const CurrencyTables& currencies = loadCurrencies();
  struct PoolCase {
    const SlotPool* pool;
    int slots;
  };
  for (const PoolCase& c : {PoolCase{&numbers.pool, kSlots}, PoolCase{&dates.pool, kSlots},
                            PoolCase{&currencies.pool, kCurrencySlots}}) {
    for (size_t i = 0; i < c.pool->entryCount(); ++i) {
      auto [slot, string] = c.pool->entry(i);
      EXPECT_LT(slot, c.slots);
      // String n ends at starts[n + 1], so n + 1 must be a valid index as well.
      EXPECT_LT(string + 1, c.pool->starts.size());
    }
  }
  EXPECT_EQ(dates.autonymTags.size(), 534u);
  EXPECT_EQ(currencies.codes.size(), 308u);
  EXPECT_TRUE(std::is_sorted(currencies.codes.begin(), currencies.codes.end()));
  // Nine specials take currency slots 14 to 22, the last of the 23.
  EXPECT_EQ(currencies.specials.size(), 9u);
}

TEST(Cldr, NumberAndDateSlotsComeFromTheChain) {
  const LocaleData& gb = dates(keyOf("en-GB"));
  EXPECT_EQ(gb.tag, "en-GB");
  EXPECT_EQ(gb.v[kSymbols], ".");
  EXPECT_EQ(gb.v[kMonthsFormatWide], "January");
  EXPECT_EQ(gb.v[kDateFormats + 3], "dd/MM/y");
  const LocaleData& de = dataAt(keyOf("de").data);
  // kSymbols is the decimal separator and kSymbols + 1 the grouping one, which German swaps
  // compared with English.
  EXPECT_EQ(de.v[kSymbols], ",");
  EXPECT_EQ(de.v[kSymbols + 1], ".");
  EXPECT_EQ(de.v[kPercentPattern], "#,##0\u00A0%");
  const LocaleData& fa = dataAt(keyOf("fa").data);
  EXPECT_EQ(fa.v[kDigits], "۰۱۲۳۴۵۶۷۸۹");
  EXPECT_EQ(fa.v[kLatinDigits], "0123456789");
  // The default digits of en are Latin already, so the separate Latin slots stay empty.
  EXPECT_EQ(dataAt(keyOf("en").data).v[kLatinDigits], "");
  const LocaleData& en = dates(keyOf("en"));
  EXPECT_EQ(en.v[kGmtFormat], "GMT{0}");
  EXPECT_EQ(en.v[kUtcShortName], "UTC");
  // Skeleton 37 is slot 251; this fails if the skeleton list and the blob fall out of step.
  EXPECT_EQ(en.v[kAvailableFormats + 37], "h:mm\u202Fa");  // hm
  EXPECT_EQ(dataAt(keyOf("es").data).v[kMinimumGrouping], "2");
}

TEST(Cldr, CurrencyDataComesFromTheChain) {
  const CurrencyTables& currencies = loadCurrencies();
  // Each code owns two consecutive strings, the symbol and the narrow symbol, so the code at index
  // i starts at string 2 * i.
  auto symbols = [&](std::string_view locale, std::string_view code) {
    auto it = std::lower_bound(currencies.codes.begin(), currencies.codes.end(), code);
    EXPECT_TRUE(it != currencies.codes.end() && *it == code) << code;
    std::array<std::string_view, 2> out;
    fillRecords(keyOf(locale).data, currencies, 2 * int(it - currencies.codes.begin()), out);
    return out;
  };
  EXPECT_EQ(symbols("en", "USD")[0], "$");
  // The same code gets another symbol by locale: in Canada the plain "$" belongs to CAD.
  EXPECT_EQ(symbols("en-CA", "USD")[0], "US$");
  EXPECT_EQ(symbols("en-CA", "CAD")[0], "$");
  EXPECT_EQ(symbols("ja", "JPY")[0], "￥");
  EXPECT_EQ(symbols("en", "CHF")[0], "CHF");
  std::array<std::string_view, kCurrencySlots> slots;
  std::array<bool, kCurrencySlots> filled{};
  fillSlots(keyOf("en").data, currencies.pool, slots, filled);
  EXPECT_EQ(slots[0], "¤#,##0.00");
  EXPECT_EQ(slots[1], "¤#,##0.00;(¤#,##0.00)");
  EXPECT_EQ(slots[13], "{0} {1}");
  std::array<std::string_view, kCurrencySlots> at;
  std::array<bool, kCurrencySlots> atFilled{};
  fillSlots(keyOf("en-AT").data, currencies.pool, at, atFilled);
  // The length is given because the text contains zero bytes, at which a plain literal would be
  // cut. In UTF-8 it is 2 + 2 + 8 bytes of pattern, then a zero, ",", a zero and ".", 16 in all.
  EXPECT_EQ(at[14 + 3], std::string_view("¤\u00A0#,##0.00\0,\0.", 16));  // the EUR override
  auto digits = [&](std::string_view code) {
    auto it = std::lower_bound(currencies.codes.begin(), currencies.codes.end(), code);
    return currencies.fractionDigits[size_t(it - currencies.codes.begin())];
  };
  EXPECT_EQ(digits("JPY"), '0');
  EXPECT_EQ(digits("USD"), '2');
  EXPECT_EQ(digits("KWD"), '3');
  EXPECT_EQ(digits("CLF"), '4');
}

TEST(Cldr, ResolvesLocaleStrings) {
  struct Case {
    const char* locale;
    const char* tag;
    const char* lang;
  };
  // The record and the language are checked apart because they can differ: an empty or malformed
  // string uses the en record but has language "und", while the well-formed but unmatched "tlh"
  // falls back to "en" for both.
  const Case cases[] = {
      {"en-GB", "en-GB", "en"},
      {"zh-TW", "zh-Hant", "zh"},
      {"zh-CN", "zh", "zh"},
      {"zh", "zh", "zh"},
      {"", "en", "und"},
      {"und", "en", "und"},
      {"!!garbage", "en", "und"},
      {"tlh", "en", "en"},
      {"en-XA", "en", "en"},
      {"ar-XB", "en", "en"},
      {"de-CH-u-nu-latn", "de-CH", "de"},
      {"sr-Latn-RS", "sr-Latn", "sr"},
      {"pt-BR", "pt", "pt"},
      {"es-MX", "es-MX", "es"},
      {"zh-Hant-MO", "zh-Hant-MO", "zh"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tagOf(c.locale), c.tag) << c.locale;
    EXPECT_EQ(keyOf(c.locale).lang, c.lang) << c.locale;
  }
  // A pseudo-locale resolves to en, yet its extension is still read.
  EXPECT_EQ(keyOf("en-XA-u-hc-h23").hourCycle, 'H');
  EXPECT_FALSE(keyOf("ar-u-nu-arab").latn);
  EXPECT_TRUE(keyOf("fa-u-nu-latn").latn);
  // A bare "de" gets its likely region, but tagRegion stays empty because the tag does not state
  // one; initCurrency relies on that difference.
  EXPECT_EQ(keyOf("de").region, "DE");
  EXPECT_EQ(keyOf("de").tagRegion, "");
  EXPECT_EQ(keyOf("de-AT").tagRegion, "AT");
  EXPECT_EQ(&keyOf("en-GB"), &keyOf("en-GB"));
}

TEST(Cldr, FirstWeekday) {
  EXPECT_EQ(FirstWeekday("en-US-u-fw-mon"), 1);
  EXPECT_EQ(FirstWeekday("en-US"), 0);
  EXPECT_EQ(FirstWeekday("de"), 1);
  // An unknown day name is ignored, leaving the Sunday of the US.
  EXPECT_EQ(FirstWeekday("en-US-u-fw-xyz"), 0);
  EXPECT_EQ(FirstWeekday("und-Zzzz"), FirstWeekday("en"));
  EXPECT_EQ(FirstWeekday("fr-150"), 1);  // no week entry of its own: the world's Monday
  EXPECT_EQ(weekData("").first, 1);
  EXPECT_EQ(weekData("GB").second, 4);
}

TEST(Cldr, HourCycle) {
  EXPECT_EQ(HourCycle("en-u-hc-h23"), 24);
  EXPECT_EQ(HourCycle("en-US"), 12);
  // Language alone does not decide the clock: en-US and en-GB differ by region.
  EXPECT_EQ(HourCycle("en-GB"), 24);
  EXPECT_EQ(HourCycle("en-HK"), 12);
  EXPECT_EQ(HourCycle("de-u-hc-h12"), 12);
  // h11 and h12 both count as a 12-hour clock.
  EXPECT_EQ(HourCycle("ja-u-hc-h11"), 12);
}

TEST(Cldr, Autonym) {
  EXPECT_EQ(Autonym("en"), "English");
  EXPECT_EQ(Autonym("en-US"), "American English");
  EXPECT_EQ(Autonym("zh-Hant-HK"), "繁體中文（中國香港特別行政區）");
  EXPECT_EQ(Autonym("en-XA"), "en-XA");
  // A POSIX-style name works too: the underscore separates the region and the encoding suffix is
  // dropped.
  EXPECT_EQ(Autonym("fr_FR.UTF-8"), "français (France)");
  EXPECT_EQ(Autonym("de-CH-u-nu-latn"), "Schweizer Hochdeutsch");
  EXPECT_EQ(Autonym("tlh"), "");
  EXPECT_EQ(Autonym(""), "");
}

// EXPECT_DEATH runs the statement in a child process, so the fatal stop neither ends the test run
// nor changes this process's inflation count.
TEST(CldrDeathTest, CorruptBlobStopsTheProgram) {
  static const uint32_t kParts[] = {4};
  static const uint16_t kStarts[] = {0};
  Blob broken{std::string_view("\xff\xff\xff\xff", 4), kParts, kStarts};
  std::string storage;
  EXPECT_DEATH(unpack(broken, storage), "i18n: the formatting data does not inflate: ");
}

}  // namespace
}  // namespace orvo::i18n::detail
