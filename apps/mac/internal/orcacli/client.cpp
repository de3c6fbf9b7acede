// The command-line half of the client: finding and running Orca's program,
// its commands and how their output is read.

#include "apps/mac/internal/orcacli/client.h"

#include <chrono>
#include <regex>
#include <utility>

#include "base/filepath.h"
#include "base/files.h"
#include "base/json.h"
#include "base/process.h"
#include "base/user_dirs.h"

namespace kuvo::orcacli {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kBundled = "/Applications/Orca.app/Contents/Resources/bin/orca";
constexpr size_t kScreenLines = 20;

base::Result<std::string> resolve() {
  // The bundled program wins over an "orca" found on the search path.
  if (base::IsRegularFile(kBundled)) return std::string(kBundled);
  base::Result<std::string> found = base::LookPath("orca");
  if (!found) return base::Fail(found.error());
  return found;
}

RunOutput runProgram(const base::Context& ctx, const std::string& path,
                     const std::vector<std::string>& args) {
  base::Command command{.Path = path, .Args = args};
  command.Stdout = base::Output::Capture();
  base::Result<base::ProcessResult> run = base::Run(ctx, std::move(command));
  // No result means no output at all. A program that ran and failed returns its output together
  // with the error, because callWithin looks for Orca's refusal in that output.
  if (!run) return RunOutput{.Err = run.error()};
  return RunOutput{.Output = std::move(run->Stdout), .Err = run->Err()};
}

// The last `n` lines (all when fewer).
std::vector<std::string> lastLines(std::vector<std::string> lines, size_t n) {
  // With 25 lines and n = 20 the first five go. The size check keeps the subtraction from pointing
  // before the beginning.
  if (lines.size() > n) lines.erase(lines.begin(), lines.end() - static_cast<ptrdiff_t>(n));
  return lines;
}

// "ok" true in the command line's JSON output.
bool answeredOK(const base::Json& doc) {
  // The order matters: the key is looked up only in an object that has it, and read only as a
  // boolean, so "ok": "true" or "ok": 1 counts as no.
  return doc.is_object() && doc.contains("ok") && doc["ok"].is_boolean() && doc["ok"].get<bool>();
}

// The text as one line: line breaks and tabs become spaces, other control
// characters go.
std::string flatten(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Without the cast, bytes of multi-byte UTF-8 characters could be negative and fail the
    // comparison with 32, which would drop them. For example, "a\r\nb" becomes "a", two spaces and
    // "b".
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r' || c == '\t') {
      out.push_back(' ');
    } else if (u >= 32 && u != 127) {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

bool ValidHandle(std::string_view handle) {
  // At most 64 characters in all: the five of "term_" and 1 to 59 more. The fixed start also keeps
  // a handle from being read as a command-line option.
  static const std::regex pattern("^term_[0-9A-Za-z-]{1,59}$");
  return std::regex_match(handle.begin(), handle.end(), pattern);
}

std::string MetadataPath() {
  base::Result<std::string> home = base::UserHomeDir();
  // Used as Client::Metadata, the empty path makes Read go straight to the command line.
  if (!home || home->empty()) return "";
  return base::filepath::Join(
      {*home, "Library", "Application Support", "orca", "orca-runtime.json"});
}

// Each use of the command line passes through here, so handle check, time limit and the mapping of
// failures to this client's errors are the same for all commands.
base::Result<std::string> Client::callWithin(const base::Context& ctx, base::Duration limit,
                                             std::string_view handle,
                                             std::vector<std::string> args) const {
  if (!ValidHandle(handle)) return base::Fail(ErrUnavailable());
  base::Result<std::string> program = Resolve ? Resolve() : resolve();
  if (!program) return base::Fail(ErrUnavailable());
  auto [runCtx, cancel] = base::WithTimeout(ctx, limit);
  RunOutput out = Run ? Run(runCtx, *program, args) : runProgram(runCtx, *program, args);
  // Read before cancel, which ends runCtx itself and could make a finished run look cancelled. An
  // expired limit is thus reported as the context's error, not as ErrUnavailable.
  const base::Error ended = runCtx.Err();
  cancel();
  if (ended) return base::Fail(ended);
  // Both refusals are looked for before out.Err is checked, since they can come with a failed run.
  // As ErrUnavailable they would be lost to Send, which retries after a blocked prompt, and to
  // Close, which accepts a stale handle.
  if (out.Output.find("agent_prompt_blocked") != std::string::npos)
    return base::Fail(ErrPromptBlocked());
  if (out.Output.find("\"terminal_handle_stale\"") != std::string::npos)
    return base::Fail(ErrStaleHandle());
  if (out.Err) return base::Fail(ErrUnavailable());
  return std::move(out.Output);
}

base::Result<std::vector<std::string>> Client::Read(const base::Context& ctx,
                                                    std::string_view handle) const {
  if (!Metadata.empty() && ValidHandle(handle)) {
    auto [socketCtx, cancel] = base::WithTimeout(ctx, ShortLimit);
    base::Result<std::vector<std::string>> lines = readRuntime(socketCtx, handle);
    cancel();
    if (lines) return lastLines(std::move(*lines), kScreenLines);
    // Asks the caller's context, not the socket's, so only the caller's own cancellation or
    // deadline ends Read here.
    if (ctx.Done()) return base::Fail(ctx.Err());
    // Only an unusable socket leads on to the command line, which then gets a full ShortLimit of
    // its own: with the default of 5 seconds, Read can take about 10. A refusal by the runtime is
    // final.
    if (!base::Is(lines.error(), ErrSocketUnavailable())) return base::Fail(ErrUnavailable());
  }
  base::Result<std::string> out =
      callWithin(ctx, ShortLimit, handle,
                 {"terminal", "read", "--terminal", std::string(handle), "--screen", "--limit",
                  std::to_string(kScreenLines), "--json"});
  if (!out) return base::Fail(out.error());
  base::Result<base::Json> doc = base::ParseJSON(*out);
  if (!doc || !answeredOK(*doc)) return base::Fail(ErrUnavailable());
  const base::Json* tail = nullptr;
  // The lines are expected at result.terminal.tail; a missing or mistyped step leaves tail null
  // and fails the read.
  if (auto result = doc->find("result"); result != doc->end() && result->is_object()) {
    if (auto terminal = result->find("terminal");
        terminal != result->end() && terminal->is_object() && terminal->contains("tail"))
      tail = &(*terminal)["tail"];
  }
  if (tail == nullptr || !tail->is_array()) return base::Fail(ErrUnavailable());
  std::vector<std::string> lines;
  for (const base::Json& line : *tail) {
    // One entry that is not a string fails the whole read, so callers do not get a screen with a
    // line missing.
    if (!line.is_string()) return base::Fail(ErrUnavailable());
    lines.push_back(line.get<std::string>());
  }
  return lastLines(std::move(lines), kScreenLines);
}

base::Result<void> Client::send(const base::Context& ctx, std::string_view handle,
                                std::string_view text, bool enter) const {
  std::vector<std::string> args = {"terminal",          "send",   "--terminal",
                                   std::string(handle), "--text", std::string(text)};
  if (enter) args.emplace_back("--enter");
  args.emplace_back("--json");
  base::Result<std::string> out =
      callWithin(ctx, enter ? SubmitLimit : ShortLimit, handle, std::move(args));
  if (!out) return base::Fail(out.error());
  base::Result<base::Json> doc = base::ParseJSON(*out);
  if (!doc || !answeredOK(*doc)) return base::Fail(ErrUnavailable());
  return base::Ok();
}

base::Result<void> Client::Send(const base::Context& ctx, std::string_view handle,
                                std::string_view text) const {
  base::Result<void> sent = send(ctx, handle, text, /*enter=*/true);
  if (sent || !base::Is(sent.error(), ErrPromptBlocked())) return sent;
  // Orca refused because something waits for an answer. Typing the text and
  // a carriage return into a choice prompt could pick one of its options (a
  // digit of the text, or Enter on the highlighted one), so the screen is
  // read now and the text typed only when no choice prompt shows.
  base::Result<std::vector<std::string>> screen = Read(ctx, handle);
  // A screen that cannot be read counts like one with a choice prompt: nothing is typed and the
  // first refusal is returned.
  if (!screen || ParsePrompt(*screen).has_value()) return sent;
  // Flattened first, as a line break inside the text could act as Enter before all of it is typed.
  if (base::Result<void> typed = send(ctx, handle, flatten(text), /*enter=*/false); !typed)
    return typed;
  // The carriage return goes out as a separate command, only after the text was accepted. If it
  // fails, the text stays typed but not submitted.
  return send(ctx, handle, "\r", /*enter=*/false);
}

base::Result<void> Client::Key(const base::Context& ctx, std::string_view handle,
                               std::string_view key) const {
  // Exactly one digit: "0", "10" and an empty key are refused before the program is started.
  static const std::regex pattern("^[1-9]$");
  if (!std::regex_match(key.begin(), key.end(), pattern)) return base::Fail(ErrUnavailable());
  return send(ctx, handle, key, /*enter=*/false);
}

base::Result<void> Client::Interrupt(const base::Context& ctx, std::string_view handle) const {
  return send(ctx, handle, "\x1b", /*enter=*/false);
}

base::Result<void> Client::Close(const base::Context& ctx, std::string_view handle) const {
  base::Result<std::string> out = callWithin(
      ctx, ShortLimit, handle, {"terminal", "close", "--terminal", std::string(handle), "--json"});
  if (!out) {
    // A terminal that is already gone is what the caller wanted, so closing twice succeeds.
    if (base::Is(out.error(), ErrStaleHandle())) return base::Ok();
    return base::Fail(out.error());
  }
  base::Result<base::Json> doc = base::ParseJSON(*out);
  if (!doc || !answeredOK(*doc)) return base::Fail(ErrUnavailable());
  return base::Ok();
}

base::Result<void> Client::Switch(const base::Context& ctx, std::string_view handle) const {
  // Runs without --json, so success rests on the run itself and no answer is parsed.
  base::Result<std::string> out = callWithin(
      ctx, ShortLimit, handle, {"terminal", "switch", "--terminal", std::string(handle)});
  if (!out) return base::Fail(out.error());
  return base::Ok();
}

}  // namespace kuvo::orcacli
