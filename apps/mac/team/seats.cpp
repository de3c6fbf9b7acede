/*
 * Turns seat, quota and hand-off records into the option lists and words the pages show, and draws
 * the titled section around them. Nothing is remembered between calls: the caller passes the
 * current time in, and days are judged in the local zone. Texts that depend on the time have a
 * partner ending in Turn, which gives the next instant at which the text may change, so that a
 * page can ask for a frame just then. The two must keep the same limits and day checks; if only
 * one is changed, a line on screen goes stale.
 */
#include "apps/mac/team/seats.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <initializer_list>
#include <limits>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/views/seat_names.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

constexpr int64_t kSeatMinuteMs = 60 * 1000;
// A fixed span of 86,400,000 ms for measuring distance; calendar days go through seatDayAfter or
// nextLocalDay instead.
constexpr int64_t kSeatDayMs = 24 * 60 * kSeatMinuteMs;

// Drops anything finer than a millisecond, so that now can be compared with the records' stamps.
int64_t seatMsOf(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// The calendar day after t's, by the zone's calendar rather than 24 hours
// later, which a daylight-saving change would skew.
base::LocalTime seatDayAfter(const base::LocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  // May run past the month's end; mktime carries it over, so 31 January gives day 32, which
  // becomes 1 February.
  tm.tm_mday = t.day + 1;
  // Noon stays on the intended day even if the clocks change that night, and -1 below lets mktime
  // work out whether summer time applies.
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  std::time_t next = std::mktime(&tm);
  return base::LocalTimeOf(std::chrono::system_clock::from_time_t(next));
}

std::string seatDate(const base::LocalTime& t) { return stampOf(t, locales::SeatsDateFormat()); }

// The earliest of the instants that lies after now.
std::optional<base::TimePoint> firstAfter(base::TimePoint now,
                                          std::initializer_list<base::TimePoint> instants) {
  std::optional<base::TimePoint> first;
  for (base::TimePoint t : instants) {
    // An instant equal to now doesn't count, or a caller would be sent back to the moment it is
    // already drawing.
    if (t > now && (!first || t < *first)) first = t;
  }
  return first;
}

}  // namespace

void seatSectionHead(const ui::Context& ctx, std::string_view title, std::string_view note) {
  const palette& p = colors(ctx);
  ui::Text(ctx, title).FontSize(13.5f).Bold().TextColor(p.inkStrong);
  if (!note.empty()) ui::Text(ctx, note).FontSize(12.5f).TextColor(p.ink2).LineHeight(1.4f);
}

void seatSection(const ui::Context& ctx, std::string_view title, std::string_view note,
                 const std::function<void()>& content) {
  ui::Column(ctx).Gap(8).FillWidth().Children([&] {
    seatSectionHead(ctx, title, note);
    navGroup(ctx, content);
  });
}

std::vector<zibapi::ModelOption> seatModelOptions(
    const modelOptions& claude, const modelOptions& codex,
    const std::optional<std::map<std::string, modelOptions>>& perSeat, const zibapi::Seat& seat) {
  // An entry for the seat settles the matter even when it holds no list: the result is then empty,
  // with no fall back to the agent's list.
  if (perSeat) {
    if (auto it = perSeat->find(seat.Name); it != perSeat->end()) {
      return it->second.value_or(std::vector<zibapi::ModelOption>{});
    }
  }
  std::string model = seat.Model.value_or("");
  if (seat.Local || seat.Adapter == "zoz") {
    if (model.empty()) return {};
    return {zibapi::ModelOption{.ID = model, .Label = model}};
  }
  // Any adapter other than "codex" that gets this far uses the claude list.
  bool isCodex = seat.Adapter == "codex";
  std::vector<zibapi::ModelOption> list =
      (isCodex ? codex : claude).value_or(std::vector<zibapi::ModelOption>{});
  if (model.empty()) return list;
  if (std::ranges::any_of(list, [&](const zibapi::ModelOption& o) { return o.ID == model; })) {
    return list;
  }
  // The list knows nothing of this model, so it is offered with the full range of efforts, "ultra"
  // for codex alone. A list {x, y} and a seat on m give {m, x, y}, which keeps the current choice
  // in the menu.
  std::vector<std::string> efforts{"low", "medium", "high", "xhigh", "max"};
  if (isCodex) efforts.push_back("ultra");
  std::vector<zibapi::ModelOption> out{zibapi::ModelOption{
      .ID = model, .Label = modelName(seat.Model, model), .Efforts = std::move(efforts)}};
  out.insert(out.end(), list.begin(), list.end());
  return out;
}

std::string quotaWindow(std::string_view window) {
  if (window == "5h") return locales::SeatsFiveHours();
  if (window == "week") return locales::SeatsWeekly();
  return std::string(window);
}

std::pair<std::string, std::string> quotaText(const zibapi::QuotaWindow& quota,
                                              base::TimePoint now) {
  // Rounded to a whole number: 41.6 reads as 42.
  std::string usage = locales::SeatsUsed(fmt::format("{:.0f}", quota.Used));
  if (!quota.ResetsAt) return {usage, ""};
  // The reset instant itself counts as passed. The usage is dropped as well, since it was measured
  // before the reset.
  if (*quota.ResetsAt <= seatMsOf(now)) return {locales::SeatsReset(), ""};
  base::LocalTime at = localTimeOfUnixMs(*quota.ResetsAt);
  base::LocalTime today = base::LocalTimeOf(now);
  if (sameDay(at, today)) return {usage, locales::SeatsResetTime(clockOf(at))};
  if (sameDay(at, seatDayAfter(today))) return {usage, locales::SeatsResetTomorrow(clockOf(at))};
  return {usage, locales::SeatsResetDate(seatDate(at))};
}

std::string quotaAge(int64_t readAt, base::TimePoint now) {
  // A reading exactly 30 minutes old still counts as fresh; quotaAgeTurn adds one millisecond for
  // this reason.
  if (readAt <= 0 || seatMsOf(now) - readAt <= 30 * kSeatMinuteMs) return "";
  base::LocalTime at = localTimeOfUnixMs(readAt);
  if (sameDay(at, base::LocalTimeOf(now))) return locales::SeatsReadTime(clockOf(at));
  return locales::SeatsReadDate(seatDate(at));
}

std::optional<base::TimePoint> quotaTextTurn(const zibapi::QuotaWindow& quota,
                                             base::TimePoint now) {
  if (!quota.ResetsAt || *quota.ResetsAt <= seatMsOf(now)) return std::nullopt;
  // Midnight matters because the wording depends on the day: a reset at 9:00 tomorrow loses its
  // "tomorrow" at midnight, and then turns to "Reset" at 9:00.
  return firstAfter(now, {instantOfUnixMs(*quota.ResetsAt), nextLocalDay(now)});
}

std::optional<base::TimePoint> quotaAgeTurn(int64_t readAt, base::TimePoint now) {
  if (readAt <= 0) return std::nullopt;
  if (seatMsOf(now) - readAt <= 30 * kSeatMinuteMs) {
    // The first millisecond at which quotaAge shows: a reading from 10:00:00.000 gets its age at
    // 10:30:00.001. The min() keeps a huge reading time from overflowing in the sum.
    return instantOfUnixMs(
        std::min(readAt, std::numeric_limits<int64_t>::max() - 30 * kSeatMinuteMs - 1) +
        30 * kSeatMinuteMs + 1);
  }
  // An age shown as a time of day becomes a date at midnight and then stays, hence no further
  // turn.
  if (sameDay(localTimeOfUnixMs(readAt), base::LocalTimeOf(now))) {
    return nextLocalDay(now);
  }
  return std::nullopt;
}

// The keys are the same three that spanOf returns, so the current span can be matched to its
// entry.
std::vector<dispatchSpan> dispatchSpans() {
  return {{"midnight", locales::SeatsMidnight()},
          {"2h", locales::SeatsTwoHours()},
          {"forever", locales::SeatsForever()}};
}

std::string spanOf(const std::optional<int64_t>& until) {
  if (!until) return "forever";
  base::LocalTime t = localTimeOfUnixMs(*until);
  // Milliseconds aren't part of the local time's fields, so they are checked apart: 00:00:00.250
  // gives "2h".
  bool wholeSecond = *until % 1000 == 0;
  if (t.hour == 0 && t.minute == 0 && t.second == 0 && wholeSecond) return "midnight";
  return "2h";
}

std::string untilText(const std::optional<int64_t>& until, base::TimePoint now) {
  if (!until) return locales::SeatsForever();
  base::LocalTime t = localTimeOfUnixMs(*until);
  const int64_t nowMs = seatMsOf(now);
  // Only a midnight still ahead and at most 24 hours away is called midnight; one two days off is
  // shown with its date.
  if (t.hour == 0 && t.minute == 0 && *until > nowMs && *until - nowMs <= kSeatDayMs) {
    return locales::SeatsMidnight();
  }
  if (sameDay(t, base::LocalTimeOf(now))) return locales::SeatsUntilTime(clockOf(t));
  return locales::SeatsUntilDate(seatDate(t));
}

std::optional<base::TimePoint> untilTextTurn(const std::optional<int64_t>& until,
                                             base::TimePoint now) {
  if (!until) return std::nullopt;
  const base::TimePoint end = instantOfUnixMs(*until);
  // A past end's date stays as it is.
  if (end < now && !sameDay(localTimeOfUnixMs(*until), base::LocalTimeOf(now))) {
    return std::nullopt;
  }
  // The text can change when the end comes within 24 hours, when it passes, and when the local day
  // changes. The max() keeps the subtraction from running below the smallest int64_t.
  return firstAfter(
      now, {instantOfUnixMs(std::max(*until, std::numeric_limits<int64_t>::min() + kSeatDayMs) -
                            kSeatDayMs),
            end, nextLocalDay(now)});
}

std::string effortLabel(std::string_view effort) {
  if (effort == "low") return locales::SeatsLow();
  if (effort == "medium") return locales::SeatsMedium();
  if (effort == "high") return locales::SeatsHigh();
  if (effort == "xhigh") return locales::SeatsXhigh();
  if (effort == "max") return locales::SeatsMax();
  if (effort == "ultra") return locales::SeatsUltra();
  return std::string(effort);
}

std::string modelChipLabel(const zibapi::Seat& seat,
                           const std::vector<zibapi::ModelOption>& options) {
  std::string model = seat.Model.value_or("");
  if (seat.Local || seat.Adapter == "zoz") {
    // An option's label comes first, then the bare model ID, and with no model at all a prompt to
    // choose one.
    for (const zibapi::ModelOption& o : options) {
      if (o.ID == model) return o.Label;
    }
    return model.empty() ? locales::SeatsChooseModel() : model;
  }
  std::string label = modelName(seat.Model, seatShort(seat));
  std::string effort = seat.Effort.value_or("");
  // An effort of "xhigh" adds " · Extra high"; without one the name stands alone. The options
  // aren't consulted for these seats.
  if (!effort.empty()) label += " · " + effortLabel(effort);
  return label;
}

}  // namespace kuvo::mac
