/*
 * Turns a progress record into a line of text, a mark and a few relayed lines, and draws them in
 * the main chat's footer between the open cards and the queue, with the composer below.
 * progressText holds the decisions and depends on the record and the time passed in, so the App
 * members only lay out what it returns. Both chatFooter and progressRow call it on each build: the
 * first for whether work is under way, the second for what to show. Nothing is kept here between
 * builds except through App's members, such as the chat draft and the send error.
 */
#include "apps/mac/chat/chat_footer.h"

#include <algorithm>
#include <chrono>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/widgets/chips.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Relayed lines past this many are folded into one counting line: with 8 relayed in total, five
// show and the last line counts 3.
constexpr size_t kShownRelays = 5;
constexpr int64_t kMinute = 60;
constexpr int64_t kHour = 3600;

// Milliseconds since the epoch, the unit of StartedAt and EndedAt, which are subtracted from it or
// from each other.
int64_t footerUnixMs(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

const char* selectWord(bool on) { return on ? "true" : "false"; }

}  // namespace

// Rounds down at every step and treats negative input as zero, so 59,999 ms reads as 59 seconds.
// The precise flag matters only from one minute up to an hour: 125,000 ms gives 2 minutes 5
// seconds with it and 2 minutes without.
std::string m1Duration(int64_t ms, bool precise) {
  int64_t seconds = std::max<int64_t>(0, ms / 1000);
  if (seconds < kMinute) return locales::ChatProgressSeconds(seconds);
  if (seconds < kHour) {
    if (precise && seconds % kMinute != 0) {
      return locales::ChatProgressMinutesSeconds(seconds / kMinute, seconds % kMinute);
    }
    return locales::ChatProgressMinutes(seconds / kMinute);
  }
  // The remainder after whole hours, in minutes: 7,500 s leaves 300 s, hence 2 hours 5 minutes.
  // Seconds are dropped here even when precise is set.
  int64_t minutes = (seconds % kHour) / kMinute;
  if (minutes != 0) return locales::ChatProgressHoursMinutes(seconds / kHour, minutes);
  return locales::ChatProgressHours(seconds / kHour);
}

progressParts progressText(const appstate::Progress& progress, base::TimePoint now) {
  const appstate::Progress& g = progress;
  // A start of zero means no start time; without the test the elapsed time would be counted from
  // the epoch. The clamp covers a start later than now.
  int64_t elapsed = g.StartedAt > 0 ? std::max<int64_t>(0, footerUnixMs(now) - g.StartedAt) : 0;
  int64_t took =
      g.StartedAt > 0 && g.EndedAt > 0 ? std::max<int64_t>(0, g.EndedAt - g.StartedAt) : 0;
  bool timed = g.StartedAt > 0;
  progressParts parts;
  if (g.Phase == "waiting") {
    std::string waiting = g.Waiting && !g.Waiting->Summary.empty() ? g.Waiting->Summary
                                                                   : locales::ChatProgressWaiting();
    parts = {.text = locales::ChatProgressWaitingSince(waiting, selectWord(timed),
                                                       m1Duration(elapsed, false)),
             .mark = "waiting",
             .busy = true};
  } else if (g.Phase == "working") {
    bool recent = g.Step && !g.Step->Summary.empty();
    parts = {
        .text = locales::ChatProgressWorking(selectWord(timed), m1Duration(elapsed, false),
                                             selectWord(recent), recent ? g.Step->Summary : ""),
        .mark = "spinner",
        .busy = true};
  } else if ((g.Phase == "done" || g.Phase == "paused" || g.Phase == "uncertain") &&
             g.Interrupted) {
    // Tested before the plain phases, so an interrupted run that ended as done shows as stopped,
    // not with the check mark.
    parts = {.text = locales::ChatProgressInterrupted(), .mark = "stopped"};
  } else if (g.Phase == "done") {
    parts = {.text = locales::ChatProgressDone(selectWord(took > 0), m1Duration(took, true)),
             .mark = "done"};
  } else if (g.Phase == "paused") {
    parts = {.text = locales::ChatProgressPaused(), .mark = "paused"};
  } else if (g.Phase == "uncertain") {
    parts = {.text = locales::ChatProgressFailed(), .mark = "failed"};
  } else {
    // An unknown phase leaves before the relays are added, so progressRow finds nothing to draw.
    return {};
  }
  const std::vector<std::string>& first = g.Relays.First;
  size_t shown = std::min(kShownRelays, first.size());
  parts.lines.assign(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(shown));
  // Counts against Total, not the size of First, which may hold fewer lines: 5 in First and a
  // Total of 12 give 7 more.
  if (static_cast<int64_t>(shown) < g.Relays.Total) {
    parts.lines.push_back(
        locales::ChatProgressMoreRelays(g.Relays.Total - static_cast<int64_t>(shown)));
  }
  return parts;
}

void App::chatFooter(const ui::Context& ctx, const appstate::Snapshot& snap) {
  bool running = progressText(snap.Progress, now()).busy;
  // Shrinks below its content on a short page, the cards' scroll taking the
  // loss (kPageListAtLeastPercent).
  ui::Column(ctx).FillWidth().MinHeight(0).Padding({0, 28, 16, 28}).Gap(8).Children([&] {
    footerCards(ctx, unlistedChatCards(snap), snap);
    progressRow(ctx, snap);
    zibapi::QueueView main = snap.Queue ? snap.Queue->Main : zibapi::QueueView{};
    queueBar(ctx, main.Paused, main.Waiting, main.Items.value_or(std::vector<zibapi::QueueItem>{}),
             draftRef{&chatDraft, "chat"}, /*taskPage=*/false);
    std::shared_ptr<const zibapi::MainSeat> seat = snap.MainSeat;
    composerView(
        ctx, composer{
                 .draft = {&chatDraft, "chat"},
                 .placeholder = locales::ChatProgressMessage(),
                 .minLines = 2,
                 .maxLines = 8,
                 .autoFocus = true,
                 .chips =
                     [this, &ctx, seat] {
                       fixedChip(ctx, &icons().folder, locales::ChatProgressHome(), false);
                       if (!seat) return;
                       std::string name = seat->Label.empty() ? seat->Seat : seat->Label;
                       fixedChip(ctx, nullptr, modelEffort(seat->Model, seat->Effort, name), false);
                     },
                 .working = snap.Progress.Running(),
                 .stop =
                     [this, running] {
                       // Goes through sendChat, not chatSend, so the stop command skips the
                       // message check and leaves the draft alone.
                       if (running) sendChat("/stop", {});
                     },
                 .enabled = true,
                 .asks = quickAsks(),
                 .attach = true,
                 .send = [this](const std::string& text,
                                const std::vector<std::string>& ids) { chatSend(text, ids); },
             });
    // Set by chatSend when a message is refused; it stays up until chatSend accepts one.
    if (!chatSendErr.empty()) {
      ui::Text(ctx, chatSendErr).FontSize(12.5f).TextColor(colors(ctx).danger);
    }
    dispatchStatus(ctx, zibapi::DispatchOwner{.Kind = "main"}, snap);
  });
}

void App::progressRow(const ui::Context& ctx, const appstate::Snapshot& snap) {
  // The elapsed time is worked out anew on each build; chatPane schedules the next one while
  // progress runs.
  progressParts parts = progressText(snap.Progress, now());
  if (parts.text.empty() && parts.lines.empty()) return;
  const palette& p = colors(ctx);
  ui::Column(ctx).FillWidth().Gap(4).Padding({8, 0, 0, 0}).Children([&] {
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).FillWidth().Children([&] {
      progressMark(ctx, parts.mark, p);
      ui::Text(ctx, parts.text).FontSize(13.5f).TextColor(p.ink2).LineHeight(1.35f).Grow(1);
    });
    for (const std::string& line : parts.lines) {
      ui::Text(ctx, line).FontSize(12.5f).TextColor(p.ink3).LineHeight(1.35f).Padding(
          {0, 0, 0, 22});
    }
  });
}

void App::progressMark(const ui::Context& ctx, const std::string& mark, const palette& p) {
  if (mark == "spinner") {
    spinner(ctx);
  } else if (mark == "waiting") {
    dot(ctx, 7, p.amber);
  } else if (mark == "failed") {
    dot(ctx, 7, p.danger);
  } else if (mark == "paused" || mark == "stopped") {
    ui::Icon(ctx, &icons().stop).FontSize(11).TextColor(p.ink2);
  } else {
    // Any mark not named above ends up here, "done" included, so a new mark needs its own branch.
    ui::Icon(ctx, &icons().check).FontSize(11).TextColor(p.ink2);
  }
}

}  // namespace kuvo::mac
