#pragma once

// The engine's account commands, run through its command line:
//
//   node <repo>/src/cli.ts app cloud status --json
//   node <repo>/src/cli.ts app cloud join <code> --trust <device> --api <address> ...
//
// CloudState asks whether the engine has joined an account; CloudJoin joins
// it. Both read the last line of the output that starts with "{" as JSON.
// Failures are catalog message errors, except that a command's own last line
// of error output is returned as the error text itself.
//
// Thread contract: both block their caller for the whole command (at most 60
// seconds and the 3-second grace); call them off the UI thread. The runner
// is a replaceable package value: swap it only while nothing runs.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace kuvo::zibcli {

struct CloudStatus {
  bool Joined = false;             // "joined"
  std::string Account;             // "account": the account id
  std::string Device;              // "device": the engine's device id in the account
  bool Revoked = false;            // "revoked": the engine's membership was withdrawn
  std::vector<std::string> Nodes;  // "nodes"
};

// Runs "app cloud" with `args` after it and returns its standard output.
using CloudRunner = std::function<base::Result<std::string>(const base::Context& ctx,
                                                            const std::vector<std::string>& args)>;

// The runner CloudState and CloudJoin use; by default it runs the engine
// found by Where{}.Locate() (RunCloudCLI).
CloudRunner& CloudRun();

// The default runner.
[[nodiscard]] base::Result<std::string> RunCloudCLI(const base::Context& ctx,
                                                    const std::vector<std::string>& args);

[[nodiscard]] base::Result<CloudStatus> CloudState(const base::Context& ctx);
// `apis`: one API address per account node, passed on unchanged. With an
// empty code, device or list nothing runs ("cloudCLIEnrollParameters"), nor
// with a code that begins with "-" ("cloudCLIEnrollCodeUnusable").
[[nodiscard]] base::Result<CloudStatus> CloudJoin(const base::Context& ctx, std::string_view code,
                                                  std::string_view device,
                                                  const std::vector<std::string>& apis);

// The last line of `output` that, trimmed, begins with "{"; empty when none.
std::string LastJSONLine(std::string_view output);

}  // namespace kuvo::zibcli
