#pragma once

// The AI accounts the engine uses: the account list with the agents' tools
// found on this machine, a sign-in in progress and the dispatch installation,
// and the body of adding an account. Keys and rules as in records_tasks.h.
//
// Thread contract: plain values, safe anywhere. NewAccount::Key is a secret:
// never log the record.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/record_values.h"

namespace kuvo::zibapi {

struct LocalCLI {
  std::string Kind;  // "claude" or "codex"
  std::string CLI;   // the tool's command
  bool Found = false;
  std::string Version;           // omitted when empty
  std::optional<bool> SignedIn;  // or null: the engine can not tell
  bool TooOld = false;           // older than MinVersion
  bool Added = false;            // already added as an account
  std::string MinVersion;
};

struct AccountSeat {
  std::string Name;
  std::string Label;
};

struct Account {
  std::string Name;  // its key in requests
  std::string Kind;  // "claude", "chatgpt", "codex", or an API account kind
  std::string Label;
  bool Disabled = false;
  std::string Agent;             // omitted when empty
  std::string BaseURL;           // omitted when empty: the API address
  std::optional<bool> SignedIn;  // or null: the engine can not tell
  std::optional<std::vector<AccountSeat>> Seats;
  bool Main = false;   // serves the main chat
  bool Local = false;  // omitted when empty: the local tool's own sign-in
};

struct AccountLogin {
  std::string Name;    // the account signing in
  bool Again = false;  // a repeated sign-in
  std::string State;
  int64_t At = 0;
};

struct AccountDispatch {
  bool Needed = false;
  bool Ready = false;
  std::string State;
  int64_t Done = 0;
  int64_t Total = 0;
  std::string Error;  // omitted when empty
};

struct AccountsResponse {
  std::optional<std::vector<LocalCLI>> Local;
  bool Configured = false;
  std::optional<std::vector<Account>> Accounts;
  bool ClaudeTaken = false;           // the local Claude Code sign-in is used by an account
  std::optional<AccountLogin> Login;  // or null: a sign-in in progress
  bool Restarting = false;
  std::optional<AccountDispatch> Dispatch;  // or null
};

// Body of adding an account.
struct NewAccount {
  bool Local = false;  // omitted when empty: add the local tool's own sign-in
  std::string Kind;
  std::string Label;       // omitted when empty
  std::string Agent;       // omitted when empty
  std::string BaseURL;     // omitted when empty
  std::string SmallModel;  // omitted when empty
  std::string Key;         // omitted when empty: the API key
};

}  // namespace kuvo::zibapi
