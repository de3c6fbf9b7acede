/*
 * Chooses the CLDR pattern of a date formatter and builds the formatter around it.
 * NewDateFormatter asks a process-wide cache for the locale and options; for a new pair, build
 * resolves the locale records, datePattern picks a pattern from the styles or the skeleton, and
 * setPattern parses it into items. FormatDate takes the same path and then writes the time.
 */
#include "orvo/i18n/date.h"

#include <tuple>

#include "base/error.h"
#include "orvo/i18n/cldr.h"
#include "orvo/i18n/dtpg.h"
#include "orvo/i18n/formatter_cache.h"
#include "orvo/i18n/number_system.h"

namespace orvo::i18n {

namespace {

constexpr std::string_view kDefaultSkeleton = "yMd";

// Slot offset of a style: the slots run full, long, medium, short.
size_t index(Style style) {
  // A larger value would make the subtraction negative and wrap to a huge offset. kNone passes
  // this check but gives 4, one past the short slot, so callers must rule it out first.
  if (style > Style::kFull) base::Fatal("i18n: a date or time style is above full");
  return size_t(4 - int(style));
}

struct CacheKey {
  std::string locale;
  DateOptions options;

  // Takes in the locale and each option. An option left out would make two different settings
  // compare as equal and share one formatter, so a new field of DateOptions belongs here too.
  auto tie() const {
    return std::tie(locale, options.Date, options.Time, options.Skeleton, options.HourCycle);
  }
  bool operator<(const CacheKey& other) const { return tie() < other.tie(); }
};

detail::FormatterCache<CacheKey, DateFormatter>& formatterCache() {
  // Allocated once and never deleted, so it stays usable while other static objects are destroyed
  // at exit.
  static auto* cache = new detail::FormatterCache<CacheKey, DateFormatter>();
  return *cache;
}

char wantedHour(const detail::LocaleKey& key, int hourCycle) {
  if (hourCycle == 12) return 'h';
  if (hourCycle == 24) return 'H';
  return key.hourCycle;
}

// The first hour letter of a pattern's fields, 0 when it shows no hour.
char firstHourField(std::string_view pattern) {
  for (const detail::PatItem& item : detail::parsePattern(pattern)) {
    if (detail::isHourLetter(item.letter)) return item.letter;
  }
  return 0;
}

// At least one style must be set, because index has no slot for kNone.
std::string stylePattern(const detail::LocaleData& data, Style date, Style time) {
  if (date == Style::kNone) return std::string(data.v[detail::kTimeFormats + index(time)]);
  std::string_view datePart = data.v[detail::kDateFormats + index(date)];
  if (time == Style::kNone) return std::string(datePart);
  std::string_view timePart = data.v[detail::kTimeFormats + index(time)];
  std::string_view combining = data.v[detail::kDateTimeAtFormats + index(date)];
  // The date style, not the time style, selects the joining pattern; the "at" form is preferred
  // and the plain one fills in when it is empty.
  if (combining.empty()) combining = data.v[detail::kDateTimeFormats + index(date)];
  std::string out;
  // Inserted parts go straight to the output and are not scanned again. "{1}, {0}" with "d MMM"
  // and "HH:mm" gives "d MMM, HH:mm".
  for (size_t i = 0; i < combining.size(); ++i) {
    if (combining.substr(i).starts_with("{1}")) {
      out += datePart;
      i += 2;
    } else if (combining.substr(i).starts_with("{0}")) {
      out += timePart;
      i += 2;
    } else {
      out += combining[i];
    }
  }
  return out;
}

std::shared_ptr<const DateFormatter> build(std::string_view locale, const DateOptions& options) {
  auto f = std::make_shared<DateFormatter>();
  const detail::LocaleKey& key = detail::keyOf(locale);
  detail::LocaleData& data = detail::dates(key);
  // The formatter keeps plain pointers to these records and does not own them, so they have to
  // outlive it.
  f->key = &key;
  f->data = &data;
  f->sys = &detail::numbers(data, key.latn);
  f->setPattern(detail::datePattern(key, data, options.Date, options.Time, options.Skeleton,
                                    options.HourCycle));
  return f;
}

}  // namespace

namespace detail {

std::string datePattern(const LocaleKey& key, LocaleData& data, Style date, Style time,
                        std::string_view skeleton, int hourCycle) {
  DatePatternGenerator generator = detail::generator(data);
  // Set on this call's own generator, before any pattern is asked for.
  generator.defaultHour = defaultHour(key);
  char wanted = wantedHour(key, hourCycle);
  if (date != Style::kNone || time != Style::kNone) {
    std::string pattern = stylePattern(data, date, time);
    // The style's own pattern is kept whenever its clock already fits. A forced 24-hour clock on
    // "h:mm a" finds 'h' instead of 'H' and goes on to the generator.
    if (!wanted || time == Style::kNone || firstHourField(pattern) == wanted) return pattern;
    std::string wantedSkeleton = replaceHours(patternSkeleton(pattern), wanted);
    // The hours are replaced a second time because the best match may come back with another hour
    // letter than the one asked for.
    return replaceHours(generator.bestPattern(wantedSkeleton), wanted);
  }
  std::string wantedSkeleton(skeleton.empty() ? kDefaultSkeleton : skeleton);
  // Without a forced cycle, an hour letter written in the skeleton overrides the locale's wish:
  // "Hm" stays on 'H'.
  if (hourCycle == 0) {
    if (size_t at = wantedSkeleton.find_first_of("hHkK"); at != std::string::npos)
      wanted = wantedSkeleton[at];
  }
  if (!wanted) return generator.bestPattern(wantedSkeleton);
  for (char& c : wantedSkeleton) {
    // The placeholder 'j' becomes a real hour letter first, which replaceHours then turns into the
    // wanted one.
    if (c == 'j') c = 'h';
  }
  return replaceHours(generator.bestPattern(replaceHours(wantedSkeleton, wanted)), wanted);
}

}  // namespace detail

void DateFormatter::setPattern(std::string chosen) {
  pattern = std::move(chosen);
  // Parses the stored member, as the argument has been moved from. The flags start from false
  // again so that a second call leaves nothing behind.
  items = detail::parsePattern(pattern);
  hasMin = false;
  hasSec = false;
  for (const detail::PatItem& item : items) {
    hasMin = hasMin || item.letter == 'm';
    hasSec = hasSec || item.letter == 's';
  }
}

std::shared_ptr<const DateFormatter> NewDateFormatter(std::string_view locale,
                                                      const DateOptions& options) {
  // The callback borrows both arguments by reference, so it must run before this call returns.
  return formatterCache().get(CacheKey{std::string(locale), options},
                              [&] { return build(locale, options); });
}

std::string FormatDate(std::string_view locale, const ZonedTime& time, const DateOptions& options) {
  return NewDateFormatter(locale, options)->Format(time);
}

}  // namespace orvo::i18n
