#pragma once

// What the state model shows of the AI accounts, the standby arrangement of
// two Macs and the AI account pool, and the runners of the two outside
// programs that manage the latter two.
//
// Thread contract: plain values and pure functions, safe anywhere; the
// runners may be called from any task.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "apps/mac/internal/zibapi/records/records_accounts.h"
#include "base/context.h"
#include "base/error.h"

namespace kuvo::appstate {

// The account list, the change running and the last change's failure.
struct AccountsView {
  std::shared_ptr<const zibapi::AccountsResponse> List;  // null before the first read
  // "dispatch", "add:<kind>", "rename:<name>" or "<action>:<name>"; empty
  // when no change runs.
  std::string Working;
  std::string Error;  // in words; empty after a success
};

// The standby program's status: this Mac, the other one and which of them
// is the host.
struct StandbyStatus {
  std::string This;
  std::string Peer;
  std::string Main;
  bool ThisRuns = false;
  bool PeerReachable = false;
  bool PeerRuns = false;
  std::string SyncedAt;
};

// The account-pool program's status. Mode: "home" (the pool lives here),
// "remote" (this Mac uses another host's) or "local" (a temporary copy).
struct ZevPoolStatus {
  std::string Mode;
  std::string Host;
  bool Healthy = false;
  int64_t Accounts = 0;
  std::string SyncedAt;
};

// A program-managed arrangement as the pages show it.
template <class T>
struct ProgramView {
  std::optional<T> Status;  // the last valid status read
  bool Missing = false;     // the program is not installed
  bool Switching = false;   // a switch runs
  std::string Result;       // the last lines of the last switch's output
  bool Failed = false;      // the last switch failed
};
using StandbyView = ProgramView<StandbyStatus>;
using ZevPoolView = ProgramView<ZevPoolStatus>;

// Runs an outside program with the arguments; gives its standard and error
// output together, with the run's failure (a non-zero exit is one) beside.
struct ProgramOutput {
  std::string Output;
  base::Error Err;
};
using StandbyRun =
    std::function<ProgramOutput(const base::Context& ctx, std::span<const std::string> args)>;
using ZevPoolRun = StandbyRun;

// The failures of a runner whose program file is not in ~/.local/bin.
BASE_DEFINE_ERROR(ErrStandbyMissing, "zib-standby not installed");
BASE_DEFINE_ERROR(ErrZevPoolMissing, "zev-pool not installed");

// Run ~/.local/bin/zib-standby through "/bin/bash" and ~/.local/bin/zev-pool
// through "/usr/bin/python3 -B", with this process's environment minus every
// "HC_" variable; the child is killed when ctx ends.
ProgramOutput RunStandbyProgram(const base::Context& ctx, std::span<const std::string> args);
ProgramOutput RunZevPoolProgram(const base::Context& ctx, std::span<const std::string> args);

// Decode a trimmed status; none when it does not decode or is not valid
// (no "this", no "mode").
std::optional<StandbyStatus> DecodeStandbyStatus(std::string_view json);
std::optional<ZevPoolStatus> DecodeZevPoolStatus(std::string_view json);

// The last n non-empty lines of a program's output, each trimmed and rid of
// a "[standby <stamp>] " prefix, joined with newlines.
std::string LastLines(std::string_view output, int n);

}  // namespace kuvo::appstate
