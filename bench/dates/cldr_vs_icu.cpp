// A differential report, not a test: formats random numbers, amounts of
// money and points in time in twenty locales with orvo/i18n's formatters and
// with ICU's, and prints how often the two texts agree, per locale and kind,
// with a first differing example of each.
//
//   build/bench/dates/cldr_vs_icu [--count N] [--seed S] [--examples K]
//
// Debian's ICU carries an older CLDR than the data compiled into orvo/i18n,
// so some differences are expected; they are reported, never judged. Both
// sides round half away from zero (ICU's set explicitly); ICU's dates use the
// Gregorian calendar throughout the range drawn (1900 to 2100), its number
// formatters honour CLDR's minimum grouping digits, and its narrow no-break
// spaces are compared as ordinary spaces, as orvo/i18n writes them.

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>
#include <unicode/ulocdata.h>
#include <unicode/unistr.h>
#include <unicode/unum.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/i18n/currency.h"
#include "orvo/i18n/date.h"
#include "orvo/i18n/number.h"

namespace {

using orvo::i18n::DateOptions;
using orvo::i18n::Style;

constexpr const char* kLocales[] = {"en", "en-GB", "en-IN", "de",      "fr",      "es", "it",
                                    "pt", "nl",    "sv",    "pl",      "ru",      "tr", "ar",
                                    "hi", "ja",    "ko",    "zh-Hans", "zh-Hant", "fa"};
// JPY and KRW have no minor unit, BHD has three decimals and XYZ is no assigned code, so the
// amounts round to different lengths.
constexpr const char* kCurrencies[] = {"USD", "EUR", "JPY", "GBP", "CHF", "CNY", "INR", "BRL",
                                       "KRW", "BHD", "SEK", "RUB", "TRY", "CAD", "XYZ"};
// A j asks for the hour in the locale's own cycle, where H and h fix it to 24 or 12 hours. Only
// the two skeletons with a v print the zone.
constexpr const char* kSkeletons[] = {
    "yMd", "yMMMd", "yMMMMd", "yMMMEd",  "yMMMMEEEEd", "MMMd", "MMMMd", "Ed",  "jm",   "jms",
    "Hm",  "hm",    "yMdjm",  "yMMMdjm", "MMMEd",      "yM",   "yMMMM", "hmv", "Hmsv", "d"};
constexpr int64_t kFirstSecond = -2208988800;  // 1900-01-01T00:00:00Z
// Exclusive: Random::between draws at most one less, so the latest instant is
// 2099-12-31T23:59:59Z.
constexpr int64_t kLastSecond = 4102444800;    // 2100-01-01T00:00:00Z

// One offset told twice: ICU gets only icuId, orvo/i18n gets the seconds and the two texts, so
// icuId and offsetSeconds must agree or the two sides print different local times. GMT+05:30 is 5
// * 3600 + 1800 = 19800 seconds.
struct Zone {
  const char* icuId;
  int offsetSeconds;
  const char* name;
  const char* abbreviation;
};
constexpr Zone kZones[] = {
    {"UTC", 0, "UTC", "UTC"},
    {"GMT-05:00", -5 * 3600, "", ""},
    {"GMT+05:30", 5 * 3600 + 1800, "", ""},
    {"GMT+08:00", 8 * 3600, "", ""},
    {"GMT-03:30", -(3 * 3600 + 1800), "", ""},
    {"GMT+01:00", 3600, "", ""},
};

// The values index kKindNames and the arrays of three tallies, and follow the printed columns, so
// a new kind needs a change in each.
enum class Kind { kNumber, kAmount, kDate };
constexpr const char* kKindNames[] = {"numbers", "amounts", "dates"};

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The character takes three bytes in UTF-8 and is replaced by one. The search resumes at the new
// space, which cannot match again, so the loop ends.
std::string spaced(std::string text) {
  constexpr std::string_view kNarrowNoBreakSpace = "\u202F";
  for (size_t at = text.find(kNarrowNoBreakSpace); at != std::string::npos;
       at = text.find(kNarrowNoBreakSpace, at)) {
    text.replace(at, kNarrowNoBreakSpace.size(), " ");
  }
  return text;
}

class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}

  int below(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(engine_)); }
  int64_t between(int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high - 1)(engine_);
  }

  // A decimal string with up to 12 integer and 6 fraction digits; a fifth
  // of them end in a 5 so that rounding ties are common.
  std::string decimal() {
    // A quarter are negative. Leading zeros stay, so a draw may read -042.15: the sign, three
    // integer digits, then 17 with its last digit turned into a 5.
    std::string out = below(4) == 0 ? "-" : "";
    const int integerDigits = 1 + below(12);
    out += char('0' + below(10));
    for (int i = 1; i < integerDigits; ++i) out += char('0' + below(10));
    const int fractionDigits = below(7);
    // One draw in seven ends here as a whole number, before the tie step, so the forced 5 goes to
    // a fifth of those with a fraction.
    if (fractionDigits == 0) return out;
    out += '.';
    for (int i = 0; i < fractionDigits; ++i) out += char('0' + below(10));
    if (below(5) == 0) out.back() = '5';
    return out;
  }

 private:
  // The standard fixes the engine's sequence but not the distributions', so a seed is sure to
  // repeat a run only with the same standard library.
  std::mt19937_64 engine_;
};

// ICU's formatters, made once per locale and option and kept.
class IcuSide {
 public:
  std::string number(const std::string& locale, const std::string& decimal) {
    std::unique_ptr<icu::NumberFormat>& f = numbers_[locale];
    if (!f) f = made(icu::NumberFormat::createInstance(localeOf(locale), status_));
    return formatDecimal(*f, decimal);
  }

  std::string amount(const std::string& locale, const std::string& code,
                     const std::string& decimal) {
    std::unique_ptr<icu::NumberFormat>& f = amounts_[locale + "/" + code];
    if (!f) {
      // made() has to come before setCurrency, as it stops on a null pointer. The currency stays
      // with the formatter, which is why the code is part of the key.
      f = made(icu::NumberFormat::createCurrencyInstance(localeOf(locale), status_));
      icu::UnicodeString iso = icu::UnicodeString::fromUTF8(code);
      f->setCurrency(iso.getTerminatedBuffer(), status_);
    }
    return formatDecimal(*f, decimal);
  }

  std::string date(const std::string& locale, const DateOptions& options, const Zone& zone,
                   int64_t seconds) {
    // Everything fixed at creation is in the key, the zone included. The styles are single digits
    // and need no separator: date style 2 and time style 1 for de in UTC give de/21//UTC.
    std::string key = locale + "/" + std::to_string(int(options.Date)) +
                      std::to_string(int(options.Time)) + "/" + options.Skeleton + "/" + zone.icuId;
    std::unique_ptr<icu::DateFormat>& f = dates_[key];
    if (!f) {
      // Without this extension ICU would format fa in the Persian calendar, its default there.
      icu::Locale gregorian = icu::Locale::forLanguageTag(locale + "-u-ca-gregory", status_);
      if (options.Skeleton.empty()) {
        f.reset(icu::DateFormat::createDateTimeInstance(icuStyle(options.Date),
                                                        icuStyle(options.Time), gregorian));
      } else {
        f.reset(icu::DateFormat::createInstanceForSkeleton(
            icu::UnicodeString::fromUTF8(options.Skeleton), gregorian, status_));
      }
      f->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.icuId)));
    }
    icu::UnicodeString out;
    // ICU counts milliseconds in a double. The largest value here, about 4.1e12, is far below
    // 2^53, so each second converts exactly.
    f->format(double(seconds) * 1000.0, out);
    return spaced(utf8(out));
  }

 private:
  // A cast would not do: ICU numbers its styles from full (0) to short (3), with none at -1, while
  // randomDateOptions counts up from none.
  static icu::DateFormat::EStyle icuStyle(Style style) {
    switch (style) {
      case Style::kNone:
        return icu::DateFormat::kNone;
      case Style::kShort:
        return icu::DateFormat::kShort;
      case Style::kMedium:
        return icu::DateFormat::kMedium;
      case Style::kLong:
        return icu::DateFormat::kLong;
      case Style::kFull:
        return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
  }

  icu::Locale localeOf(const std::string& tag) { return icu::Locale::forLanguageTag(tag, status_); }

  // Takes ownership of f. A null pointer or a failure left in status_ ends the program with 1, so
  // callers use the result unchecked.
  std::unique_ptr<icu::NumberFormat> made(icu::NumberFormat* f) {
    if (!f || U_FAILURE(status_)) {
      std::fprintf(stderr, "cldr_vs_icu: ICU makes no number formatter: %s\n",
                   u_errorName(status_));
      std::exit(1);
    }
    // ICU's default is half to even. At three decimals 0.0625 becomes 0.063 with this mode, where
    // the default gives 0.062.
    f->setRoundingMode(icu::NumberFormat::kRoundHalfUp);
    // The classic formatter groups 1234 in es; CLDR's minimum grouping
    // digits (as the modern one reads them) leave it whole.
    unum_setAttribute(reinterpret_cast<UNumberFormat*>(f), UNUM_MINIMUM_GROUPING_DIGITS,
                      UNUM_MINIMUM_GROUPING_DIGITS_AUTO);
    return std::unique_ptr<icu::NumberFormat>(f);
  }

  // Passing the text on as a decimal keeps its digits: up to 18 are drawn, more than a double can
  // be sure to hold. The status is local, so a failed number yields an error text to compare and
  // leaves later calls unaffected.
  std::string formatDecimal(icu::NumberFormat& f, const std::string& decimal) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Formattable value(icu::StringPiece(decimal), status);
    icu::UnicodeString out;
    f.format(value, out, status);
    return U_FAILURE(status) ? std::string("<ICU: ") + u_errorName(status) + ">" : utf8(out);
  }

  // Shared by the calls that make formatters. ICU functions return at once when given a failure,
  // so an early error stays here until made() reports it.
  UErrorCode status_ = U_ZERO_ERROR;
  std::map<std::string, std::unique_ptr<icu::NumberFormat>> numbers_;
  std::map<std::string, std::unique_ptr<icu::NumberFormat>> amounts_;
  std::map<std::string, std::unique_ptr<icu::DateFormat>> dates_;
};

DateOptions randomDateOptions(Random& random) {
  if (random.below(2) == 0)
    return {.Skeleton = kSkeletons[random.below(int(std::size(kSkeletons)))]};
  const Style date = Style(random.below(5));
  Style time = Style(random.below(3));  // none, short or medium: long and full times name zones
  // Both none would leave nothing to print. That comes up in 1 of 15 style draws (1/5 times 1/3)
  // and becomes a short time.
  if (date == Style::kNone && time == Style::kNone) time = Style::kShort;
  return {.Date = date, .Time = time};
}

struct Tally {
  int agreed = 0;
  int total = 0;
  std::vector<std::string> examples;
};

}  // namespace

int main(int argc, char** argv) {
  int count = 10000;
  uint64_t seed = 20250106;
  size_t examples = 1;
  // Flags are read in pairs, and unknown ones are skipped with their value. A last flag without a
  // value is ignored: with --count 5 --seed, argc is 4 and the loop stops at i = 3, leaving the
  // default seed.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view flag = argv[i];
    if (flag == "--count") count = std::atoi(argv[i + 1]);
    if (flag == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
    if (flag == "--examples") examples = size_t(std::atoi(argv[i + 1]));
  }

  IcuSide icu;
  UVersionInfo cldr;
  UErrorCode status = U_ZERO_ERROR;
  ulocdata_getCLDRVersion(cldr, &status);
  char cldrText[U_MAX_VERSION_STRING_LENGTH] = "?";
  if (U_SUCCESS(status)) u_versionToString(cldr, cldrText);
  std::printf(
      "orvo/i18n (CLDR 48.2) against ICU %s (CLDR %s): %d of each kind per locale, seed %llu\n\n",
      U_ICU_VERSION, cldrText, count, static_cast<unsigned long long>(seed));
  std::printf("%-9s %10s %10s %10s\n", "locale", kKindNames[0], kKindNames[1], kKindNames[2]);
  std::map<std::string, std::array<Tally, 3>> report;
  std::array<Tally, 3> overall;
  for (const char* locale : kLocales) {
    // Reseeded per locale, so each row of the table sees the same inputs. Amounts and dates
    // continue where the numbers stopped, so another count changes them too.
    Random random(seed);
    std::array<Tally, 3>& tallies = report[locale];
    auto record = [&](Kind kind, const std::string& input, const std::string& ours,
                      const std::string& theirs) {
      Tally& t = tallies[size_t(kind)];
      ++t.total;
      ++overall[size_t(kind)].total;
      if (ours == theirs) {
        ++t.agreed;
        ++overall[size_t(kind)].agreed;
      } else if (t.examples.size() < examples) {
        t.examples.push_back(input + "\n      orvo: " + ours + "\n      ICU:  " + theirs);
      }
    };
    for (int i = 0; i < count; ++i) {
      const std::string decimal = random.decimal();
      record(Kind::kNumber, decimal,
             orvo::i18n::NewNumberFormatter(locale, {})->formatDecimal(decimal),
             icu.number(locale, decimal));
    }
    for (int i = 0; i < count; ++i) {
      // Code and decimal are drawn in separate statements because the order of evaluating function
      // arguments is unspecified, and the draws must come in a fixed order.
      const std::string code = kCurrencies[random.below(int(std::size(kCurrencies)))];
      const std::string decimal = random.decimal();
      orvo::i18n::NumberOptions options;
      options.Currency = orvo::i18n::CurrencyOf(code);
      record(Kind::kAmount, code + " " + decimal,
             orvo::i18n::NewNumberFormatter(locale, options)->formatDecimal(decimal),
             icu.amount(locale, code, decimal));
    }
    for (int i = 0; i < count; ++i) {
      const DateOptions options = randomDateOptions(random);
      const Zone& zone = kZones[random.below(int(std::size(kZones)))];
      const int64_t seconds = random.between(kFirstSecond, kLastSecond);
      const orvo::i18n::ZonedTime time{std::chrono::sys_seconds(std::chrono::seconds(seconds)),
                                       zone.offsetSeconds, zone.name, zone.abbreviation};
      std::string input = options.Skeleton.empty() ? "styles " + std::to_string(int(options.Date)) +
                                                         "/" + std::to_string(int(options.Time))
                                                   : "skeleton " + options.Skeleton;
      input += " at " + std::to_string(seconds) + " in " + zone.icuId;
      record(Kind::kDate, input, orvo::i18n::FormatDate(locale, time, options),
             icu.date(locale, options, zone, seconds));
    }
    // With --count 0 nothing is compared, and the rate reads 100 instead of dividing by zero.
    auto rate = [](const Tally& t) { return t.total ? 100.0 * t.agreed / t.total : 100.0; };
    std::printf("%-9s %9.2f%% %9.2f%% %9.2f%%\n", locale, rate(tallies[0]), rate(tallies[1]),
                rate(tallies[2]));
  }
  auto rate = [](const Tally& t) { return t.total ? 100.0 * t.agreed / t.total : 100.0; };
  std::printf("%-9s %9.2f%% %9.2f%% %9.2f%%\n", "all", rate(overall[0]), rate(overall[1]),
              rate(overall[2]));

  if (examples == 0) return 0;
  std::printf("\nFirst differences:\n");
  // Walks kLocales to keep the table's order; the map is sorted and would start with ar.
  for (const char* locale : kLocales) {
    for (size_t kind = 0; kind < 3; ++kind) {
      for (const std::string& example : report[locale][kind].examples) {
        std::printf("  %s %s: %s\n", locale, kKindNames[kind], example.c_str());
      }
    }
  }
  return 0;
}
