/*
 * Finds a locale's date pattern for a skeleton, a list of wanted fields and widths in any order.
 * Patterns are stored with their own skeletons, which are reduced to one type number per field
 * position so that two of them can be compared by distance. A request has its hour metacharacters
 * mapped, is matched against every stored entry, and the winner's fields are then stretched to the
 * requested widths. When no entry has exactly the wanted fields, the date and time halves are
 * built separately and joined. The generator of a locale is built once, on first use.
 */
#include "orvo/i18n/dtpg.h"

#include <climits>
#include <cstdlib>

#include "orvo/i18n/cldr.h"
#include "orvo/i18n/date_pattern.h"

namespace orvo::i18n::detail {

namespace {

// One row of the canonical field table. A type of 256 or more is numeric; a
// negative type is textual (-257 narrow, -258 shorter, -259 short, -260 long,
// offset by -16, -32 or -48 for the other letters of the field).
struct FieldRow {
  char letter;
  // Index into the arrays of a Skeleton. Letters that share a position are alternatives for one
  // field, so a skeleton holds at most one of them.
  int position;
  int type;
  // The shortest run that selects this row, and also the run length written to the skeleton's base
  // form.
  int minLength;
};

// The rows of one letter are contiguous and in rising minimum length.
constexpr FieldRow kFieldRows[] = {
    {'G', 0, -259, 1},  {'G', 0, -260, 4},  {'G', 0, -257, 5},  {'y', 1, 256, 1},
    {'Y', 1, 272, 1},   {'u', 1, 288, 1},   {'r', 1, 304, 1},   {'U', 1, -259, 1},
    {'U', 1, -260, 4},  {'U', 1, -257, 5},  {'Q', 2, 256, 1},   {'Q', 2, -259, 3},
    {'Q', 2, -260, 4},  {'Q', 2, -257, 5},  {'q', 2, 272, 1},   {'q', 2, -275, 3},
    {'q', 2, -276, 4},  {'q', 2, -273, 5},  {'M', 3, 256, 1},   {'M', 3, -259, 3},
    {'M', 3, -260, 4},  {'M', 3, -257, 5},  {'L', 3, 272, 1},   {'L', 3, -275, 3},
    {'L', 3, -276, 4},  {'L', 3, -273, 5},  {'l', 3, 272, 1},   {'w', 4, 256, 1},
    {'W', 5, 256, 1},   {'E', 6, -259, 1},  {'E', 6, -260, 4},  {'E', 6, -257, 5},
    {'E', 6, -258, 6},  {'c', 6, 288, 1},   {'c', 6, -291, 3},  {'c', 6, -292, 4},
    {'c', 6, -289, 5},  {'c', 6, -290, 6},  {'e', 6, 272, 1},   {'e', 6, -275, 3},
    {'e', 6, -276, 4},  {'e', 6, -273, 5},  {'e', 6, -274, 6},  {'d', 9, 256, 1},
    {'g', 9, 272, 1},   {'D', 7, 256, 1},   {'F', 8, 256, 1},   {'a', 10, -259, 1},
    {'a', 10, -260, 4}, {'a', 10, -257, 5}, {'b', 10, -275, 1}, {'b', 10, -276, 4},
    {'b', 10, -273, 5}, {'B', 10, -307, 1}, {'B', 10, -308, 4}, {'B', 10, -305, 5},
    {'H', 11, 416, 1},  {'k', 11, 432, 1},  {'h', 11, 256, 1},  {'K', 11, 272, 1},
    {'J', 11, 336, 1},  {'j', 11, 352, 1},  {'C', 11, 368, 1},  {'m', 12, 256, 1},
    {'s', 13, 256, 1},  {'A', 13, 272, 1},  {'S', 14, 256, 1},  {'v', 15, -291, 1},
    {'v', 15, -292, 4}, {'z', 15, -259, 1}, {'z', 15, -260, 4}, {'Z', 15, -273, 1},
    {'Z', 15, -276, 4}, {'Z', 15, -275, 5}, {'O', 15, -275, 1}, {'O', 15, -276, 4},
    {'V', 15, -275, 1}, {'V', 15, -276, 2}, {'V', 15, -277, 3}, {'V', 15, -278, 4},
    {'X', 15, -273, 1}, {'X', 15, -275, 2}, {'X', 15, -276, 4}, {'x', 15, -273, 1},
    {'x', 15, -275, 2}, {'x', 15, -276, 4},
};
static_assert(std::size(kFieldRows) == 86);

constexpr int kPositionMonth = 3;
constexpr int kPositionWeekday = 6;
constexpr int kPositionDayPeriod = 10;
constexpr int kPositionHour = 11;
constexpr int kPositionMinute = 12;
constexpr int kPositionSecond = 13;
constexpr int kPositionYear = 1;
// One extra field outweighs many missing ones: even fifteen missing fields cost 0xF000. A missing
// field can be appended afterwards, whereas an extra one would show something nobody asked for.
constexpr int kExtraFieldDistance = 0x10000;
constexpr int kMissingFieldDistance = 0x1000;
constexpr int kShortDayPeriodType = -259;

// The row of a letter run: the last row of the letter whose minimum length
// is at most `length` (the first row when all are longer); null for a letter
// without rows.
const FieldRow* canonicalRow(char letter, int length) {
  const FieldRow* found = nullptr;
  for (const FieldRow& row : kFieldRows) {
    if (row.letter != letter) {
      if (found) break;
      continue;
    }
    if (!found || row.minLength <= length) found = &row;
  }
  return found;
}

// Buckets 0 to 25 are for A to Z and 26 to 51 for a to z, so a base starting with G goes to 6 and
// one with y to 50. The result is -1 for a skeleton without fields, which add then drops.
int bucketOf(std::string_view base) {
  if (base.empty()) return -1;
  const char c = base.front();
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return 26 + (c - 'a');
  return -1;
}

uint32_t fieldMask(const Skeleton& skeleton) {
  uint32_t mask = 0;
  for (int p = 0; p < kSkeletonFields; ++p) {
    // No row of the table has type 0, so 0 can mark an absent field.
    if (skeleton.typ[size_t(p)] != 0) mask |= 1u << p;
  }
  return mask;
}

// Pairs the letters of the same clock length that differ only in where they start counting: h with
// K for twelve hours, H with k for twenty-four.
bool hourPairsWith(char requested, char defaultHour) {
  return (requested == 'h' && defaultHour == 'K') || (requested == 'H' && defaultHour == 'k') ||
         (requested == 'k' && defaultHour == 'H') || (requested == 'K' && defaultHour == 'h');
}

// The combining pattern with "{1}" replaced by the date and "{0}" by the time.
std::string combine(std::string_view pattern, std::string_view date, std::string_view time) {
  std::string out;
  out.reserve(pattern.size() + date.size() + time.size());
  // Only the combining pattern is scanned, never the inserted text, and its quotes are copied, so
  // the result is still a valid pattern.
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}') {
      if (pattern[i + 1] == '1') {
        out += date;
        i += 2;
        continue;
      }
      if (pattern[i + 1] == '0') {
        out += time;
        i += 2;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

std::shared_ptr<const DatePatternGenerator> buildGenerator(const LocaleData& data) {
  auto generator = std::make_shared<DatePatternGenerator>();
  // The order of the three steps matters. Single letters give every common field a fallback, the
  // style patterns add to them without displacing any, and the locale's own skeletons come last
  // because they may replace derived entries.
  for (char letter : std::string_view("GyQMwWEDFdaHmsSv")) {
    generator->add(std::string_view(&letter, 1), "", AddMode::kKeep);
  }
  for (int style = 0; style < 4; ++style) {
    generator->add(data.v[size_t(kDateFormats + style)], "", AddMode::kKeep);
    generator->add(data.v[size_t(kTimeFormats + style)], "", AddMode::kKeep);
  }
  std::span<const std::string_view> skeletons = availableSkeletons();
  for (size_t i = 0; i < skeletons.size(); ++i) {
    // The skeleton list and the slots from kAvailableFormats run in parallel; an empty slot means
    // the locale has no pattern for that skeleton.
    std::string_view pattern = data.v[size_t(kAvailableFormats) + i];
    if (!pattern.empty()) generator->add(pattern, skeletons[i], AddMode::kOverride);
  }
  for (size_t style = 0; style < 4; ++style) {
    std::string_view at = data.v[size_t(kDateTimeAtFormats) + style];
    generator->dateTime[style] = at.empty() ? data.v[size_t(kDateTimeFormats) + style] : at;
  }
  return generator;
}

}  // namespace

// Joins the fields in position order, not in the order written, so "dMMMy" and "yMMMd" give the
// same string. The base form also levels widths within a row: "yyyyMMdd" becomes "yMd", while the
// original form keeps its widths.
std::string Skeleton::baseString() const {
  std::string out;
  for (const std::string& b : base) out += b;
  return out;
}

std::string Skeleton::originalString() const {
  std::string out;
  for (const std::string& o : original) out += o;
  return out;
}

// Literals and letters without a row are skipped, and a later field at the same position replaces
// an earlier one. Text with no fields at all, such as "!!", gives an empty skeleton.
Skeleton newSkeleton(std::string_view text) {
  Skeleton s;
  for (const PatItem& item : parsePattern(text)) {
    if (item.letter == 0) continue;
    const FieldRow* row = canonicalRow(item.letter, item.count);
    if (!row) continue;
    const size_t p = size_t(row->position);
    s.original[p] = item.raw;
    s.base[p] = std::string(size_t(row->minLength), row->letter);
    // Adding the run length makes nearby widths of a number close but not equal: M is 257 and MM
    // is 258, whereas MMM is text at -259, a distance of 516 from M.
    s.typ[p] = row->type > 0 ? row->type + item.count : row->type;
  }
  if (!s.original[kPositionHour].empty()) {
    const char hour = s.original[kPositionHour].front();
    const bool hasDayPeriod = !s.original[kPositionDayPeriod].empty();
    // A twelve-hour field always carries a day period and any other hour field never does. That
    // way "hm" matches a stored "h:mm a", and a day period asked for with H doesn't count as a
    // missing field.
    if ((hour == 'h' || hour == 'K') && !hasDayPeriod) {
      s.original[kPositionDayPeriod] = "a";
      s.base[kPositionDayPeriod] = "a";
      s.typ[kPositionDayPeriod] = kShortDayPeriodType;
      s.addedDayPeriod = true;
    } else if (hour != 'h' && hour != 'K' && hasDayPeriod) {
      s.original[kPositionDayPeriod].clear();
      s.base[kPositionDayPeriod].clear();
      s.typ[kPositionDayPeriod] = 0;
    }
  }
  return s;
}

// The mask limits the request only. A stored field outside it still counts as extra, so a search
// for a few fields favours entries that bring nothing else. Bits in missing are the requested
// positions the entry lacks: "yMMMd" against a stored "yMMM" gives 0x1000 and the bit of the day.
Distance distance(const Skeleton& requested, const Skeleton& stored, uint32_t mask) {
  Distance d;
  for (int p = 0; p < kSkeletonFields; ++p) {
    const int r = (mask & (1u << p)) ? requested.typ[size_t(p)] : 0;
    const int s = stored.typ[size_t(p)];
    if (r == s) continue;
    if (r == 0) {
      d.distance += kExtraFieldDistance;
    } else if (s == 0) {
      d.distance += kMissingFieldDistance;
      d.missing |= 1u << p;
    } else {
      d.distance += std::abs(r - s);
    }
  }
  return d;
}

// For example, "h:mm a" gives "ahmm", since the day period's position comes before the hour's.
std::string patternSkeleton(std::string_view pattern) {
  return newSkeleton(pattern).originalString();
}

void DatePatternGenerator::add(std::string_view pattern, std::string_view skeleton, AddMode mode) {
  const bool derived = skeleton.empty();
  auto skel = std::make_shared<const Skeleton>(newSkeleton(derived ? pattern : skeleton));
  std::string base = skel->baseString();
  const int bucket = bucketOf(base);
  if (bucket < 0) return;
  std::vector<DtpEntry>& entries = buckets[size_t(bucket)];
  const bool overrides = mode == AddMode::kOverride;
  // Under kKeep the first pattern of a base wins; only a derived pattern meeting a specified entry
  // gets past this check.
  for (const DtpEntry& entry : entries) {
    if (entry.base == base && !overrides && !(entry.specified && derived)) return;
  }
  const std::string original = skel->originalString();
  for (const DtpEntry& entry : entries) {
    if (entry.skel->originalString() != original) continue;
    // An override may replace a derived pattern, but an explicit skeleton that is already
    // specified keeps its first pattern.
    if (!overrides || (!derived && entry.specified)) return;
  }
  for (DtpEntry& entry : entries) {
    // The same base and types mean the two can't be told apart by distance, so the entry is
    // rewritten in place, keeping its skeleton, instead of gaining a rival that could never win.
    if (entry.base == base && entry.skel->typ == skel->typ) {
      entry.pattern = std::string(pattern);
      entry.specified = !derived;
      return;
    }
  }
  entries.push_back({std::string(pattern), std::move(skel), std::move(base), !derived});
}

std::string DatePatternGenerator::mapHourMetacharacters(std::string_view skeleton) const {
  if (skeleton.find_first_of("jJC") == std::string_view::npos) return std::string(skeleton);
  std::string out;
  size_t i = 0;
  while (i < skeleton.size()) {
    const char c = skeleton[i];
    if (c == 'J') {
      out += 'H';
      ++i;
      continue;
    }
    if (c != 'j' && c != 'C') {
      out += c;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < skeleton.size() && skeleton[end] == c) ++end;
    const int n = int(end - i);
    i = end;
    // Without a default hour, j falls back to the 24-hour H.
    char hour = defaultHour ? defaultHour : 'H';
    if (c == 'C' && hour != 'H' && hour != 'k') hour = 'h';
    int periods = 0;
    // The run length codes two widths. An odd run asks for one hour digit and an even run for two,
    // while the day period grows with each further pair: with h, "j" gives "ah", "jj" gives "ahh",
    // "jjj" gives "aaaah" and "jjjjj" gives "aaaaah".
    if (hour != 'H' && hour != 'k') periods = n <= 2 ? 1 : (n - 1) / 2 + 3;
    out.append(size_t(periods), 'a');
    out.append(size_t(1 + (n - 1) % 2), hour);
  }
  return out;
}

// Searches every bucket, as the closest entry may start with another field. The returned pointer
// refers into the buckets, so a later add can invalidate it.
DatePatternGenerator::Match DatePatternGenerator::bestRawDist(const Skeleton& requested,
                                                              uint32_t mask) const {
  Match best{.distance = INT_MAX};
  for (const std::vector<DtpEntry>& entries : buckets) {
    for (const DtpEntry& entry : entries) {
      const Distance d = distance(requested, *entry.skel, mask);
      // Equal distances go to the larger missing mask, and full ties to the entry seen first.
      if (d.distance < best.distance || (d.distance == best.distance && d.missing > best.missing)) {
        best = {&entry, d.distance, d.missing};
        if (d.distance == 0) return best;
      }
    }
  }
  return best;
}

std::string DatePatternGenerator::adjustFieldTypes(std::string_view pattern, const DtpEntry& entry,
                                                   const Skeleton& requested) const {
  std::string out;
  for (const PatItem& item : parsePattern(pattern)) {
    const FieldRow* row = item.letter ? canonicalRow(item.letter, item.count) : nullptr;
    // Literals and fields the request doesn't name are copied as written, so their quotes survive.
    if (!row || requested.original[size_t(row->position)].empty()) {
      out += item.raw;
      continue;
    }
    const int p = row->position;
    const std::string& wanted = requested.original[size_t(p)];
    const char requestedLetter = wanted.front();
    int requestedLength = int(wanted.size());
    // E, EE and EEE all mean the abbreviated name, so they count as the same width.
    if (requestedLetter == 'E' && requestedLength < 3) requestedLength = 3;
    // Minutes and seconds keep the stored width (so "m" still reads "05"),
    // and hours do when patternHours asks. A specified entry keeps its own
    // width unless the request asks for another one of the same kind, so the
    // locale's "HH:mm" answers "Hm" while "hhmm" gets its two digits.
    int length = requestedLength;
    if (p == kPositionMinute || p == kPositionSecond || (p == kPositionHour && patternHours)) {
      length = item.count;
    } else if (entry.specified && requestedLetter != 'c' && requestedLetter != 'e') {
      const int entryLength = int(entry.skel->original[size_t(p)].size());
      const int entryType = entry.skel->typ[size_t(p)];
      // Asking a specified "MMM d, y" for "yMMMMd" compares text with text and widens the month to
      // MMMM. Where the skeleton says MMM but the pattern writes a numeric M, the kinds differ and
      // the single M stays. A field the entry's skeleton lacks has type 0 there and keeps its
      // width too.
      const bool sameKind = (row->type > 0 && entryType > 0) || (row->type < 0 && entryType < 0);
      if (requestedLength == entryLength || !sameKind) length = item.count;
    }
    // These letters carry the locale's own choice, such as L where a month stands alone, so the
    // request changes only their width. Other fields take the requested letter.
    const bool keepsStoredLetter = p == kPositionMonth || p == kPositionWeekday ||
                                   p == kPositionHour ||
                                   (p == kPositionYear && requestedLetter != 'Y');
    char letter = keepsStoredLetter ? item.letter : requestedLetter;
    if (p == kPositionHour && defaultHour &&
        (requestedLetter == defaultHour || hourPairsWith(requestedLetter, defaultHour))) {
      letter = defaultHour;
    }
    out.append(size_t(length), letter);
  }
  return out;
}

// Starts from the closest entry for the masked fields and appends patterns, separated by spaces,
// for whatever is still missing.
std::string DatePatternGenerator::bestAppending(const Skeleton& requested, uint32_t mask) const {
  if (mask == 0) return {};
  Match match = bestRawDist(requested, mask);
  if (!match.entry) return {};
  std::string text = adjustFieldTypes(match.entry->pattern, *match.entry, requested);
  uint32_t missing = match.missing;
  uint32_t previous = 0;
  while (missing != 0 && missing != previous) {
    previous = missing;
    Match next = bestRawDist(requested, missing);
    // The new missing set is always part of the one asked for, so each round that passes this
    // check removes at least one field and the loop ends.
    if (!next.entry || next.missing == missing) break;
    text += ' ';
    text += adjustFieldTypes(next.entry->pattern, *next.entry, requested);
    missing = next.missing;
  }
  return text;
}

std::string DatePatternGenerator::bestPattern(std::string_view skeleton) const {
  const Skeleton requested = newSkeleton(mapHourMetacharacters(skeleton));
  const Match match = bestRawDist(requested, ~0u);
  if (!match.entry) return {};
  // With nothing missing, a distance below the cost of one extra field means the entry has exactly
  // the requested fields and differs only in width or letter.
  if (match.missing == 0 && match.distance < kExtraFieldDistance) {
    return adjustFieldTypes(match.entry->pattern, *match.entry, requested);
  }
  // An empty request also gets here, because every stored entry has a field too many for it; both
  // halves are then empty and so is the result.
  const uint32_t mask = fieldMask(requested);
  std::string date = bestAppending(requested, mask & kDateFieldMask);
  std::string time = bestAppending(requested, mask & kTimeFieldMask);
  if (date.empty()) return time;
  if (time.empty()) return date;
  // The month's width picks the joining pattern: MMM takes medium, MMMM takes long, or full when a
  // weekday is present, and the rest take short. So "yMMMMEEEEdjm" in en-US joins its halves with
  // the full pattern's 'at'.
  const size_t month = requested.base[kPositionMonth].size();
  size_t style = 3;  // short
  if (month == 3) {
    style = 2;
  } else if (month == 4) {
    style = requested.typ[kPositionWeekday] != 0 ? 0 : 1;
  }
  return combine(dateTime[style], date, time);
}

const DatePatternGenerator& generator(LocaleData& data) {
  // The date data comes first because the build reads its patterns from data.v. Threads that
  // arrive during the build wait in call_once and then share the same generator.
  withDates(data);
  std::call_once(data.dtpgOnce, [&data] { data.dtpg = buildGenerator(data); });
  return *data.dtpg;
}

}  // namespace orvo::i18n::detail
