#pragma once

// The chat: Event (one entry, as history pages and the stream's "event"
// frames bring it), HistoryPage, the reply of a sent message, and the files a
// message carries. Decision has no JSON form: Event::Decision takes it from a
// "decision" event. Keys and rules as in records_tasks.h.
//
//   if (std::optional<zibapi::Decision> d = event.Decision()) settle(d->TargetID);
//
// Thread contract: plain values, safe anywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/record_values.h"
#include "apps/mac/internal/zibapi/records/records_pending.h"
#include "base/versioned_text.h"

namespace kuvo::zibapi {

// A file attached to a message; also the reply of an upload.
struct Attachment {
  std::string ID;    // 32 lower-case hexadecimal digits
  std::string Mime;  // omitted when empty
  int64_t Size = 0;  // omitted when empty: bytes
  std::string Name;  // omitted when empty
  std::string Kind;  // omitted when empty

  bool operator==(const Attachment&) const = default;
};

// A file that a message or queue item names.
struct FileInfo {
  std::string ID;
  std::string Name;
  int64_t Size = 0;  // bytes

  bool operator==(const FileInfo&) const = default;
};

struct Quote {
  std::string Target;  // kind of the quoted thing ("approval", "question" and the like)
  std::string ID;
  int64_t Index = 0;  // which question of a multi-question card
};

struct TaskLine {
  int64_t Task = 0;  // a task number
  std::string Line;  // one line about that task
};

// How an approval or question was settled (no JSON form).
struct Decision {
  std::string Target;
  std::string TargetID;
  std::string Status;
  std::optional<int64_t> Index;
  std::string Answer;
};

struct Event {
  int64_t ID = 0;            // numbers rise with time: the chat watermark
  std::string Kind;          // "in", "out" or "decision"
  std::string Outlet;        // omitted when empty: "app", "discord-dm", "discord-home" or another
  base::VersionedText Text;  // markdown
  int64_t CreatedAt = 0;
  std::string Via;                     // omitted when empty: "schedule" for one a schedule sent
  std::string Schedule;                // omitted when empty
  std::string ClientID;                // omitted when empty: lets the sender match its own message
  std::string Handled;                 // omitted when empty
  std::optional<zibapi::Quote> Quote;  // may be absent
  std::string Reason;                  // omitted when empty
  std::string Type;                    // omitted when empty: "reply", "notice", ...
  std::optional<zibapi::Approval> Approval;  // may be absent
  std::optional<zibapi::Question> Question;  // may be absent
  std::vector<Attachment> Attachments;       // omitted when empty
  std::vector<FileInfo> Files;               // omitted when empty
  std::vector<int64_t> Tasks;                // omitted when empty: task numbers concerned
  std::vector<TaskLine> TaskLines;           // omitted when empty
  base::VersionedText Excerpt;               // omitted when empty: markdown
  int64_t Took = 0;                          // omitted when empty: answer time in ms
  std::string Category;                      // omitted when empty
  std::string Target;                        // omitted when empty: with "decision"
  std::string TargetID;                      // omitted when empty: with "decision"
  std::string Status;                        // omitted when empty: "answered" and the like
  std::optional<int64_t> Index;              // may be absent: with "decision"
  int64_t EventID = 0;                       // omitted when empty: the event referred to
  std::string Answer;                        // omitted when empty: with "decision"
  RawJSON ReplyTo;                           // omitted when empty: kept byte for byte

  // The settlement of a "decision" event with a target id; nothing for any
  // other event.
  std::optional<zibapi::Decision> Decision() const;
};

struct HistoryPage {
  std::optional<std::vector<Event>> Events;  // oldest first
  int64_t Oldest = 0;                        // the oldest event the engine still has
  int64_t Watermark = 0;                     // the highest event number so far
};

struct SendResponse {
  std::string RequestID;  // an empty one is an error
};

}  // namespace kuvo::zibapi
