// The standby and account-pool programs: how they are run, and what is read
// back from their output.

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "apps/mac/internal/appstate/accounts_view.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/process.h"
#include "base/unicode_space.h"
#include "base/user_dirs.h"

namespace kuvo::appstate {
namespace {

// This process's environment without the application's own "HC_" variables,
// which are no business of the programs.
std::vector<std::string> programEnvironment() {
  std::vector<std::string> vars = base::Environ();
  std::erase_if(vars, [](const std::string& var) { return var.starts_with("HC_"); });
  return vars;
}

// Builds interpreter, lead, program, arguments, in that order. For the pool's status that is
// /usr/bin/python3 -B <home>/.local/bin/zev-pool status. The program is passed to its interpreter,
// so it needs no execute permission.
ProgramOutput runProgram(const base::Context& ctx, std::string_view name,
                         const base::Error& missing, std::string interpreter,
                         std::vector<std::string> lead, std::span<const std::string> args) {
  base::Result<std::string> home = base::UserHomeDir();
  if (!home) return {.Err = home.error()};
  std::string program = base::filepath::Join({*home, ".local", "bin", name});
  // Checked before starting, because the interpreter does exist and would otherwise report an
  // ordinary failure. The status read needs this exact error to show the program as missing.
  if (!base::PathExists(program)) return {.Err = missing};
  base::Command cmd{.Path = std::move(interpreter), .Args = std::move(lead)};
  cmd.Args.push_back(std::move(program));
  cmd.Args.insert(cmd.Args.end(), args.begin(), args.end());
  cmd.Env = base::Environment::Replace(programEnvironment());
  cmd.Stdout = base::Output::Capture();
  // Error output joins the normal output, so what a failing program complains about is there for
  // LastLines to pick up.
  cmd.Stderr = base::Output::SameAsStdout();
  base::Result<base::ProcessResult> run = base::Run(ctx, std::move(cmd));
  // Without a process result there is no output to give. A program that ran and failed returns
  // both its output and its error on the next line.
  if (!run) return {.Err = run.error()};
  return {.Output = std::move(run->Stdout), .Err = run->Err()};
}

// An absent key and a value of another type both give an empty text, so {"mode":5} reads as having
// no mode.
std::string textField(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a real JSON true counts; the string "true" and the number 1 read as false.
bool boolField(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::optional<nlohmann::json> statusObject(std::string_view json) {
  // With exceptions off, bad JSON gives a discarded value, which is not an object. Broken text,
  // empty output and a bare array are thus all turned away by the next line.
  nlohmann::json value = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return std::nullopt;
  return value;
}

}  // namespace

ProgramOutput RunStandbyProgram(const base::Context& ctx, std::span<const std::string> args) {
  return runProgram(ctx, "zib-standby", ErrStandbyMissing(), "/bin/bash", {}, args);
}

ProgramOutput RunZevPoolProgram(const base::Context& ctx, std::span<const std::string> args) {
  return runProgram(ctx, "zev-pool", ErrZevPoolMissing(), "/usr/bin/python3", {"-B"}, args);
}

std::optional<StandbyStatus> DecodeStandbyStatus(std::string_view json) {
  std::optional<nlohmann::json> object = statusObject(json);
  if (!object) return std::nullopt;
  StandbyStatus status{
      .This = textField(*object, "this"),
      .Peer = textField(*object, "peer"),
      .Main = textField(*object, "main"),
      .ThisRuns = boolField(*object, "thisRuns"),
      .PeerReachable = boolField(*object, "peerReachable"),
      .PeerRuns = boolField(*object, "peerRuns"),
      .SyncedAt = textField(*object, "syncedAt"),
  };
  // The one field that must be there. Without this check, {} would pass as a status with every
  // field blank.
  if (status.This.empty()) return std::nullopt;
  return status;
}

std::optional<ZevPoolStatus> DecodeZevPoolStatus(std::string_view json) {
  std::optional<nlohmann::json> object = statusObject(json);
  if (!object) return std::nullopt;
  ZevPoolStatus status{
      .Mode = textField(*object, "mode"),
      .Host = textField(*object, "host"),
      .Healthy = boolField(*object, "healthy"),
      .SyncedAt = textField(*object, "syncedAt"),
  };
  auto accounts = object->find("accounts");
  // The count is taken only from a whole number. With 2.5, "3" or no key the field keeps its
  // default.
  if (accounts != object->end() && accounts->is_number_integer())
    status.Accounts = accounts->get<int64_t>();
  if (status.Mode.empty()) return std::nullopt;
  return status;
}

// Gives at most n lines, trimmed and without stamps. With n = 1, "[standby x] one\n\n two \n"
// gives "two": the blank line is dropped and does not use up the count.
std::string LastLines(std::string_view output, int n) {
  // These are views into `output`, so no text is copied until the lines are joined at the end.
  std::vector<std::string_view> kept;
  std::string_view rest = base::TrimSpace(output);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = base::TrimSpace(rest.substr(0, end));
    // The last line has no line break after it; an empty rest then ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // The standby program stamps its own log lines; the page shows the words.
    if (line.starts_with("[standby ")) {
      size_t close = line.find("] ", 1);
      // A stamp that is never closed leaves the line whole, so no words are lost.
      if (close != std::string_view::npos) line = line.substr(close + 2);
    }
    if (!line.empty()) kept.push_back(line);
  }
  std::string out;
  // Five kept lines and n = 3 start at index 2. With n at zero or below the start is at or past
  // the end, so nothing is returned.
  size_t from = kept.size() > static_cast<size_t>(std::max(n, 0)) ? kept.size() - n : 0;
  for (size_t i = from; i < kept.size(); ++i) {
    if (!out.empty()) out += '\n';
    out += kept[i];
  }
  return out;
}

}  // namespace kuvo::appstate
