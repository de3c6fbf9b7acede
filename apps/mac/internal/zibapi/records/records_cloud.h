#pragma once

// The engine's link to the account service (devices waiting for approval, the
// account users and their devices) and the AI-feedback drafts the engine
// pushes (payload of the stream frame "feedback"). Keys and rules as in
// records_tasks.h, except that the account users' times are RFC 3339 text
// (TimeText); one that is not makes the whole reply malformed.
//
// Thread contract: plain values, safe anywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/record_values.h"

namespace kuvo::zibapi {

// A device that waits for approval.
struct CloudPending {
  std::string Device;  // its identifier, sent back to allow it
  std::string Cloud;   // omitted when empty: its account-service identity
  std::string Name;
  int64_t Since = 0;
};

struct CloudUserDevice {
  std::string ID;
  std::string Kind;  // "host" for an engine's Mac
  std::string Platform;
  std::string Name;
  TimeText Added;
  std::optional<TimeText> Revoked;   // or null: absent while active
  std::optional<TimeText> LastSeen;  // or null
};

struct CloudUser {
  std::string ID;
  std::string Region;
  TimeText Created;
  std::optional<std::vector<std::string>> Identities;  // sign-in identities
  std::optional<std::vector<CloudUserDevice>> Devices;
};

struct CloudUsers {
  int64_t At = 0;    // when the engine read the list
  int64_t Ops = 0;   // operations the engine has pending
  std::string Sync;  // the state of the engine's sync with the account service
  std::optional<std::vector<CloudUser>> Accounts;
};

struct FeedbackDraft {
  int64_t ID = 0;  // used to settle it
  int64_t CreatedAt = 0;
  std::string Text;  // the feedback the engine drafted
};

struct FeedbackFrame {
  std::optional<std::vector<FeedbackDraft>> Drafts;  // every open draft, each time
};

}  // namespace kuvo::zibapi
