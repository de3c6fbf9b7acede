// The road of a message to a task: recorded by the state model, delivered
// in the background, drawn as a pending row until the timeline or the
// queue shows it, retried or put back into the composer when it failed.

#include "apps/mac/task/task_send.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "apps/mac/chat/send_quiet.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// The colon is part of the match: "review:9" is the engine's reply, while a Ref of just "review"
// is not and reads as a report.
constexpr std::string_view kEngineReplyPrefix = "review:";
constexpr std::string_view kAppQueuePrefix = "app:";

// Every run of white space as one space; the ends keep theirs, shortened.
std::string spaceRunsCollapsed(std::string_view text) {
  std::string out;
  // A run is only remembered here and written out before the next visible character, so "one\n
  // two" becomes "one two" however long the run is.
  bool gap = false;
  for (const base::RuneAt& at : base::Runes(text)) {
    if (base::IsSpace(at.rune)) {
      gap = true;
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out.append(text.substr(at.offset, static_cast<size_t>(at.width)));
  }
  // No character follows a run at the very end, so its single space is added here.
  if (gap) out += ' ';
  return out;
}

// taskSendQuiet and taskMessageRow must build the same key, so that the composer and the row time
// one send from the same sightings.
std::string sendKey(const std::string& clientID) { return "task:" + clientID; }

}  // namespace

// Sending takes attachments from the draft under this id and Put back returns them to it, so both
// have to go through this function; task 7 gives "task:7".
std::string taskDraftID(int64_t taskID) { return fmt::format("task:{}", taskID); }

bool queuedOnPage(const appstate::TaskMessage& message, const zibapi::QueueView& queue) {
  if (!queue.Items) return false;
  for (const zibapi::QueueItem& item : *queue.Items) {
    std::string_view id = item.ClientID;
    // The prefix is stripped from the queue's id alone: an item "app:c-1" and an item "c-1" both
    // match the message "c-1".
    if (id.starts_with(kAppQueuePrefix)) id.remove_prefix(kAppQueuePrefix.size());
    if (id == message.ClientID) return true;
  }
  return false;
}

size_t shownAt(const appstate::TaskMessage& message,
               const std::vector<zibapi::TaskTimelineEntry>& timeline, size_t from) {
  std::string_view text = base::TrimSpace(message.Text);
  // A message of attachments alone has no text to compare. Without this return it would match an
  // owner entry with blank text, so such a message can be found only through the queue.
  if (text.empty()) return timeline.size();
  for (size_t i = from; i < timeline.size(); i++) {
    const zibapi::TaskTimelineEntry& entry = timeline[i];
    // For a message stamped 10,000 ms, entries from 5,000 ms on qualify. There is no upper bound,
    // because the entry may be stamped well after the local record.
    if (entry.Kind == "owner" && entry.At >= message.At - kShownSlackMs &&
        base::TrimSpace(entry.Text) == text) {
      return i;
    }
  }
  return timeline.size();
}

bool shownOnPage(const appstate::TaskMessage& message, const zibapi::TaskDetail& detail,
                 const zibapi::QueueView& queue) {
  // A message still sending or failed keeps its row, even when an earlier owner entry happens to
  // have the same words.
  if (!message.Sent) return false;
  if (queuedOnPage(message, queue)) return true;
  // Not value_or: that copies the whole timeline, on every frame while the
  // message waits to show.
  if (!detail.Timeline) return false;
  return shownAt(message, *detail.Timeline, 0) < detail.Timeline->size();
}

std::string clipQuote(std::string_view text) {
  std::string_view trimmed = base::TrimSpace(text);
  // The limit counts characters, not bytes, so the cut below never splits a multi-byte character.
  // It can land just after a space, which is why the result is trimmed a second time.
  if (base::RuneCount(trimmed) <= kQuoteLimit) return std::string(trimmed);
  return std::string(
      base::TrimSpace(trimmed.substr(0, base::ByteOffsetOfRune(trimmed, kQuoteLimit))));
}

std::string replyWords(const zibapi::TaskReply& target) {
  if (target.Quote.empty()) return target.Text;
  return "“" + spaceRunsCollapsed(target.Quote) + "”";
}

std::string replyKind(const zibapi::TaskReply& target) {
  return target.Ref.size() > 6 && target.Ref.starts_with(kEngineReplyPrefix) ? "kuvo" : "report";
}

// Each part is left out when it has nothing to say: no clock for a time of zero, and no colon when
// there are neither quote nor text.
std::string replyBoxLine(const zibapi::TaskReply& target) {
  std::string line = target.Quote.empty() ? locales::TaskSendReply(replyKind(target))
                                          : locales::TaskSendReplyPart(replyKind(target));
  if (target.At > 0) {
    if (std::string clock = clockText(target.At); !clock.empty()) line += " · " + clock;
  }
  if (std::string words = replyWords(target); !words.empty()) line += "：" + words;
  return line;
}

// A target without words gets a fixed phrase and no clock, even when its time is known.
std::string replyEntryLine(const zibapi::TaskReply& target) {
  std::string words = replyWords(target);
  if (words.empty()) {
    return replyKind(target) == "kuvo" ? locales::TaskSendEarlierKuvo()
                                       : locales::TaskSendEarlierReport();
  }
  std::string clock = target.At > 0 ? clockText(target.At) : "";
  return clock.empty() ? words : clock + " " + words;
}

bool sameReply(const zibapi::TaskReply& a, const zibapi::TaskReply& b) {
  return a.Ref == b.Ref && a.Kind == b.Kind && a.At == b.At && a.Text == b.Text &&
         a.Quote == b.Quote;
}

bool App::repliedTo(int64_t taskID, const zibapi::TaskReply& target) {
  auto current = taskReplying.find(taskID);
  return current != taskReplying.end() && sameReply(current->second, target);
}

// BeginTaskReply comes first because it can refuse. Up to then nothing is taken, so a refused send
// leaves draft, attachments and reply target as they were and only sets the task's error line.
void App::sendTaskMessage(int64_t taskID, const std::string& text,
                          const std::vector<std::string>& ids,
                          const std::optional<zibapi::TaskReply>& reply) {
  base::Result<std::string> begun =
      state->BeginTaskReply(taskID, text, reply ? reply->Ref : "", reply ? reply->Quote : "", ids);
  if (!begun) {
    taskSendErr[taskID] = begun.error().Message();
    return;
  }
  taskSendErr.erase(taskID);
  sentMessage kept{.taskID = taskID, .reply = reply};
  if (auto draft = taskDrafts.find(taskID); draft != taskDrafts.end()) {
    // Words edited since the send began stay: a draft of "go on, and test" survives sending "go
    // on", while "  go on \n" is emptied.
    if (base::TrimSpace(draft->second) == base::TrimSpace(text)) draft->second.clear();
    kept.attachments = attachFor(taskDraftID(taskID))->take(ids);
  }
  const std::string clientID = *begun;
  // The entry must exist before the delivery starts, since forgetDelivered looks it up when the
  // delivery is done, which may be at once if the work runs inline.
  taskSent[clientID] = std::move(kept);
  // A target picked since then, even another quote of the same report, differs in a field and
  // stays chosen.
  if (reply && repliedTo(taskID, *reply)) taskReplying.erase(taskID);
  taskList.ScrollToEnd();
  run([this, clientID] {
    // A failed delivery leaves the taskSent entry in place, which is what Put back later restores
    // from.
    if (!state->DeliverTaskMessage(context(), clientID)) return;
    // The map belongs to the UI thread, so the background work hands the erasing over to it.
    uiUpdate([this, clientID] { forgetDelivered(clientID); });
  });
}

// The draft is not touched again: what the first send took still lies in taskSent and goes away
// only once the message is through.
void App::retryTaskMessage(const std::string& clientID) {
  run([this, clientID] {
    if (!state->RetryTaskMessage(context(), clientID)) return;
    uiUpdate([this, clientID] { forgetDelivered(clientID); });
  });
}

void App::forgetDelivered(const std::string& clientID) {
  auto kept = taskSent.find(clientID);
  if (kept == taskSent.end()) return;
  // A retry the state model declined (another message of the task was
  // sending) also returns without error; the message is still failed then,
  // and Put back still needs what it took from the draft.
  for (const appstate::TaskMessage& m : state->TaskMessages(kept->second.taskID)) {
    if (m.ClientID == clientID && !m.Error.empty()) return;
  }
  taskSent.erase(kept);
}

void App::putBackTaskMessage(int64_t taskID, const std::string& clientID) {
  // A task without a draft yet has a blank one: its composer makes it on
  // first draw, and Put back is offered for it.
  std::string& draft = taskDrafts[taskID];
  // The check comes before the discard: once the state model has dropped its record, the text
  // could not be put back without overwriting what the user typed.
  if (!base::TrimSpace(draft).empty()) return;
  std::optional<appstate::TaskMessage> message = state->DiscardTaskMessage(clientID);
  if (!message) return;
  // Stays empty when nothing was kept for this message; its text still returns to the draft.
  sentMessage kept;
  if (auto found = taskSent.find(clientID); found != taskSent.end()) {
    kept = std::move(found->second);
    taskSent.erase(found);
  }
  draft = message->Text;
  attachFor(taskDraftID(taskID))->putBack(std::move(kept.attachments));
  // A message that answered nothing leaves the currently chosen target alone.
  if (kept.reply) taskReplying[taskID] = *kept.reply;
}

// True also when nothing of the task is sending. One send that has outlasted its quiet time is
// enough to make it false.
bool App::taskSendQuiet(const ui::Context& ctx, int64_t taskID) {
  for (const appstate::TaskMessage& m : state->TaskMessages(taskID)) {
    if (m.Sending && !quietly(ctx, sendKey(m.ClientID))) return false;
  }
  return true;
}

void App::taskMessageRow(const ui::Context& ctx, int64_t taskID,
                         const appstate::TaskMessage& message) {
  const palette& p = colors(ctx);
  // Stays empty while a send is still in its quiet time, so a quick delivery goes straight from no
  // status to sent. An error outranks the other states.
  std::string status;
  if (!message.Error.empty()) {
    status = locales::TaskSendNotSent();
  } else if (message.Sent) {
    status = locales::TaskSendSent();
  } else if (!quietly(ctx, sendKey(message.ClientID))) {
    status = locales::TaskSendSending();
  }
  if (!message.Attachments.empty()) {
    std::string count =
        locales::TaskSendAttachments(static_cast<int64_t>(message.Attachments.size()));
    // Gives "Not sent · 2 attachments", or the count alone while the send is quiet.
    status = status.empty() ? count : status + " · " + count;
  }
  ui::Column(ctx).FillWidth().Gap(6).Children([&] {
    sessionBubble(ctx, clockText(message.At), status, "", message.Text, [] {});
    if (message.Error.empty()) return;
    ui::Row(ctx)
        .FillWidth()
        .Gap(8)
        .AlignItems(ui::kAlignCenter)
        .Justify(ui::kAlignEnd)
        .Children([&] {
          ui::Text(ctx, message.Error).FontSize(12.5f).TextColor(p.danger).Shrink(1);
          auto draft = taskDrafts.find(taskID);
          // The same test as in putBackTaskMessage, where a task without a draft counts as blank;
          // the button is thus enabled just when the call would go through.
          bool blank = draft == taskDrafts.end() || base::TrimSpace(draft->second).empty();
          if (quietButton(ctx, locales::TaskSendPutBack())
                  .Tooltip(locales::TaskSendPutBackTip())
                  .Disabled(!blank)
                  .Clicked()) {
            putBackTaskMessage(taskID, message.ClientID);
          }
          // Disabled while a message of the task is sending, because the state model would decline
          // the retry.
          if (quietButton(ctx, locales::TaskSendRetry())
                  .Disabled(state->TaskSending(taskID))
                  .Clicked()) {
            retryTaskMessage(message.ClientID);
          }
        });
  });
}

}  // namespace kuvo::mac
