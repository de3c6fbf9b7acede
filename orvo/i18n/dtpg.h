#pragma once

// The date pattern generator: a skeleton (the wanted fields, such as "yMMMd"
// or "jm", with no order or punctuation) becomes the locale's best pattern
// ("MMM d, y"), in the manner of CLDR's date-time pattern generator. The
// locale's available formats and its date and time formats are stored by
// skeleton; a request is matched to the nearest one by a field-type
// distance, the stored pattern's widths and letters are adjusted to the
// request, and a request that no single pattern covers is split into a date
// part and a time part joined with the locale's combining pattern.
//
//   DatePatternGenerator g = generator(dates(keyOf("en")));  // a private copy
//   g.defaultHour = 'h';
//   g.bestPattern("yMMMd");   // "MMM d, y"
//
// Private to orvo/i18n. Thread contract: a locale's generator is built once
// and read-only afterwards, so any thread may match against it; callers that
// need another default hour letter work on a copy.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::i18n::detail {

struct LocaleData;

constexpr int kSkeletonFields = 16;          // era, year, quarter, month, ..., zone
constexpr uint32_t kDateFieldMask = 0x03FF;  // positions 0 to 9
constexpr uint32_t kTimeFieldMask = 0xFC00;  // positions 10 to 15

// The fields of a skeleton or pattern, one per position.
struct Skeleton {
  std::array<int, kSkeletonFields> typ{};  // row type (+ run length when numeric); 0 absent
  std::array<std::string, kSkeletonFields> original;  // the letter run as written
  std::array<std::string, kSkeletonFields> base;      // the row's letter at its minimum length
  bool addedDayPeriod = false;  // "a" was added because a 12-hour field had no day period

  std::string baseString() const;
  std::string originalString() const;
};

Skeleton newSkeleton(std::string_view text);

struct Distance {
  int distance = 0;
  uint32_t missing = 0;  // positions the request has and the stored skeleton lacks
};
// How far `stored` is from `requested`, counting only the requested
// positions in `mask`.
Distance distance(const Skeleton& requested, const Skeleton& stored, uint32_t mask);

// The skeleton of a pattern as written: "h:mm a" -> "ahmm".
std::string patternSkeleton(std::string_view pattern);

// One stored pattern.
struct DtpEntry {
  std::string pattern;
  std::shared_ptr<const Skeleton> skel;
  std::string base;        // skel's base string
  bool specified = false;  // added with an explicit skeleton, not derived from the pattern
};

// Whether a pattern added under an existing skeleton replaces it.
enum class AddMode : uint8_t { kKeep, kOverride };

struct DatePatternGenerator {
  struct Match {
    const DtpEntry* entry = nullptr;  // null when the generator holds nothing
    int distance = 0;
    uint32_t missing = 0;
  };

  std::array<std::vector<DtpEntry>, 52>
      buckets;                          // by the first letter of the base string: A-Z, a-z
  char defaultHour = 0;                 // the locale's hour letter; 0 when unset
  std::array<std::string, 4> dateTime;  // combining patterns: full, long, medium, short
  bool patternHours = false;            // hour fields keep the stored pattern's length

  // `skeleton` empty derives the skeleton from the pattern.
  void add(std::string_view pattern, std::string_view skeleton, AddMode mode);
  // "" when nothing matches (a skeleton of no known letters).
  std::string bestPattern(std::string_view skeleton) const;
  Match bestRawDist(const Skeleton& requested, uint32_t mask) const;
  std::string bestAppending(const Skeleton& requested, uint32_t mask) const;
  // Resolves j, J and C to this generator's hour letters.
  std::string mapHourMetacharacters(std::string_view skeleton) const;
  std::string adjustFieldTypes(std::string_view pattern, const DtpEntry& entry,
                               const Skeleton& requested) const;
};

// The record's generator, built once from its date slots.
const DatePatternGenerator& generator(LocaleData& data);

}  // namespace orvo::i18n::detail
