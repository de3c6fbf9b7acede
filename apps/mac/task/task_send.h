#pragma once

// A message to a task on its way: what the page keeps beside the state
// model's local record to undo a send (the attachments taken out of the
// draft and the reply target), when the pending row stops being drawn, and
// the short texts that describe a reply target.
//
//   app.sendTaskMessage(7, "Go on", draft->ids(), std::nullopt);
//   if (!shownOnPage(m, *snap.Task, queue)) app.taskMessageRow(ctx, 7, m);
//   replyBoxLine(target);  // "Replying to report · 14:05：“the part quoted”"
//
// Thread contract: the text functions and shownOnPage are pure (any
// thread); the App members they stand beside run on the UI thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/chat/draft_attachments.h"
#include "apps/mac/internal/appstate/chat_records.h"
#include "apps/mac/internal/zibapi/records/records_queue.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"

namespace kuvo::mac {

// A quote is kept to this many characters.
inline constexpr size_t kQuoteLimit = 2000;
// An owner entry stamped up to this long before a sent message's own time
// may be that message.
inline constexpr int64_t kShownSlackMs = 5000;

// What a message not yet delivered took with it: the draft's attachment
// items and the reply target it answered, and its task.
struct sentMessage {
  int64_t taskID = 0;
  std::vector<attachItem> attachments;
  std::optional<zibapi::TaskReply> reply;
};

// The attachment draft's identity of a task's composer.
std::string taskDraftID(int64_t taskID);

// Whether the page already shows a sent message elsewhere: in the task's
// queue (by client id, with or without "app:") or as an owner entry of the
// timeline with the same trimmed text, stamped at most 5 s before it.
bool shownOnPage(const appstate::TaskMessage& message, const zibapi::TaskDetail& detail,
                 const zibapi::QueueView& queue);
// Whether the task's queue holds the message, by client id with or without "app:".
bool queuedOnPage(const appstate::TaskMessage& message, const zibapi::QueueView& queue);
// The index of the first owner entry from `from` on that may be the
// message, as shownOnPage tells them; the timeline's size for none.
size_t shownAt(const appstate::TaskMessage& message,
               const std::vector<zibapi::TaskTimelineEntry>& timeline, size_t from);

// How far the page looked for a sent message in a task's timeline: the
// entries before `from` of detail `of` are none that shows it. Held until
// the next frame's look, so that a new revision's lineage can tell what it
// keeps of it.
struct sentLook {
  std::shared_ptr<const zibapi::TaskDetail> of;
  size_t from = 0;
};

// The trimmed text, cut to its first 2000 characters and trimmed again.
std::string clipQuote(std::string_view text);
// The quote on one line between “ and ”, else the target's text.
std::string replyWords(const zibapi::TaskReply& target);
// "kuvo" for a reply of the engine's ("review:…"), else "report".
std::string replyKind(const zibapi::TaskReply& target);
// The line above the composer: what is replied to, when, and the words.
std::string replyBoxLine(const zibapi::TaskReply& target);
// The link on the user's message to what it answered.
std::string replyEntryLine(const zibapi::TaskReply& target);
// All five fields equal.
bool sameReply(const zibapi::TaskReply& a, const zibapi::TaskReply& b);

}  // namespace kuvo::mac
