#pragma once

// The small records declared beside the state: the connection state, cards,
// the pushed progress and session records, and the desktop notice.
//
// Thread contract: plain values.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_pending.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"

namespace kuvo::appstate {

// The connection state the shell shows.
enum class Connection : int {
  Starting = 0,
  Unpaired = 1,
  Waiting = 2,  // the engine has not yet approved this device
  Connecting = 3,
  Online = 4,
  Reconnecting = 5,
  Expired = 6,   // the device was removed; the loop has ended
  Disabled = 7,  // the engine's account is locked; the note holds the reason
};

// The state's name in the current language; any value outside the eight
// reads as "unpaired".
std::string Label(Connection connection);
// Whether the link is usable.
inline bool Online(Connection connection) { return connection == Connection::Online; }

// A pending approval or question with what this application recorded of it.
struct Card {
  zibapi::PendingItem Item;
  std::string Status;  // the decision recorded locally; empty while undecided
  std::string StatusText;
  bool Submitting = false;  // an answer is on its way
  std::string Error;        // deferred error

  // "a:<id>" for an approval; "q:<id>:<index>" for a question (index 0 when
  // the item has none). Two items with the same key are the same card.
  std::string Key() const;
  // The sub-question index; 0 when the item has none.
  int64_t SubIndex() const { return Item.Index.value_or(0); }
  // The user may still act on it: undecided and not answered.
  bool Open() const { return Status.empty() && !Item.Answered; }
};

// The card a desktop notification announces.
struct Notice {
  appstate::Card Card;
};

struct Waiting {
  std::string Summary;     // "summary"
  std::string ApprovalID;  // "approvalId"
};

struct Relays {
  std::vector<std::string> First;  // "first"
  int64_t Total = 0;               // "total"
};

// The pushed progress of the main agent.
struct Progress {
  std::string Outlet;     // "outlet"
  int64_t StartedAt = 0;  // "startedAt", Unix milliseconds
  std::string Phase;      // "phase"
  std::optional<zibapi::TaskStep> Step;
  std::optional<appstate::Waiting> Waiting;
  appstate::Relays Relays;
  int64_t EndedAt = 0;  // "endedAt"
  bool Interrupted = false;

  // Exactly "working" or "waiting".
  bool Running() const { return Phase == "working" || Phase == "waiting"; }
  bool Empty() const { return Phase.empty(); }
};

// The main chat's session record, from the "session" frame.
struct Session {
  bool Rotating = false;  // the engine is starting a new main-chat session
  std::string Reason;
};

}  // namespace kuvo::appstate
