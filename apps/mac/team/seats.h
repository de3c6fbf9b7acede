#pragma once

// Pieces of the Seats tab that other pages share: the titled section frame,
// the model options a seat offers, the words of quota windows, efforts and
// hand-off spans. The views that change a seat (the hand-off switch, the
// model menu) are App's (app.h).
//
//   seatSection(ctx, locales::SeatsTitle(), note, [&] { ... });
//   for (const zibapi::ModelOption& o : seatModelOptions(claude, codex, perSeat, seat)) ...
//   auto [usage, reset] = quotaText(window, app.now());
//
// Times are Unix milliseconds shown in the process's local time zone; "now"
// is handed in, read once per frame from App's clock.
//
// Thread contract: the text functions are pure (any thread); seatSection
// runs on the UI thread inside a build pass.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "base/clock.h"

namespace orvo::ui {
class Context;
}

namespace kuvo::mac {

// The title and the note when there is one, as a section opens; for a
// section whose box a virtualised list draws a row at a time.
void seatSectionHead(const orvo::ui::Context& ctx, std::string_view title, std::string_view note);
// The title, the note when there is one, then content in a group box.
void seatSection(const orvo::ui::Context& ctx, std::string_view title, std::string_view note,
                 const std::function<void()>& content);

using modelOptions = std::optional<std::vector<zibapi::ModelOption>>;
// The seat's own list when the per-seat map has one; for a local or "zoz"
// seat its model alone; else the agent's list, with the seat's model put
// first when the list lacks it.
std::vector<zibapi::ModelOption> seatModelOptions(
    const modelOptions& claude, const modelOptions& codex,
    const std::optional<std::map<std::string, modelOptions>>& perSeat, const zibapi::Seat& seat);

// "5 hours" and "Weekly" for the windows the engine names "5h" and "week";
// any other name as it stands.
std::string quotaWindow(std::string_view window);
// The usage ("42% used") and the reset ("Resets 3:00 PM", "Resets tomorrow
// 9:00 AM", or with a date); once the reset has passed, "Reset" and nothing.
std::pair<std::string, std::string> quotaText(const zibapi::QuotaWindow& quota,
                                              base::TimePoint now);
// "As of …" for a reading more than 30 minutes old; empty for a fresh one or
// a reading time of 0 or less.
std::string quotaAge(int64_t readAt, base::TimePoint now);
// The instants after now at which quotaText and quotaAge next may read
// otherwise (a reset passing, the age showing, a local midnight); none once
// they stay as they are.
std::optional<base::TimePoint> quotaTextTurn(const zibapi::QuotaWindow& quota, base::TimePoint now);
std::optional<base::TimePoint> quotaAgeTurn(int64_t readAt, base::TimePoint now);

// A span the hand-offs can be switched off for.
struct dispatchSpan {
  std::string key;  // "midnight", "2h" or "forever"
  std::string label;
};
std::vector<dispatchSpan> dispatchSpans();
// The span an off switch's end stands for: none "forever", a local midnight
// "midnight", anything else "2h".
std::string spanOf(const std::optional<int64_t>& until);
// When switched-off hand-offs come back: "Until midnight", "Until 3:00 PM",
// with a date when not today, or "Until I turn it on".
std::string untilText(const std::optional<int64_t>& until, base::TimePoint now);
// The instant after now at which untilText next may read otherwise; none
// once it stays as it is.
std::optional<base::TimePoint> untilTextTurn(const std::optional<int64_t>& until,
                                             base::TimePoint now);

// The word of an effort key ("Extra high" for "xhigh"); an unknown key as it stands.
std::string effortLabel(std::string_view effort);
// What a seat's model chip reads: for a local or "zoz" seat its option's
// label, else the model's name with the effort.
std::string modelChipLabel(const zibapi::Seat& seat,
                           const std::vector<zibapi::ModelOption>& options);

}  // namespace kuvo::mac
