#pragma once

// What the state model shows of agent sessions and the agent team: the
// watched terminal, the answers to an agent's choice prompt, and the team
// view.
//
// Thread contract: plain values, safe anywhere.

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_sessions.h"
#include "apps/mac/internal/zibapi/records/records_team.h"

namespace kuvo::appstate {

// The watched terminal of one agent session.
struct TerminalView {
  std::string ID;                  // the session's id; empty when none is watched
  std::string Handle;              // its terminal handle; empty: messages only
  std::vector<std::string> Lines;  // the last screen lines read, at most 20
  bool Unavailable = false;        // the last screen read failed
  bool Busy = false;               // a terminal action is under way
  std::string Error;               // in words: the last failed terminal action
  std::shared_ptr<const std::vector<zibapi::SessionMessage>> Messages;  // never null
  bool MessagesLoaded = false;  // a messages read has finished at least once
  // Why the messages are not shown: the engine's reason, "local-only", or a
  // failure in words; empty otherwise.
  std::string MessagesUnavailable;
};

// What to do with an agent's choice prompt.
enum class Decision : int {
  Approve = 0,            // press the approving option's key
  AlwaysAllow = 1,        // press the key of the option that allows from now on
  Reject = 2,             // press Escape
  RejectWithMessage = 3,  // press Escape, then type the message
};

enum class DecisionResult : int {
  Failed = 0,  // Orca was out of reach or an engine read failed
  Done = 1,
  Stale = 2,  // the session or its prompt is no longer what the user saw
};

// The agent team as the settings pages show it.
struct TeamView {
  std::shared_ptr<const zibapi::Team> Policy;  // null before the first read
  std::shared_ptr<const zibapi::AIs> AIs;      // null before the first read
  bool Busy = false;                           // a team change is running
  std::string Error;  // in words in a snapshot: the last team change's failure or "teamReadFailed"
};

}  // namespace kuvo::appstate
