/*
 * Turns instants, durations, cards, events and model ids into the short texts that views draw,
 * worded by the message catalog. Time texts go from Unix milliseconds through seconds to local
 * time, and zero or negative instants mostly give an empty text. Functions ending in Turn repeat
 * the thresholds of the text they belong to, so the two must change together. The clock texts are
 * kept in two small per-thread tables, one for local times and one for their wording, each checked
 * against a version so that a zone or language change is noticed. Cards and model names go through
 * ordered fallbacks, where the first usable text wins.
 */
#include "apps/mac/views/formatting.h"

#include <fmt/format.h>
#include <re2/re2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <optional>
#include <vector>

#include "apps/mac/internal/appstate/records.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "apps/mac/internal/zibapi/records/records_pending.h"
#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "apps/mac/locales/catalog.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/views/patterns.h"
#include "apps/mac/views/seat_names.h"
#include "base/local_zone.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/i18n/catalog.h"
#include "orvo/i18n/date.h"
#include "orvo/ui/markdown/theme.h"
#include "orvo/ui/style/theme.h"

namespace kuvo::mac {

namespace {

constexpr int64_t kRelativeMinute = 60 * 1000;
constexpr int64_t kRelativeHour = 60 * kRelativeMinute;
constexpr int64_t kRelativeDay = 24 * kRelativeHour;

// The Unix milliseconds a base::TimePoint names, whose nanoseconds a
// millisecond count past these would overflow.
constexpr int64_t kEarliestUnixMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(base::TimePoint::min().time_since_epoch())
        .count();
// The cast drops the fraction toward zero, so both bounds lie just inside the clock's range and
// convert back to nanoseconds without overflow.
constexpr int64_t kLatestUnixMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(base::TimePoint::max().time_since_epoch())
        .count();

constexpr int64_t kLatestUnixSeconds =
    std::chrono::duration_cast<std::chrono::seconds>(base::TimePoint::max().time_since_epoch())
        .count();

// Floors rather than truncates, so an instant before 1970 falls in the second that contains it: -1
// ms gives second -1, not 0. It never passes through nanoseconds, which is why years outside
// base::TimePoint's range work.
std::chrono::sys_seconds unixSecondsOf(int64_t ms) {
  return std::chrono::floor<std::chrono::seconds>(
      std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(ms)));
}

int64_t unixMsOf(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// The instant as the date formatter takes it: in the local zone.
orvo::i18n::ZonedTime zonedLocalOf(int64_t ms) {
  orvo::i18n::ZonedTime zoned;
  zoned.Time = unixSecondsOf(ms);
  // The offset is looked up for this very instant, not for now, so a summer date shown in winter
  // keeps its summer offset.
  zoned.OffsetSeconds = static_cast<int>(base::LocalTimeOf(zoned.Time).offsetSeconds);
  return zoned;
}

// Whole seconds of a duration, toward zero; 0 for a negative one.
int64_t wholeSecondsOf(int64_t ms) { return ms < 0 ? 0 : ms / 1000; }

bool blankAfterTrim(std::string_view text) { return base::TrimSpace(text).empty(); }

// text with every letter in lower case.
std::string lowerCasedID(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    base::DecodedRune r = base::DecodeRune(text.substr(i));
    // A byte that is not valid UTF-8 decodes as the error rune with width 1 and is copied as it
    // stands. A real U+FFFD is three bytes wide and takes the other branch.
    if (r.rune == base::kRuneError && r.width == 1) {
      out += text[i];
    } else {
      base::AppendRune(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(r.rune))));
    }
    i += r.width;
  }
  return out;
}

// The name is taken by value and extended in place; an absent or empty effort leaves it without a
// dangling separator.
std::string withEffortSuffix(std::string name, const std::optional<std::string>& effort) {
  if (effort && !effort->empty()) name += " · " + *effort;
  return name;
}

}  // namespace

std::string collapsedLine(std::string_view text) {
  std::string out;
  bool gap = false;
  size_t i = 0;
  while (i < text.size()) {
    base::DecodedRune r = base::DecodeRune(text.substr(i));
    if (base::IsSpace(r.rune)) {
      // White space is only remembered here, and written once a later character needs it. Leading
      // space is dropped because out is still empty, and trailing space because nothing follows: "
      // a \n b " gives "a b".
      gap = !out.empty();
    } else {
      if (gap) out += ' ';
      gap = false;
      out.append(text.substr(i, r.width));
    }
    i += r.width;
  }
  return out;
}

// ---- Times ----

base::TimePoint instantOfUnixMs(int64_t ms) {
  // The clamp has to come before the conversion, since turning milliseconds into nanoseconds
  // multiplies by a million and would overflow for far-off values.
  return base::TimePoint(std::chrono::milliseconds(std::clamp(ms, kEarliestUnixMs, kLatestUnixMs)));
}

base::LocalTime localTimeOfUnixMs(int64_t ms) { return base::LocalTimeOf(unixSecondsOf(ms)); }

// A list shows the same few times frame after frame, and wording one takes
// a catalog lookup and a layout's formatting: the words of each are kept per
// thread, by minute of the day, under the language and catalogs they were
// worded in.
std::string clockOf(const base::LocalTime& t) {
  struct worded {
    base::LocalTime t;
    std::string locale;
    uint64_t catalogs = 0;
    std::string text;
  };
  constexpr size_t kKept = 64;
  thread_local std::array<std::optional<worded>, kKept> kept;
  std::string locale = orvo::i18n::Locale();
  const uint64_t catalogs = orvo::i18n::CatalogVersion();
  // Minutes 64 apart share a slot: 10:05 is minute 605 and 11:09 is minute 669, and both leave 29.
  // The newer one simply replaces the older, so the table never grows.
  std::optional<worded>& w = kept[static_cast<size_t>(t.hour * 60 + t.minute) % kKept];
  // The slot number proves nothing by itself, so the whole local time is compared along with the
  // language and the catalog version. A mismatch in one of them words the text again.
  if (!w || w->t != t || w->catalogs != catalogs || w->locale != locale) {
    w = worded{.t = t,
               .locale = std::move(locale),
               .catalogs = catalogs,
               .text = base::FormatLayout(locales::FormatClock(), t)};
  }
  return w->text;
}

std::string stampOf(const base::LocalTime& t, std::string_view layout) {
  std::string replaced(layout);
  // Only the first "15:04" is replaced; a layout without one is used as given. With the clock
  // layout "3:04 PM", "Jan 2 15:04" becomes "Jan 2 3:04 PM".
  if (size_t at = replaced.find("15:04"); at != std::string::npos) {
    replaced.replace(at, 5, locales::FormatClock());
  }
  return base::FormatLayout(replaced, t);
}

std::string clockText(int64_t ms) {
  if (ms <= 0) return "";
  // A row's time is shown in every frame: its local time is kept by the
  // instant's second and the zone's version, which moves whenever the zone
  // is read again, so that a time already shown is not worked out again.
  struct looked {
    int64_t second = 0;
    uint64_t zone = 0;
    base::LocalTime t;
  };
  constexpr size_t kKept = 64;
  thread_local std::array<std::optional<looked>, kKept> kept;
  // Plain division is enough because ms is positive here, and it agrees with the floor in
  // unixSecondsOf. Instants within one second share an entry.
  const int64_t second = ms / 1000;
  const uint64_t zone = base::LocalZoneVersion();
  // The unsigned product wraps by design, and the shift keeps its top 6 bits, giving a slot from 0
  // to 63. The shift and kKept belong together: a smaller table with the same shift would be
  // indexed past its end.
  std::optional<looked>& l =
      kept[static_cast<size_t>((static_cast<uint64_t>(second) * 0x9E3779B97F4A7C15ull) >> 58)];
  if (!l || l->second != second || l->zone != zone) {
    l = looked{.second = second, .zone = zone, .t = localTimeOfUnixMs(ms)};
  }
  return clockOf(l->t);
}

std::string relativeText(int64_t ms, base::TimePoint now) {
  if (ms <= 0) return "";
  // Negative for a future instant, which the first test below therefore words as "now".
  int64_t d = unixMsOf(now) - ms;
  if (d < kRelativeMinute) return locales::FormatNow();
  if (d < kRelativeHour) return locales::FormatMinutesAgo(d / kRelativeMinute);
  if (d < kRelativeDay) return locales::FormatHoursAgo(d / kRelativeHour);
  // Whole days, rounded down: 3 days 5 hours is 77 hours, and 77 / 24 gives 3. The limit above
  // keeps the result between 1 and 6.
  if (d < 7 * kRelativeDay) return locales::FormatDaysAgo(d / kRelativeHour / 24);
  // Both years are local ones, so around New Year the year appears or disappears by the reader's
  // calendar, not by UTC.
  bool thisYear = localTimeOfUnixMs(ms).year == base::LocalTimeOf(now).year;
  orvo::i18n::DateOptions options;
  options.Skeleton = thisYear ? "MMMd" : "yMMMd";
  return orvo::i18n::FormatDate(formatLanguage(), zonedLocalOf(ms), options);
}

std::optional<base::TimePoint> relativeTextTurn(int64_t ms, base::TimePoint now) {
  if (ms <= 0) return std::nullopt;
  const int64_t d = unixMsOf(now) - ms;
  // "now" lasts until a minute after the instant, a future one included;
  // for one past the clock's last instant, as long as the clock runs.
  if (d < kRelativeMinute) {
    // Written as a subtraction from the limit because ms + kRelativeMinute could overflow for a
    // huge ms.
    if (ms > kLatestUnixMs - kRelativeMinute) return std::nullopt;
    return instantOfUnixMs(ms + kRelativeMinute);
  }
  // The step is the unit relativeText is counting in at this age, so these limits must match the
  // ones there.
  int64_t step = kRelativeDay;
  if (d < kRelativeHour) {
    step = kRelativeMinute;
  } else if (d < kRelativeDay) {
    step = kRelativeHour;
  } else if (d >= 7 * kRelativeDay) {
    return std::nullopt;
  }
  // The next whole multiple of the step after d, which is later than now even when d is an exact
  // multiple. At 150,000 ms of age the step is a minute, so the turn is at (2 + 1) * 60,000 =
  // 180,000 ms, 30 seconds away. The last minute, hour or day of a range ends exactly where the
  // next wording begins.
  return instantOfUnixMs(ms + (d / step + 1) * step);
}

base::TimePoint relativeTextHolds(std::optional<base::TimePoint> turn, base::TimePoint now) {
  return turn ? *turn : now + std::chrono::minutes(1);
}

std::string skeletonDate(int64_t ms, std::string_view skeleton) {
  orvo::i18n::DateOptions options;
  options.Skeleton = std::string(skeleton);
  return orvo::i18n::FormatDate(formatLanguage(), zonedLocalOf(ms), options);
}

bool sameDay(const base::LocalTime& a, const base::LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

std::string expiryText(int64_t ms, base::TimePoint now) {
  if (ms <= 0) return "";
  // An instant equal to now already counts as expired. expiryTextTurn uses the same comparison, so
  // a frame drawn at the turn it returns shows the new text.
  if (ms > unixMsOf(now)) return locales::FormatExpiresAt(clockText(ms));
  return locales::FormatExpired();
}

std::optional<base::TimePoint> expiryTextTurn(int64_t ms, base::TimePoint now) {
  if (ms <= 0 || ms <= unixMsOf(now)) return std::nullopt;
  return instantOfUnixMs(ms);
}

base::TimePoint nextLocalDay(base::TimePoint now) {
  const base::LocalTime today = base::LocalTimeOf(now);
  // By the zone's calendar rather than 24 hours on, which a daylight-saving
  // change would skew; mktime carries the day over the month's end.
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0. The hour, minute and second stay 0 from the
  // initialiser, which makes this midnight; 31 January gives day 32, which mktime reads as 1
  // February.
  tm.tm_year = today.year - 1900;
  tm.tm_mon = today.month - 1;
  tm.tm_mday = today.day + 1;
  // A negative value lets mktime work out whether daylight saving applies on that day; a fixed 0
  // or 1 could put midnight an hour off.
  tm.tm_isdst = -1;
  const std::time_t next = std::mktime(&tm);
  // The day after the clock's last one (that of an engine's time from far
  // ahead, held to it) starts past what its nanoseconds hold, which the
  // conversion overflowed into a time in 1677.
  if (next > kLatestUnixSeconds) return base::TimePoint::max();
  return base::TimePoint(std::chrono::seconds(next));
}

// Rounds down at each unit and drops what is smaller: 59,999 ms is 59 seconds, 90,000 ms is 1
// minute, and 3,660,000 ms is 1 hour 1 minute. A negative duration reads as 0 seconds.
std::string elapsedText(int64_t ms) {
  int64_t s = wholeSecondsOf(ms);
  if (s < 60) return locales::FormatSeconds(s);
  if (s < 3600) return locales::FormatMinutes(s / 60);
  int64_t h = s / 3600;
  int64_t m = (s % 3600) / 60;
  if (m != 0) return locales::FormatHoursMinutes(h, m);
  return locales::FormatHours(h);
}

std::string tookText(int64_t ms) {
  int64_t s = wholeSecondsOf(ms);
  if (s < 60) return locales::FormatSeconds(s);
  // From an hour on the seconds no longer matter, so the wording is left to elapsedText. Below
  // that, 90,000 ms gives 1 minute 30 seconds, and 120,000 ms just 2 minutes.
  if (s >= 3600) return elapsedText(ms);
  if (s % 60 != 0) return locales::FormatMinutesSeconds(s / 60, s % 60);
  return locales::FormatMinutes(s / 60);
}

std::string formatLanguage() {
  std::string language = orvo::i18n::Locale();
  if (!language.empty()) return language;
  // Locale() may be empty when no language is set, and the date formatter is given the catalog's
  // source language then, so that dates match the messages around them.
  return locales::AppCatalog()->Source();
}

// ---- Cards and events ----

std::string approvalTitle(std::string_view tool) {
  if (tool.empty()) return locales::FormatApproveStep();
  if (tool == "Read") return locales::FormatApproveRead();
  if (tool == "Bash") return locales::FormatApproveCommand();
  if (tool == "Edit" || tool == "Write" || tool == "MultiEdit" || tool == "NotebookEdit") {
    return locales::FormatApproveEdit();
  }
  if (tool == "WebFetch") return locales::FormatApproveWeb();
  // Tools not listed above are named in the question. The comparisons are case-sensitive, so
  // "bash" ends up here too.
  return locales::FormatApproveTool(tool);
}

std::string outcomeText(std::string_view outcome, std::string_view note, bool approval) {
  // A note with words in it wins over every outcome. One made only of symbols strips to nothing
  // and falls through to the words below.
  if (std::string text = stripLeadingSymbols(note); !text.empty()) return text;
  if (outcome == "used" || outcome == "approved") return locales::FormatApproved();
  if (outcome == "rejected") return locales::FormatRejected();
  if (outcome == "answered") return locales::FormatAnswered();
  if (outcome == "ended") return locales::FormatEnded();
  if (outcome == "voided") {
    return approval ? locales::FormatApprovalVoided() : locales::FormatVoided();
  }
  if (outcome == "expired") {
    return approval ? locales::FormatApprovalExpired() : locales::FormatQuestionExpired();
  }
  // An unknown or empty outcome still gets a neutral word, so a settled card is never left without
  // text.
  return locales::FormatHandled();
}

std::string stripLeadingSymbols(std::string_view text) {
  std::string_view rest = base::TrimSpace(text);
  // Drops whole characters, not bytes, so a multi-byte symbol is never cut in half: "✓ Allowed"
  // becomes "Allowed". Letters and digits of other scripts also stop the loop.
  while (!rest.empty()) {
    base::DecodedRune r = base::DecodeRune(rest);
    auto c = static_cast<UChar32>(r.rune);
    bool wordStart =
        !(r.rune == base::kRuneError && r.width == 1) && (u_isalpha(c) || u_isdigit(c));
    if (wordStart) break;
    rest.remove_prefix(r.width);
  }
  return std::string(base::TrimSpace(rest));
}

std::string cardSource(const appstate::Card& card) {
  const zibapi::PendingItem& item = card.Item;
  if (item.Target == "approval" && item.Approval && item.Approval->Task) {
    return locales::FormatTask(std::to_string(*item.Approval->Task));
  }
  // A plan's header is not shown, and neither is a blank one; both get the plain name. An approval
  // without a task number also passes through here.
  if (item.Question && item.Question->Kind != "plan" &&
      !blankAfterTrim(item.Question->Item.Header)) {
    return "Kuvo · " + std::string(base::TrimSpace(item.Question->Item.Header));
  }
  return "Kuvo";
}

std::string cardHeading(const appstate::Card& card) {
  const zibapi::PendingItem& item = card.Item;
  // The first text that is not blank wins: the label, then the summary, then a question made from
  // the tool name.
  if (item.Target == "approval" && item.Approval) {
    if (std::string_view label = base::TrimSpace(item.Approval->Label); !label.empty()) {
      return std::string(label);
    }
    if (std::string_view summary = base::TrimSpace(item.Approval->Summary); !summary.empty()) {
      return std::string(summary);
    }
    return approvalTitle(item.Approval->Tool);
  }
  if (item.Question) return item.Question->Item.Question;
  return locales::FormatNeedsYou();
}

std::string cardSummary(const appstate::Card& card) {
  if (!card.Item.Approval) return "";
  std::string summary(base::TrimSpace(card.Item.Approval->Summary));
  // When the label is blank, cardHeading already shows the summary, and repeating it would print
  // the same line twice. The comparison works because both sides trim the summary.
  if (summary.empty() || summary == cardHeading(card)) return "";
  return summary;
}

std::string cardLine(const zibapi::Event& event) {
  if (event.Type == "approval") return locales::FormatWaitingApproval();
  if (event.Type == "question") {
    if (event.Question && event.Question->Kind == "plan") return locales::FormatWaitingPlan();
    return locales::FormatQuestion();
  }
  return locales::FormatWaitingAction();
}

std::string settledLine(const zibapi::Event& event) {
  if (event.Type == "approval" && event.Approval && !event.Approval->Summary.empty()) {
    std::string line = collapsedLine(event.Approval->Summary);
    if (event.Approval->Task) {
      std::string mark = "#" + std::to_string(*event.Approval->Task);
      // The number is added only when the summary does not already mention it: task 12 with
      // "Deploy site" gives "#12 Deploy site", while "Deploy #12" stays as it is.
      if (line.find(mark) == std::string::npos) line = fmt::format("{} {}", mark, line);
    }
    return line;
  }
  if (event.Type == "question" && event.Question &&
      !blankAfterTrim(event.Question->Item.Question)) {
    return collapsedLine(event.Question->Item.Question);
  }
  // An event without usable text of its own falls back to the general line for its type.
  return cardLine(event);
}

std::string sessionLine(const zibapi::Event& event) {
  if (event.Reason == "new") return locales::FormatNewSession();
  if (event.Reason == "idle") return locales::FormatIdleSession();
  if (event.Reason == "context") return locales::FormatLongSession();
  return locales::FormatSession();
}

std::string timelineLabel(std::string_view from) {
  if (from == "zib") return "Kuvo";
  if (from == "report") return locales::FormatReport();
  if (from == "review") return locales::FormatReportReview();
  // An unknown sender is labelled as a note instead of showing its raw identifier.
  return locales::FormatNote();
}

// ---- Model names ----

std::string modelName(const std::optional<std::string>& id, std::string_view fallback) {
  if (!id) return std::string(fallback);
  // Trimming and lowering first lets the tests below be written for one spelling, so " GPT-5 " is
  // recognised too. The original id is not used again: an unrecognised one gives the fallback, not
  // the id.
  std::string lower = lowerCasedID(base::TrimSpace(*id));
  std::string family, major, minor;
  if (RE2::FullMatch(lower, claudeModelPattern(), &family, &major, &minor)) {
    std::string name = family;
    // This arithmetic capitalises only a to z, so the pattern has to capture a family that begins
    // with such a letter. With "opus", "4" and "1" the result is "Opus 4.1"; the minor number is
    // written only after a major one.
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    if (!major.empty()) {
      name += " " + major;
      if (!minor.empty()) name += "." + minor;
    }
    return name;
  }
  constexpr std::string_view kGPT = "gpt-";
  // A bare "gpt-" has nothing to name and takes the fallback.
  if (lower.starts_with(kGPT) && lower.size() > kGPT.size()) {
    std::string name = "GPT";
    std::string_view rest = std::string_view(lower).substr(kGPT.size());
    // Goes through the parts between dashes, capitalising those that begin with a letter:
    // "gpt-5-codex" adds "-5" and then "-Codex". At the last part find returns npos, so substr
    // takes the rest and the loop ends after adding it.
    while (true) {
      size_t dash = rest.find('-');
      std::string part(rest.substr(0, dash));
      if (!part.empty() && part[0] >= 'a' && part[0] <= 'z') {
        part[0] = static_cast<char>(part[0] - 'a' + 'A');
      }
      name += "-" + part;
      if (dash == std::string_view::npos) break;
      rest.remove_prefix(dash + 1);
    }
    return name;
  }
  return std::string(fallback);
}

std::string modelEffort(const std::optional<std::string>& id,
                        const std::optional<std::string>& effort, std::string_view fallback) {
  return withEffortSuffix(modelName(id, fallback), effort);
}

std::string seatLabelEffort(const zibapi::Seat& seat) {
  // Trimming is only for the blank test; a label that has text is shown exactly as stored.
  return withEffortSuffix(blankAfterTrim(seat.Label) ? seat.Name : seat.Label, seat.Effort);
}

std::string seatShortEffort(const zibapi::Seat& seat) {
  return withEffortSuffix(seatShort(seat), seat.Effort);
}

// ---- Markdown ----

orvo::markdown::Theme markdownTheme(const orvo::ui::Theme& theme) {
  // Starts from the toolkit's defaults, so whatever is not set below keeps its default for this
  // theme.
  orvo::markdown::Theme md = orvo::markdown::DefaultTheme(theme);
  const themeEntry& entry = themes()[currentTheme()];
  // The toolkit theme decides only between light and dark; the colours come from the app's own
  // current theme. That choice is read on each call, so a result kept across a theme switch still
  // has the old colours.
  const palette& p = theme.Dark ? entry.dark : entry.light;
  md.FontSize = 14;
  md.LineHeight = 1.5f;
  md.Text = p.ink;
  md.Muted = p.ink2;
  md.Link = p.accent;
  md.Strong = p.inkStrong;
  md.Code = p.ink;
  md.CodeBackground = p.card2;
  md.QuoteBar = p.buttonLine;
  md.QuoteText = p.ink2;
  md.Rule = p.line;
  md.CodeBlockBackground = p.card2;
  md.CodeBlockBorder = p.line;
  md.TableBorder = p.line;
  md.TableHeader = p.card2;
  md.Checkbox = p.accent;
  return md;
}

}  // namespace kuvo::mac
