#pragma once

// The shared wording of times, durations, card lines and model names, so
// that every page says "5m ago", "2 hr 1 min", "Allow this command?" or
// "Opus 4.1" alike, and the markdown style of agent output in the current
// palette. Every text comes from the message catalog in the current
// language, so it follows a language switch on the next frame.
//
//   ui::Text(ctx, relativeText(task.UpdatedAt, app.now()));
//   ui::Text(ctx, modelName(seat.Model, seat.Label));
//
// Times given as numbers are Unix milliseconds (0 or less: no time);
// durations are milliseconds. Local times come from base::LocalTimeOf, the
// process's time zone.
//
// Thread contract: pure functions of their arguments, the catalog and the
// current locale; any thread, except markdownTheme, which reads the
// current colour theme (UI thread).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/time_layout.h"

namespace kuvo::appstate {
struct Card;
}  // namespace kuvo::appstate
namespace kuvo::zibapi {
struct Event;
struct Seat;
}  // namespace kuvo::zibapi
namespace orvo::markdown {
struct Theme;
}  // namespace orvo::markdown
namespace orvo::ui {
struct Theme;
}  // namespace orvo::ui

namespace kuvo::mac {

// ---- Times ----

// The Unix-millisecond instant, held to the years a base::TimePoint names
// (1677 to 2262): an engine's time beyond them stands at their end.
base::TimePoint instantOfUnixMs(int64_t ms);
// The Unix-millisecond instant in local time, for an instant of any year.
base::LocalTime localTimeOfUnixMs(int64_t ms);

// t written with the catalog's clock layout ("3:04 PM", or "15:04").
std::string clockOf(const base::LocalTime& t);
// t written with layout after its first "15:04" became the clock layout.
std::string stampOf(const base::LocalTime& t, std::string_view layout);
// clockOf of the instant in local time; empty for 0 or less.
std::string clockText(int64_t ms);
// How long before now the instant was: "now" under a minute (also for a
// future instant), then minutes, hours, days, and from 7 days a local date
// ("Mar 12", with the year when it differs from now's). Empty for 0 or less.
std::string relativeText(int64_t ms, base::TimePoint now);
// The instant after now at which relativeText(ms, ...) next reads otherwise,
// so that a view showing it asks for a frame then and not before; none for
// 0 or less, and none once it shows a date.
std::optional<base::TimePoint> relativeTextTurn(int64_t ms, base::TimePoint now);
// Until when a view that keeps relativeText(ms, now) may show it: its turn,
// or for a date, which has none, a minute on, so that the year it leaves
// out follows the clock.
base::TimePoint relativeTextHolds(std::optional<base::TimePoint> turn, base::TimePoint now);
// The Unix-millisecond instant in local time, formatted for the current
// language with a date skeleton such as "MMMdjm".
std::string skeletonDate(int64_t ms, std::string_view skeleton);
// Both on the same calendar day.
bool sameDay(const base::LocalTime& a, const base::LocalTime& b);
// "Valid until <clock>" while the instant is after now, else "Expired";
// empty for 0 or less.
std::string expiryText(int64_t ms, base::TimePoint now);
// The instant after now at which expiryText(ms, ...) reads "Expired"; none
// once it does or for 0 or less.
std::optional<base::TimePoint> expiryTextTurn(int64_t ms, base::TimePoint now);
// The start of the local calendar day after now's, where texts that say
// "today" or leave out the date read otherwise; the clock's last instant
// when that day starts past it.
base::TimePoint nextLocalDay(base::TimePoint now);
// A duration in seconds, minutes, or hours and minutes ("2 hr 1 min").
std::string elapsedText(int64_t ms);
// As elapsedText, but under an hour with minutes and seconds ("1 min 30 sec").
std::string tookText(int64_t ms);
// text with every run of white space made one space, without leading or
// trailing space.
std::string collapsedLine(std::string_view text);
// The language dates are written in: the current locale, or the catalog's
// source language when none is set.
std::string formatLanguage();

// ---- Cards and events ----

// The question an approval of tool asks; the tool name is matched exactly.
std::string approvalTitle(std::string_view tool);
// The word on a settled card: the note without its leading symbols when any
// text is left, else the word for the outcome.
std::string outcomeText(std::string_view outcome, std::string_view note, bool approval);
// text trimmed, without its leading characters that are neither letters nor
// decimal digits, trimmed again.
std::string stripLeadingSymbols(std::string_view text);
// The three lines of a needs-you card.
std::string cardSource(const appstate::Card& card);
std::string cardHeading(const appstate::Card& card);
std::string cardSummary(const appstate::Card& card);
// One-line summaries of conversation events.
std::string cardLine(const zibapi::Event& event);
std::string settledLine(const zibapi::Event& event);
std::string sessionLine(const zibapi::Event& event);
// Who a task timeline entry is from.
std::string timelineLabel(std::string_view from);

// ---- Model names ----

// "Opus 4.1", "GPT-5-Codex"; fallback for an absent id or one of no known
// form.
std::string modelName(const std::optional<std::string>& id, std::string_view fallback);
// modelName, then " · " and the effort when one is given and not empty.
std::string modelEffort(const std::optional<std::string>& id,
                        const std::optional<std::string>& effort, std::string_view fallback);
// The seat's label (its name when the label is blank), then " · " and its
// effort when one is given and not empty.
std::string seatLabelEffort(const zibapi::Seat& seat);
// seatShort of the seat, then the effort in the same way.
std::string seatShortEffort(const zibapi::Seat& seat);

// ---- Markdown ----

// The markdown view's theme for a toolkit theme in the current colour
// theme's palette. A new value on every call.
orvo::markdown::Theme markdownTheme(const orvo::ui::Theme& theme);

}  // namespace kuvo::mac
