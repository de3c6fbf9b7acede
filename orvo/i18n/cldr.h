#pragma once

// The CLDR locale data that the number, currency and date formatters read,
// and the resolution of a locale string to it. The data is compiled in as
// three raw-deflate blobs (numbers, dates, currencies); each is inflated once,
// on the first call that needs it, and a locale's values are gathered into a
// record of 276 string slots by walking its parent chain to the root. Slot
// values are views into the inflated text and live for the whole process.
//
//   const detail::LocaleKey& key = detail::keyOf("zh-TW");   // resolves to zh-Hant
//   const detail::LocaleData& data = detail::dates(key);
//   std::string_view januaryWide = data.v[detail::kMonthsFormatWide];
//
// Thread contract: every function may be called from any thread; loads and
// per-record fills run once under one-time guards.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvo::i18n {

// The first day of the week: 0 = Sunday ... 6 = Saturday. The "fw" key of the
// tag's "u" extension wins; else the region's (explicit or likely) CLDR week
// data, the world's (Monday) when there is none.
int FirstWeekday(std::string_view locale);

// 12 or 24: the clock a person of the locale reads. The "hc" key of the "u"
// extension wins; else CLDR's preferred hour of the language and region.
int HourCycle(std::string_view locale);

// The name of the locale's language in that language ("English" for en,
// "American English" for en-US); a pseudo-locale gives itself; "" when
// neither the tag nor its parents have one.
std::string Autonym(std::string_view locale);

namespace detail {

struct NumberSystem;
struct DatePatternGenerator;
struct Blob;

constexpr int kRecords = 430;
constexpr int kSlots = 276;
constexpr int kCurrencySlots = 23;

// Slot numbers of a locale record (see the slot table in cldr.cpp).
constexpr int kMonthsFormatAbbreviated = 0;
constexpr int kMonthsFormatNarrow = 12;
constexpr int kMonthsFormatWide = 24;
constexpr int kMonthsStandAloneAbbreviated = 36;
constexpr int kMonthsStandAloneNarrow = 48;
constexpr int kMonthsStandAloneWide = 60;
constexpr int kWeekdaysFormatAbbreviated = 72;
constexpr int kWeekdaysFormatNarrow = 79;
constexpr int kWeekdaysFormatShort = 86;
constexpr int kWeekdaysFormatWide = 93;
constexpr int kWeekdaysStandAloneAbbreviated = 100;
constexpr int kWeekdaysStandAloneNarrow = 107;
constexpr int kWeekdaysStandAloneShort = 114;
constexpr int kWeekdaysStandAloneWide = 121;
constexpr int kDayPeriodsAbbreviated = 128;
constexpr int kDayPeriodsNarrow = 140;
constexpr int kDayPeriodsWide = 152;
constexpr int kErasAbbreviated = 164;
constexpr int kErasNarrow = 166;
constexpr int kErasWide = 168;
constexpr int kDateFormats = 170;  // full, long, medium, short
constexpr int kTimeFormats = 174;
constexpr int kDateTimeFormats = 178;
constexpr int kDateTimeAtFormats = 182;
constexpr int kGmtFormat = 186;
constexpr int kGmtZeroFormat = 187;
constexpr int kHourFormat = 188;
constexpr int kUtcLongName = 189;
constexpr int kUtcShortName = 190;
constexpr int kDigits = 191;   // default numbering system: digits,
constexpr int kSymbols = 192;  // decimal, group, minus, plus, percent, exponent, infinity, nan,
constexpr int kDecimalPattern = 200;  // decimal and
constexpr int kPercentPattern = 201;  // percent patterns
constexpr int kLatinDigits = 202;  // the same eleven for the Latin system (non-Latin locales only)
constexpr int kMinimumGrouping = 213;
constexpr int kAvailableFormats = 214;  // one per skeleton of availableSkeletons()

// The string pool of one blob: 3-byte slot entries (9-bit slot, 15-bit string
// number), the pooled strings and, per locale record, its first entry.
struct SlotPool {
  std::string_view entries;
  std::string_view strings;
  std::vector<uint32_t> starts;  // string n is strings[starts[n], starts[n+1])
  std::span<const uint16_t>
      recordStarts;  // entries of record r: [recordStarts[r], recordStarts[r+1])

  std::string_view string(uint32_t n) const {
    return strings.substr(starts[n], starts[n + 1] - starts[n]);
  }
  size_t entryCount() const { return entries.size() / 3; }
  // Slot and string number of entry i.
  std::pair<int, uint32_t> entry(size_t i) const;
};

struct NumberTables {
  std::string inflated;
  std::vector<std::string_view> parts;
  std::vector<std::string_view> locales;  // record tags; [0] is the root's ""
  std::vector<uint16_t> parents;          // record -> parent record; the root is its own
  SlotPool pool;
  std::vector<std::string_view> hourKeys;
  std::string_view hourLetters;
  std::vector<std::string_view> weekKeys;
  std::string_view weekValues;
};

struct DateTables {
  std::string inflated;
  std::vector<std::string_view> parts;
  SlotPool pool;
  std::vector<std::string_view> autonymTags;
  std::string_view autonymIndex;  // big-endian 16-bit string numbers, one per tag
  std::vector<std::string_view> skeletons;
  std::vector<std::string_view> periodLanguages;
};

struct CurrencyTables {
  std::string inflated;
  std::vector<std::string_view> parts;
  SlotPool pool;
  std::string_view recordOffsets;  // big-endian 32-bit, one per record plus one
  std::string_view recordData;
  std::vector<std::string_view> specials;
  std::vector<std::string_view> regionPairs;  // "AT:EUR"
  std::vector<std::string_view> codes;        // sorted ISO 4217 codes
  std::string_view fractionDigits;            // one ASCII digit per code
};

// The resolved key of one locale string; shared and never changed once made.
struct LocaleKey {
  int data = 0;           // the record the locale resolves to
  char hourCycle = 0;     // "hc" extension letter: 'K', 'h', 'H' or 'k'; 0 when none
  int firstDay = -1;      // "fw" extension day, 0 = Sunday; -1 when none
  bool latn = false;      // "nu-latn" asked for Latin digits
  std::string region;     // explicit or likely region; "" when none
  std::string tagRegion;  // the region only when the tag states it
  std::string lang;       // base language; "und" for no language, "en" when nothing matched
};

// The per-record values of one locale, made on first use and kept forever.
struct LocaleData {
  int index = 0;
  std::string_view tag;
  std::array<std::string_view, kSlots> v;  // number slots at once, date slots after withDates
  std::once_flag numOnce;
  std::array<std::shared_ptr<const NumberSystem>, 2> num;  // [0] default, [1] Latin; see number.h
  std::once_flag datesOnce;
  std::once_flag dtpgOnce;
  std::shared_ptr<const DatePatternGenerator> dtpg;
};

// Inflates a raw deflate blob and cuts it into its parts (views into
// `storage`). Stops the program when the blob does not inflate or its parts do
// not add up: the blobs are part of the program, so that is a build fault.
std::vector<std::string_view> unpack(const Blob& blob, std::string& storage);

// How many blobs have been inflated in this process (tests check single loads).
int inflations();

const NumberTables& loadTables();
const DateTables& loadDates();
const CurrencyTables& loadCurrencies();

// The 62 skeletons whose patterns fill slots 214 upward.
std::span<const std::string_view> availableSkeletons();

// Fills `out` for `record` from one pool, walking the parent chain; the first
// value met wins. `filled` holds one flag per slot, all false at the call.
void fillSlots(int record, const SlotPool& pool, std::span<std::string_view> out,
               std::span<bool> filled);

// Fills out[k] with string number first+k of the record's sparse currency
// list, inheriting like fillSlots.
void fillRecords(int record, const CurrencyTables& tables, int first,
                 std::span<std::string_view> out);

// The shared record for a record number (0 .. kRecords-1), number slots filled.
LocaleData& dataAt(int record);
// The record with its date slots filled.
LocaleData& withDates(LocaleData& data);
LocaleData& dates(const LocaleKey& key);

// The cached key of a locale string; makeKey builds one uncached.
const LocaleKey& keyOf(std::string_view locale);
LocaleKey makeKey(std::string_view locale);
void readUnicodeExtension(LocaleKey& key, std::string_view extension);

// First day (0 = Sunday) and minimal days of a region's week; the world's
// when the region has no entry.
std::pair<int, int> weekData(std::string_view region);
char preferredHour(std::string_view language, std::string_view region);
char defaultHour(const LocaleKey& key);
std::string_view regionOrLikely(const LocaleKey& key);

}  // namespace detail

}  // namespace orvo::i18n
