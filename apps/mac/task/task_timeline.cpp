// How one timeline entry of a task is drawn: the user's bubble, the
// engine's note line, or a labelled block; and the hand-off of a proposed
// command to Kuvo, which runs in the background.

#include "apps/mac/task/task_timeline.h"

#include "apps/mac/chat/chat_row_views.h"
#include "apps/mac/chat/draft_attachments.h"
#include "apps/mac/chat/quick_replies.h"
#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_send.h"
#include "apps/mac/task/tasks.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// An entry whose status has no words gets no chip at all, rather than an empty one.
void badgeView(const ui::Context& ctx, const entryBadge& badge) {
  if (badge.label.empty()) return;
  stateChip(ctx, badge.label, badge.strong).Tooltip(badge.tooltip);
}

// The entry's own padding with the list's frame around it, and the ring of
// a search hit over both.
ui::Element framed(ui::Element root, float padY, float padX, const entryFrame& frame,
                   const palette& p) {
  // Both paddings are summed onto the one root element, so the ring covers the list's frame as
  // well. A report with 8 of its own in a frame of 6 by 28 gets 14 above and below and 36 at the
  // sides.
  root.Padding({padY + frame.padY, padX + frame.padX});
  return ringed(root, frame.ringed, p);
}

}  // namespace

// Groups statuses that mean the same to the user under one badge; strong marks work under way. Any
// other status, such as "answered", returns the empty badge that badgeView skips. The texts are in
// the language of the moment, so they have to be made again after a switch.
entryBadge entryState(std::string_view status) {
  if (status == "sent" || status == "sending") {
    return {locales::TasksWorking(), locales::TasksWorkingTip(), true};
  }
  if (status == "queued") return {locales::TasksQueued(), locales::TasksQueuedTip(), false};
  if (status == "interrupted" || status == "uncertain") {
    return {locales::TasksInterrupted(), locales::TasksInterruptedTip(), false};
  }
  return {};
}

// "allow" is the one note worded as a change of roles; any other value reads as something added.
// The text is trimmed first, so " tests \n" is worded as "tests".
std::string zibNoteText(const zibapi::TaskTimelineEntry& entry) {
  std::string_view text = base::TrimSpace(entry.Text);
  return entry.Note == "allow" ? locales::TasksRolesNote(text) : locales::TasksAddedNote(text);
}

std::string causeText(const std::optional<zibapi::TimelineCause>& cause) {
  // An event id of 0 counts as no event. zibNoteLine relies on this: a non-empty result means the
  // cause is there and has an event to open.
  if (!cause || cause->EventID == 0) return "";
  std::string clock = clockText(cause->At);
  return clock.empty() ? locales::TasksCause() : locales::TasksCauseAt(clock);
}

float timelinePadding(std::string_view kind) { return reportKind(kind) ? 8 : 5; }

// Takes the same branches in the same order as App::timelineEntry, and each fills just the words
// its drawing reads. A new kind of entry has to be added in both, or it is drawn with empty words.
taskEntryWords wordTaskEntry(const zibapi::TaskTimelineEntry& entry, int64_t took) {
  taskEntryWords w;
  w.took = took;
  w.badge = entryState(entry.Status);
  w.clock = clockText(entry.At);
  // An engine entry without a note falls through to the labelled block at the end.
  if (entry.Kind == "zib" && !entry.Note.empty()) {
    w.note = zibNoteText(entry);
    w.cause = causeText(entry.Cause);
    if (!w.cause.empty()) w.linkTip = locales::TasksShowChat();
    return w;
  }
  if (entry.Kind == "owner") {
    w.bubble = withAttachments(entry.Text, 0, entry.Files, {});
    if (entry.Reply) {
      w.reply = "↩ " + replyEntryLine(*entry.Reply);
      // linkTip serves both the cause link and the reply link; an entry goes through one branch,
      // so the two never meet.
      w.linkTip = locales::TasksReplyReport();
    }
    return w;
  }
  w.label = timelineLabel(entry.Kind);
  // A turn time of 0 leaves tookLine empty, and the heading then leaves that text out.
  if (took > 0) w.tookLine = locales::TasksTook(tookText(took));
  return w;
}

// Picks the drawing by kind: note line, owner's bubble, or the labelled block drawn here. words
// must come from wordTaskEntry for this same entry, since the branches below trust the fields it
// filled.
void App::timelineEntry(const ui::Context& ctx, int64_t taskID, const std::string& key,
                        const taskEntryWords& words, const std::optional<replyOffer>& offer,
                        const std::function<void(const std::string&)>& reply,
                        const zibapi::TaskTimelineEntry& entry, const entryFrame& frame) {
  if (entry.Kind == "zib" && !entry.Note.empty()) {
    return zibNoteLine(ctx, key, words, entry, frame);
  }
  if (entry.Kind == "owner") return ownerEntry(ctx, key, words, entry, frame);
  const palette& p = colors(ctx);
  const float pad = timelinePadding(entry.Kind);
  framed(ui::Column(ctx).FillWidth().Gap(5), pad, pad, frame, p).Children([&] {
    ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Text(ctx, words.label).FontSize(12).TextColor(p.ink2);
      badgeView(ctx, words.badge);
      if (!words.tookLine.empty()) {
        ui::Text(ctx, words.tookLine).FontSize(11.5f).TextColor(p.ink3).SingleLine();
      }
      clockLine(ctx, words.clock, p.ink3);
    });
    // Kinds that are not reports get their text as it is, without markdown, and stop here: no
    // outputs, quick replies or hand-off button.
    if (!reportKind(entry.Kind)) {
      textBlock(ctx, key, wideColumn, entry.Text, [&] {
        ui::Text(ctx, entry.Text).FontSize(13.5f).TextColor(p.ink).LineHeight(1.4f);
      });
      attachmentImages(ctx, entry.Attachments);
      return;
    }
    // From here on words names the drawing of the body, not the parameter; the heading above has
    // already read the kept words.
    auto words = [&] { markdownView(ctx, entry.Text, /*shareSelection=*/true); };
    // An empty reply function means the page offers no reply to a selection, so the same body goes
    // into a plain text block.
    if (reply) {
      replyBlock(ctx, key, wideColumn, entry.Text, reply, words);
    } else {
      textBlock(ctx, key, wideColumn, entry.Text, words);
    }
    reportImages(ctx, entry.Attachments);
    reportOutputs(ctx, taskID, entry);
    replyButtons(ctx, entry.Text, offer);
    handoffButton(ctx, taskID, entry);
  });
}

void App::ownerEntry(const ui::Context& ctx, const std::string& key, const taskEntryWords& words,
                     const zibapi::TaskTimelineEntry& entry, const entryFrame& frame) {
  const palette& p = colors(ctx);
  // One column at the end of the entry's width: each part keeps to the
  // bubble's width (ownerBubble) and lies against the end on its own.
  framed(ui::Column(ctx).FillWidth().Gap(3).AlignItems(ui::kAlignEnd), 5, 5, frame, p)
      .Children([&] {
        // The time alone, as most messages head once answered, needs no row.
        if (words.badge.label.empty()) {
          clockLine(ctx, words.clock, p.ink2);
        } else {
          ui::Row(ctx)
              .Gap(6)
              .AlignItems(ui::kAlignCenter)
              .MaxWidth(kOwnerBubbleWidth)
              .Children([&] {
                badgeView(ctx, words.badge);
                clockLine(ctx, words.clock, p.ink2);
              });
        }
        if (entry.Reply) {
          ui::Element link = ui::ButtonBase(ctx)
                                 .MaxWidth(kOwnerBubbleWidth)
                                 .PaddingStart(8)
                                 .BorderStartWidth(2)
                                 .BorderColor(p.line)
                                 .Cursor(orvo::platform::CursorPointer)
                                 .Tooltip(words.linkTip);
          link.Children(
              [&] { ui::Text(ctx, words.reply).FontSize(12.5f).TextColor(p.ink2).SingleLine(); });
          // The click just stores the reference of the answered entry; nothing is scrolled here.
          if (link.Clicked()) taskJump = entry.Reply->Ref;
        }
        ownerBubble(ctx, key, words.bubble, entry.Attachments, p);
      });
}

void App::zibNoteLine(const ui::Context& ctx, const std::string& key, const taskEntryWords& words,
                      const zibapi::TaskTimelineEntry& entry, const entryFrame& frame) {
  const palette& p = colors(ctx);
  const std::string& note = words.note;
  framed(ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignStart), 2, 5, frame, p).Children([&] {
    // The note grows into the width that is left and wraps there, while the link and the clock
    // refuse to shrink and stay whole beside a long note.
    textBlock(
        ctx, key, [](const ui::Context& c) { return ui::Column(c).Grow(1).Shrink(1); }, note,
        [&] { ui::Text(ctx, note).FontSize(12.5f).TextColor(p.ink2).LineHeight(1.4f); });
    if (!words.cause.empty()) {
      ui::Element link = ui::ButtonBase(ctx)
                             .Shrink(0)
                             .Padding({0, 2})
                             .Radius({4})
                             .Cursor(orvo::platform::CursorPointer)
                             .Tooltip(words.linkTip);
      link.Children([&] {
        ui::Text(ctx, words.cause).FontSize(12).TextColor(p.ink2).Underline().SingleLine();
      });
      // entry.Cause is dereferenced without a check because words.cause is non-empty only for a
      // cause with an event id. That holds as long as words and entry belong together.
      if (link.Clicked()) showChatEvent(entry.Cause->EventID);
    }
    clockLine(ctx, words.clock, p.ink3).Shrink(0).Padding({1, 0, 0, 0});
  });
}

// The state of a hand-off lives in handoffs under the entry's reference, not in the entry. It goes
// from nothing to sending, then to sent, which replaces the button for good, or to an error, which
// offers the button again with the reason beside it.
void App::handoffButton(const ui::Context& ctx, int64_t taskID,
                        const zibapi::TaskTimelineEntry& entry) {
  // Without a command there is nothing to send, and without a reference there is no key to keep
  // the state under.
  if (entry.Handoff.empty() || entry.Ref.empty()) return;
  const palette& p = colors(ctx);
  // A copy, looked up with find so that drawing adds no record. The click below may replace the
  // map's record while this frame is still being drawn, and the frame goes on with what it began
  // with.
  handoffState shown;
  if (auto found = handoffs.find(entry.Ref); found != handoffs.end()) shown = found->second;
  ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Padding({2, 0, 0, 0}).Children([&] {
    if (shown.sent) {
      ui::Text(ctx, locales::TasksHandoffSent()).FontSize(12.5f).TextColor(p.ink2).SingleLine();
      return;
    }
    std::string label = shown.sending ? locales::TasksSendingChinese() : locales::TasksHandoff();
    // Disabled while sending, so a second click cannot send the command twice.
    if (primaryButton(ctx, label)
            .Disabled(shown.sending)
            .Tooltip(locales::TasksHandoffTip(entry.Handoff))
            .Clicked()) {
      // Set before run(): where background work runs at once, as in the tests, the result is
      // already stored when run() returns, and setting this afterwards would leave the entry
      // sending forever. The fresh record also drops the error of an earlier try.
      handoffs[entry.Ref] = handoffState{.sending = true};
      // The reference and the command are copied, since the entry may be gone by the time the work
      // runs.
      run([this, taskID, ref = entry.Ref, command = entry.Handoff] {
        base::Result<void> done = state->Handoff(context(), taskID, ref, command);
        // Kept without a language, so that the line follows a language switch.
        std::string err = done ? "" : appstate::KeepError(appstate::kDescribe, done.error());
        // The map is changed through uiUpdate, not from the background work itself. The whole
        // record is replaced, which clears sending in both outcomes; an empty err is what marks
        // success.
        uiUpdate(
            [this, ref, err] { handoffs[ref] = handoffState{.sent = err.empty(), .err = err}; });
      });
    }
    if (!shown.err.empty()) {
      ui::Text(ctx, locales::TasksSendFailed(appstate::Localized(shown.err)))
          .FontSize(12.5f)
          .TextColor(p.danger)
          .SingleLine();
    }
  });
}

}  // namespace kuvo::mac
