#pragma once

// One task's page and the requests and replies of task actions: TaskDetail
// with its timeline, the body and reply of task creation, and the replies of
// moving, switching, the terminal, folders and locks. TaskMutation and
// TaskReopened have no JSON form: the client fills them from replies.
// Keys and rules as in records_tasks.h.
//
// Thread contract: plain values, safe anywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/boxed.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "base/versioned_text.h"

namespace kuvo::zibapi {

struct TimelineCause {
  int64_t EventID = 0;  // the chat event that caused the entry
  int64_t At = 0;

  bool operator==(const TimelineCause&) const = default;
};

struct TaskReply {
  std::string Ref;    // the reference replied to
  std::string Kind;   // omitted when empty: kind of the entry replied to
  int64_t At = 0;     // omitted when empty: when that entry was written
  std::string Text;   // omitted when empty
  std::string Quote;  // omitted when empty: the part quoted

  bool operator==(const TaskReply&) const = default;
};

// A long task's timeline is copied whole for each read of it: the reply,
// which few entries have and which holds four texts, sits on the heap.
struct TaskTimelineEntry {
  std::string Kind;  // "owner", "report", "review", "zib", or another kind
  int64_t At = 0;
  base::VersionedText Text;             // markdown
  int64_t ID = 0;                       // omitted when empty: the detail can start here
  std::string Status;                   // omitted when empty
  std::vector<Attachment> Attachments;  // omitted when empty
  std::vector<FileInfo> Files;          // omitted when empty
  std::string Note;                     // omitted when empty
  std::optional<TimelineCause> Cause;   // may be absent
  std::string Ref;                      // omitted when empty: "review:..." belongs to a review
  Boxed<TaskReply> Reply;               // may be absent: the reply this entry answers
  std::string Handoff;                  // omitted when empty
  int64_t Outputs = 0;                  // omitted when empty: output files produced

  // Field by field: a new read of a long timeline tells the entries it
  // keeps from the ones it changes.
  bool operator==(const TaskTimelineEntry&) const = default;
};

struct TaskDetail {
  zibapi::Task Task;
  std::optional<std::vector<TaskTimelineEntry>> Timeline;  // oldest first
};

// The seat allowed per role lane.
struct TaskAllow {
  std::optional<std::string> Write;   // or null
  std::optional<std::string> Review;  // or null
  std::optional<std::string> Draft;   // or null
};

struct CreateTaskRequest {
  std::string Title;  // omitted when empty: the engine makes one
  std::string Prompt;
  std::string Cwd;                       // omitted when empty
  std::string Seat;                      // omitted when empty
  std::string Kind;                      // omitted when empty
  std::optional<TaskAllow> Allow;        // may be absent
  std::string Model;                     // omitted when empty
  std::string Effort;                    // omitted when empty
  std::vector<std::string> Attachments;  // omitted when empty: upload identifiers
  std::optional<TaskLock> Lock;          // may be absent
};

struct CreateTaskResponse {
  int64_t ID = 0;  // the new task; a reply without a positive id is an error
};

// The result of a task action or task message (no JSON form).
struct TaskMutation {
  std::string RequestID;  // the engine's request identifier of a sent message
  std::string Status;     // the task status after the action, or now when it conflicted
  bool Conflict = false;  // refused because the task's state did not allow it
};

// The result of reopening a task (no JSON form of its own).
struct TaskReopened {
  std::string Status;           // reply key "status"
  std::optional<bool> Resumed;  // reply key "resumed"; absent when not sent
  std::string Note;             // reply key "note"
  bool Conflict = false;        // refused because of the task's state
};

struct TaskMoved {
  std::string Cwd;       // the folder now in use
  bool Changed = false;  // the folder changed
  bool Restart = false;  // the agent must restart to use it
};

struct TaskSeatSwitched {
  std::string Seat;                   // the seat now leading
  std::optional<std::string> Model;   // or null
  std::optional<std::string> Effort;  // or null
  bool Changed = false;
  bool Resume = false;  // the task resumes with the new seat
};

struct TaskTerminalAttach {
  std::string Session;             // the name under which the terminal runs
  std::optional<std::string> Bin;  // or null: the program that attaches
  std::optional<std::string> SSH;  // or null: the remote login target
};

struct TaskTerminal {
  std::string State;     // "live" when it can be opened
  std::string Status;    // shown when not live
  std::string Terminal;  // the terminal application
  std::string Text;      // the terminal's current text
  std::string Host;
  std::optional<std::string> Machine;        // or null
  std::optional<TaskTerminalAttach> Attach;  // or null
};

struct TaskDirsResponse {
  std::optional<std::vector<std::string>> Dirs;  // folders used for tasks
};

struct TaskLockChoice {
  std::string Maker;  // the value for TaskLock's "makers"
  std::string Label;
  std::optional<std::vector<std::string>> Lead;      // seats of this maker that can lead
  std::optional<std::vector<std::string>> Dispatch;  // seats that can take dispatched work
};

struct TaskLockOptions {
  std::optional<std::vector<TaskLockChoice>> Makers;
  std::optional<std::vector<std::string>> Notice;  // lines shown above the choices
};

}  // namespace kuvo::zibapi
