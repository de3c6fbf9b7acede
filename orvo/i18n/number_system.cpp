/*
 * Turns CLDR slots into number systems and parsed patterns, and supplies the digit-string
 * arithmetic that formatters use. On first use of a locale record, numbers() builds its default
 * and Latin systems; each reads its digits and symbols first, then parses its patterns with those
 * symbols already placed in the affixes. Formatting later only reads these systems. The splitting,
 * shifting and rounding helpers keep no state and work on ASCII digits; localised glyphs appear
 * only when digits are written out.
 */
#include "orvo/i18n/number_system.h"

#include <unicode/utf8.h>

#include <charconv>

#include "orvo/i18n/cldr.h"

namespace orvo::i18n::detail {

namespace {

constexpr std::string_view kNumberChars = "#0,.@";

// The whole text must be a number of at least 1; empty text, trailing characters, zero and
// overflow all give 1. writeInteger relies on this lower bound.
int minimumGrouping(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return 1;
  return value;
}

// Builds the system from the eleven slots starting at `first` (digits,
// eight symbols, decimal and percent patterns).
std::shared_ptr<const NumberSystem> makeSystem(const LocaleData& data, int first) {
  auto system = std::make_shared<NumberSystem>();
  std::string_view digits = data.v[size_t(first)];
  system->latin = digits == "0123456789";
  const auto* bytes = reinterpret_cast<const uint8_t*>(digits.data());
  int32_t at = 0;
  // Digits are cut by UTF-8 code point, because a native digit takes several bytes. If the slot
  // holds fewer than ten, the remaining glyphs stay empty.
  for (size_t d = 0; d < 10 && at < int32_t(digits.size()); ++d) {
    int32_t start = at;
    U8_FWD_1(bytes, at, int32_t(digits.size()));
    system->digits[d] = digits.substr(size_t(start), size_t(at - start));
  }
  // The order must match the slots after the digits, since each symbol is found by its position
  // alone.
  std::string* symbols[] = {&system->decimalSep, &system->group,       &system->minus,
                            &system->plus,       &system->percentSign, &system->exponential,
                            &system->infinity,   &system->nan};
  for (size_t i = 0; i < std::size(symbols); ++i) *symbols[i] = data.v[size_t(first) + 1 + i];
  system->minGrouping = minimumGrouping(data.v[kMinimumGrouping]);
  // Patterns are parsed after the symbols are set: the parser copies the minus and percent signs
  // into the affixes, and they would be empty if it ran earlier.
  system->decimal = parseNumberPattern(data.v[size_t(first) + 9], *system);
  system->percent = parseNumberPattern(data.v[size_t(first) + 10], *system);
  return system;
}

}  // namespace

void NumberSystem::writeDigits(std::string& out, std::string_view text) const {
  if (latin) {
    out += text;
    return;
  }
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      out += digits[size_t(c - '0')];
    } else {
      out += c;
    }
  }
}

void NumberSystem::writeInteger(std::string& out, std::string_view integer,
                                const NumberPattern& pattern, bool grouping, int minInt) const {
  // Padding happens before the grouping test, so added zeros count as digits: 7 padded to four
  // digits becomes 0,007 in an English pattern.
  const size_t width = size_t(std::max({pattern.minInt, minInt, 0}));
  std::string padded;
  if (integer.size() < width) {
    padded.assign(width - integer.size(), '0');
    padded += integer;
    integer = padded;
  }
  const int length = int(integer.size());
  // A minimum grouping of 2 with groups of three leaves 1234 whole and splits 12345.
  if (!grouping || pattern.primary <= 0 || length < pattern.primary + minGrouping) {
    writeDigits(out, integer);
    return;
  }
  const int secondary = pattern.secondary > 0 ? pattern.secondary : pattern.primary;
  // The leading group takes what is left over once the primary group and full secondary groups are
  // set aside. For 1234567 with sizes 3 and 2, (7 - 3) % 2 is 0, so it becomes a full 2; the loop
  // then writes 12, 34 and, when three digits remain, 567.
  int size = (length - pattern.primary) % secondary;
  if (size == 0) size = secondary;
  int at = 0;
  while (true) {
    writeDigits(out, integer.substr(size_t(at), size_t(size)));
    at += size;
    const int remaining = length - at;
    if (remaining <= 0) break;
    out += group;
    size = remaining == pattern.primary ? pattern.primary : std::min(secondary, remaining);
  }
}

const NumberSystem& numbers(LocaleData& data, bool latin) {
  // Both systems are built under one flag, so concurrent first callers wait for the same result.
  // The returned reference is owned by `data` and lasts no longer than the record.
  std::call_once(data.numOnce, [&data] {
    data.num[0] = makeSystem(data, kDigits);
    data.num[1] = data.v[kLatinDigits].empty() ? data.num[0] : makeSystem(data, kLatinDigits);
  });
  return *data.num[latin ? 1 : 0];
}

// Outside quotes, %, - and + become the locale's symbols; quoted text is copied as it is. A
// doubled quote yields one quote character, inside or outside a quoted run.
std::string affix(std::string_view text, const NumberSystem& system) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'') {
      if (i + 1 < text.size() && text[i + 1] == '\'') {
        out += '\'';
        ++i;
      } else {
        quoted = !quoted;
      }
      continue;
    }
    if (!quoted && c == '%') {
      out += system.percentSign;
    } else if (!quoted && c == '-') {
      out += system.minus;
    } else if (!quoted && c == '+') {
      out += system.plus;
    } else {
      out += c;
    }
  }
  return out;
}

std::tuple<std::string, std::string, std::string> splitAffixes(std::string_view subpattern,
                                                               const NumberSystem& system) {
  bool quoted = false;
  size_t first = std::string_view::npos;
  size_t last = 0;
  for (size_t i = 0; i < subpattern.size(); ++i) {
    char c = subpattern[i];
    if (c == '\'') {
      // A doubled quote flips the flag twice and leaves it unchanged, so no special case is
      // needed. The quotes stay in the affix text for affix() to interpret.
      quoted = !quoted;
      continue;
    }
    if (quoted || kNumberChars.find(c) == std::string_view::npos) continue;
    if (first == std::string_view::npos) first = i;
    last = i;
  }
  // Without number characters the whole subpattern becomes the prefix.
  if (first == std::string_view::npos) return {affix(subpattern, system), "", ""};
  return {affix(subpattern.substr(0, first), system),
          std::string(subpattern.substr(first, last + 1 - first)),
          affix(subpattern.substr(last + 1), system)};
}

NumberPattern parseNumberPattern(std::string_view pattern, const NumberSystem& system) {
  NumberPattern p;
  std::string_view positive = pattern;
  std::string_view negative;
  bool hasNegative = false;
  if (size_t semi = pattern.find(';'); semi != std::string_view::npos) {
    positive = pattern.substr(0, semi);
    negative = pattern.substr(semi + 1);
    hasNegative = true;
  }
  auto [prefix, number, suffix] = splitAffixes(positive, system);
  p.prefix = prefix;
  p.suffix = suffix;
  if (hasNegative) {
    // Only the affixes of the negative half count; digits and grouping come from the positive
    // half.
    auto [negPrefix, unused, negSuffix] = splitAffixes(negative, system);
    p.negPrefix = negPrefix;
    p.negSuffix = negSuffix;
  } else {
    p.negPrefix = system.minus + prefix;
    p.negSuffix = suffix;
  }
  std::string_view numberPart = number;
  std::string_view integerPart = numberPart;
  if (size_t dot = numberPart.find('.'); dot != std::string_view::npos) {
    integerPart = numberPart.substr(0, dot);
    p.maxFrac = int(numberPart.size() - dot - 1);
  }
  // Group sizes are distances between separators. In #,##,##0 the last comma is at 4 and the one
  // before at 1, so primary is 8 - 4 - 1 = 3 and secondary is 4 - 1 - 1 = 2.
  if (size_t comma = integerPart.rfind(','); comma != std::string_view::npos) {
    p.primary = int(integerPart.size() - comma - 1);
    p.secondary = p.primary;
    // With the only comma at index 0 the search finds that same comma again, and the comma > 0
    // test discards it.
    if (size_t before = integerPart.rfind(',', comma == 0 ? 0 : comma - 1);
        comma > 0 && before != std::string_view::npos) {
      p.secondary = int(comma - before - 1);
    }
  }
  for (char c : integerPart) p.minInt += c == '0';
  return p;
}

std::tuple<bool, std::string, std::string> splitDecimal(std::string_view decimal) {
  bool negative = false;
  if (!decimal.empty() && decimal.front() == '-') {
    negative = true;
    decimal.remove_prefix(1);
  } else if (!decimal.empty() && decimal.front() == '+') {
    decimal.remove_prefix(1);
  }
  std::string_view integer = decimal;
  std::string_view fraction;
  if (size_t dot = decimal.find('.'); dot != std::string_view::npos) {
    integer = decimal.substr(0, dot);
    fraction = decimal.substr(dot + 1);
  }
  // Leading zeros go so that digit counts are true for grouping: +0012.50 gives 12 and 50, while
  // .5 gives 0 and 5.
  size_t nonZero = integer.find_first_not_of('0');
  integer = nonZero == std::string_view::npos ? std::string_view() : integer.substr(nonZero);
  return {negative, integer.empty() ? std::string("0") : std::string(integer),
          std::string(fraction)};
}

std::pair<std::string, std::string> shiftLeft(std::string integer, std::string fraction,
                                              int count) {
  for (int i = 0; i < count; ++i) {
    if (fraction.empty()) {
      integer += '0';
    } else {
      integer += fraction.front();
      fraction.erase(0, 1);
    }
  }
  // Digits moved over from a small fraction can lead with zeros: 0.256 shifted by 2 gives 025, cut
  // to 25, with 6 left as the fraction.
  size_t nonZero = integer.find_first_not_of('0');
  integer = nonZero == std::string::npos ? "0" : integer.substr(nonZero);
  return {std::move(integer), std::move(fraction)};
}

// The sign is not passed in, so -2.5 and 2.5 round to the same digits. A fraction that already
// fits is returned unpadded.
std::pair<std::string, std::string> roundDigits(std::string integer, std::string fraction,
                                                int position, bool halfEven) {
  if (position < 0) position = 0;
  const size_t p = size_t(position);
  if (fraction.size() <= p) return {std::move(integer), std::move(fraction)};
  const char d = fraction[p];
  bool up = d > '5';
  if (d == '5') {
    up = true;
    // Half even applies only to an exact tie: 2.5 stays 2 and 3.5 becomes 4, but 2.51 is past the
    // half and becomes 3.
    bool restZero = fraction.find_first_not_of('0', p + 1) == std::string::npos;
    if (halfEven && restZero) {
      char previous = p > 0 ? fraction[p - 1] : (integer.empty() ? '0' : integer.back());
      up = (previous - '0') % 2 == 1;
    }
  }
  fraction.resize(p);
  if (!up) return {std::move(integer), std::move(fraction)};
  // Joining both parts lets a carry cross the point. 999.9999 at three digits becomes 999999, then
  // 1000000; cutting three digits from the end gives 1000 and 000.
  std::string digits = integer + fraction;
  size_t i = digits.size();
  while (i > 0) {
    --i;
    if (digits[i] != '9') {
      ++digits[i];
      break;
    }
    digits[i] = '0';
    if (i == 0) digits.insert(digits.begin(), '1');
  }
  // With no integer digits and position 0 there is nothing to increment, so the carry itself is
  // the result.
  if (digits.empty()) digits = "1";
  const size_t integerLength = digits.size() - p;
  return {digits.substr(0, integerLength), digits.substr(integerLength)};
}

}  // namespace orvo::i18n::detail
