#pragma once

// What waits for the user: PendingList of approvals (an agent asks to use a
// tool) and questions (or plans to approve), the bodies that answer them, and
// CardResult, which has no JSON form. Keys and rules as in records_tasks.h.
//
// The state model keys a card "a:" + id for an approval and "q:" + id + ":" +
// index (0 when absent) for a question.
//
// Thread contract: plain values, safe anywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/record_values.h"
#include "base/versioned_text.h"

namespace kuvo::zibapi {

struct Approval {
  std::string ID;
  std::string Tool;     // "Bash", "Read", "Edit", "Write", "WebFetch" and the like
  std::string Preview;  // what the tool would do (command, file, address)
  int64_t ExpiresAt = 0;
  std::optional<int64_t> Task;        // may be absent: the task that asks
  std::string Summary;                // omitted when empty: one line to show
  std::string Label;                  // omitted when empty
  std::string Why;                    // omitted when empty: why the agent asks
  std::optional<std::string> Detail;  // may be absent
};

struct QuestionOption {
  std::string Label;
  std::string Description;  // omitted when empty
};

struct QuestionItem {
  base::VersionedText Question;                        // the question text, markdown
  std::string Header;                                  // omitted when empty: a short header
  std::optional<std::vector<QuestionOption>> Options;  // the choices
  bool MultiSelect = false;                            // several choices may be taken
};

struct Question {
  std::string ID;
  int64_t Index = 0;  // position of this question in its card
  std::string Kind;   // "plan" for a plan to approve; otherwise a question
  QuestionItem Item;
  int64_t ExpiresAt = 0;
};

struct PendingItem {
  std::string Target;            // "approval" or "question"
  std::string ID;                // the approval or question identifier
  std::optional<int64_t> Index;  // may be absent: which question of the card
  std::string Outlet;            // the channel it was raised on
  int64_t CreatedAt = 0;
  int64_t ExpiresAt = 0;                     // when it lapses
  int64_t EventID = 0;                       // the chat event that shows it
  std::optional<zibapi::Approval> Approval;  // may be absent; with "approval"
  std::optional<zibapi::Question> Question;  // may be absent; with "question"
  bool Answered = false;
};

struct PendingList {
  std::optional<std::vector<PendingItem>> Items;  // everything that waits for the user
};

// Body of an approval answer.
struct ApprovalAnswer {
  std::string Decision;  // "approve" or "reject"
  std::string Reason;    // omitted when empty: the user's reason, with "reject"
};

// Body of a question answer.
struct QuestionAnswer {
  int64_t Index = 0;                     // which question of the card
  std::vector<int64_t> Selected;         // omitted when empty: chosen options by position
  std::string Text;                      // omitted when empty: a free answer
  std::optional<bool> Approve;           // may be absent: for a plan, approve or not
  std::vector<std::string> Attachments;  // omitted when empty
};

// The result of answering an approval or question (no JSON form).
struct CardResult {
  std::string Status;     // the card's status after the answer
  std::string Text;       // the engine's text for a conflict
  bool Conflict = false;  // already settled; Status and Text tell how
};

}  // namespace kuvo::zibapi
