#pragma once

// The agent sessions the engine sees in terminals: SessionsResponse (the reply
// of the session list and the payload of the stream frame "sessions") and a
// session's messages. Keys and rules as in records_tasks.h.
//
// Thread contract: plain values, safe anywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/record_values.h"
#include "base/versioned_text.h"

namespace kuvo::zibapi {

struct OwnerSession {
  std::string ID;     // 16 lower-case hexadecimal digits
  std::string Host;   // the host the terminal runs on
  std::string Agent;  // "claude" or "codex"
  std::string Repo;   // the folder or repository the agent works in
  std::string State;  // "working", "waiting" or "done"
  int64_t Since = 0;  // since when it is in that state
  std::string Tool;   // the tool waited for or in use ("Bash", "Edit", "AskUserQuestion"...)
  std::string Summary;
  bool Seen = false;     // the user has seen the latest state
  std::string Terminal;  // omitted when empty: the terminal application
  std::string Title;     // omitted when empty

  // Field by field: the state model tells the records a new list keeps
  // from the ones it changes (task_revisions.h).
  bool operator==(const OwnerSession&) const = default;
};

struct SessionsResponse {
  std::optional<std::vector<OwnerSession>> Sessions;    // in the engine's order
  std::optional<std::vector<std::string>> Unreachable;  // hosts that failed this time
};

struct SessionMessage {
  int64_t Seq = 0;  // position in the session
  int64_t At = 0;
  std::string Role;          // "agent", "owner", "command" or "note"
  base::VersionedText Text;  // markdown
  std::string Ref;           // omitted when empty
  int64_t Images = 0;        // omitted when empty: images to fetch one by one
};

struct SessionMessages {
  std::optional<std::vector<SessionMessage>> Messages;  // oldest first
  std::string Unavailable;  // omitted when empty: why they can not be read now

  // Never read from or written to JSON; the client fills them from the reply.
  std::string ETag;          // the entity tag, sent back as "If-None-Match"
  bool NotModified = false;  // nothing changed since the tag sent
};

}  // namespace kuvo::zibapi
