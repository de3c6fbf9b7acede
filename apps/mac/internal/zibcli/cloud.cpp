/*
 * Runs the engine's account commands and turns their output into a CloudStatus. CloudState and
 * CloudJoin build the arguments, hand them to whatever runner CloudRun holds, pick the JSON line
 * out of the output and read its members. The default runner starts the node process and maps its
 * failures to errors a user can be shown. The runner is shared by all callers and has no lock
 * here.
 */
#include "apps/mac/internal/zibcli/cloud.h"

#include <memory>
#include <utility>

#include "apps/mac/internal/zibcli/last_line.h"
#include "apps/mac/internal/zibcli/where.h"
#include "apps/mac/locales/deferred.h"
#include "base/json.h"
#include "base/json_read.h"
#include "base/process.h"

namespace kuvo::zibcli {
namespace {

using namespace std::chrono_literals;

constexpr base::Duration kCloudLimit = 60s;

// False means the member could not be read into out. A member that is missing is no failure: a
// status without "revoked" or "nodes" is still accepted and keeps the defaults.
template <class T>
bool readMember(const base::Json& object, std::string_view name, T& out) {
  return base::Read(object, name, out).has_value();
}

}  // namespace

CloudRunner& CloudRun() {
  // Created on the first call. Callers get a reference, so assigning to the result replaces the
  // runner for later commands.
  static CloudRunner runner = RunCloudCLI;
  return runner;
}

base::Result<std::string> RunCloudCLI(const base::Context& ctx,
                                      const std::vector<std::string>& args) {
  const Engine engine = Where{}.Locate();
  auto [commandCtx, cancel] = base::WithTimeout(ctx, kCloudLimit);
  // Shared with the stream callback below, which keeps the buffer alive for as long as the command
  // holds that callback.
  auto stderrLine = std::make_shared<LastLine>();
  base::Command command{.Path = engine.Node, .Args = {engine.CLI(), "app", "cloud"}};
  command.Args.insert(command.Args.end(), args.begin(), args.end());
  command.Stdout = base::Output::Capture();
  command.Stderr =
      base::Output::Stream([stderrLine](std::string_view bytes) { stderrLine->Write(bytes); });
  command.KillGrace = 3s;
  base::Result<base::ProcessResult> run = base::Run(commandCtx, std::move(command));
  cancel();
  // Two kinds of failure meet here: Run itself failing, or a process that ran and whose result
  // reports an error, such as a non-zero exit.
  base::Error failure = run ? run->Err() : run.error();
  if (!failure) return std::move(run->Stdout);
  // The command's own words win over the general messages, so this check has to come first.
  if (std::string summary = stderrLine->Summary(); !summary.empty())
    return base::Fail(base::Error::New(summary));
  if (!run && base::Is(failure, base::ErrNotFound()))
    return base::Fail(locales::NewError("cloudCLILaunchFailed"));
  return base::Fail(locales::NewError("cloudCLIExited", failure.Message()));
}

std::string LastJSONLine(std::string_view output) {
  const std::string all = CleanLine(output);
  std::string_view rest = all;
  // Walks backwards a line at a time. With "x\n{}\ndone" it looks at "done", then returns "{}"
  // without reaching "x". The first line has no newline before it, so rest becomes empty and the
  // loop ends.
  while (!rest.empty()) {
    const size_t cut = rest.rfind('\n');
    std::string_view line = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(0, cut);
    std::string trimmed = CleanLine(line);
    // Only the first character is checked. An object spread over several lines can yield a bare
    // "{", which the callers then reject as invalid JSON.
    if (trimmed.starts_with("{")) return trimmed;
  }
  return "";
}

base::Result<CloudStatus> CloudState(const base::Context& ctx) {
  base::Result<std::string> output = CloudRun()(ctx, {"status", "--json"});
  if (!output) return base::Fail(output.error());
  base::Result<base::Json> doc = base::ParseJSON(LastJSONLine(*output));
  CloudStatus status;
  if (!doc || !doc->is_object() || !readMember(*doc, "joined", status.Joined) ||
      !readMember(*doc, "account", status.Account) || !readMember(*doc, "device", status.Device) ||
      !readMember(*doc, "revoked", status.Revoked) || !readMember(*doc, "nodes", status.Nodes)) {
    return base::Fail(locales::NewError("cloudCLIInvalidResponse"));
  }
  return status;
}

base::Result<CloudStatus> CloudJoin(const base::Context& ctx, std::string_view code,
                                    std::string_view device, const std::vector<std::string>& apis) {
  if (code.empty() || device.empty() || apis.empty()) {
    return base::Fail(locales::NewError("cloudCLIEnrollParameters"));
  }
  // The code is the account service's word, and the command line would read
  // one that begins with "-" as an option of its own (a "--trust" or "--api"
  // of the service's choosing) rather than as the code.
  if (code.starts_with('-')) return base::Fail(locales::NewError("cloudCLIEnrollCodeUnusable"));
  std::vector<std::string> args = {"join", std::string(code), "--trust", std::string(device)};
  for (const std::string& api : apis) {
    args.push_back("--api");
    args.push_back(api);
  }
  base::Result<std::string> output = CloudRun()(ctx, args);
  if (!output) return base::Fail(output.error());
  base::Result<base::Json> doc = base::ParseJSON(LastJSONLine(*output));
  // Joined is set because the command succeeded, not read from the reply. Revoked and Nodes keep
  // their defaults; CloudState reports those.
  CloudStatus status{.Joined = true};
  // A reply without "account" still reads without error, so the explicit test for an empty account
  // is what turns it down. An empty device is accepted.
  if (!doc || !doc->is_object() || !readMember(*doc, "account", status.Account) ||
      !readMember(*doc, "device", status.Device) || status.Account.empty()) {
    return base::Fail(locales::NewError("cloudCLIAccountMissing"));
  }
  return status;
}

}  // namespace kuvo::zibcli
