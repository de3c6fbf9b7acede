#pragma once

// The queue bar: messages the engine holds back while their receiver is
// busy (one queue per task, one for the main chat), shown right above the
// composer with how many wait and when they go in, one line each, and for
// the user's own messages "Send now", "Edit" (back into the composer) and
// "Delete" (back without sending). App::queueBar draws it; the actions run
// on background tasks and report failures in App::queueNote, one line shared
// by every bar.
//
//   queueBar(ctx, q.Paused, q.Waiting, *q.Items, {&chatDraft, "chat"}, /*taskPage=*/false);
//
// Thread contract: queueWords and oneLine are pure; the views run on the UI
// thread inside a build pass.

#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_queue.h"

namespace kuvo::mac {

// The head of a queue bar: how many wait ("Queued · 2") and when they go in.
struct queueHead {
  std::string count;
  std::string when;
};
// The head for the queue's state: paused, or waiting for the next "step",
// for a "paused" receiver, for a receiver "waking" up (worded for a task
// page or the main chat), or for the end of the turn (any other word).
queueHead queueWords(bool paused, std::string_view waiting,
                     const std::vector<zibapi::QueueItem>& items, bool taskPage);
// text on one line: every run of white space one space, none at the ends.
std::string oneLine(std::string_view text);

}  // namespace kuvo::mac
