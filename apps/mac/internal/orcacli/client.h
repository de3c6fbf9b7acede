#pragma once

// The program's client of Orca, the terminal application in which agent
// sessions run. It reads the last lines of a terminal's screen, types into a
// terminal, presses a digit key or Escape, closes a terminal and brings one
// to the front, and recognises an agent's choice prompt on a screen. It
// drives Orca's command line and reads screens preferably through Orca's
// local runtime socket, which a metadata file describes.
//
//   orcacli::Client orca{.Metadata = orcacli::MetadataPath()};
//   base::Result<std::vector<std::string>> lines = orca.Read(ctx, "term_ab12");
//   if (auto prompt = orcacli::ParsePrompt(*lines)) ... prompt->Approve() ...
//
// Every method fails with one of the five errors below or with a context's
// error; none retries by itself except Send after a refusal and Read's fall
// back from the socket to the command line. Nothing is logged.
//
// Thread contract: a Client holds no mutable state; its methods may run on
// several threads at once. Each call runs its own program or opens its own
// connection, bounded by its time limit and the caller's context.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace kuvo::orcacli {

// The handle or key is not valid, the program is missing or failed, its
// output is not the expected JSON, or it answered "ok" false.
BASE_DEFINE_ERROR(ErrUnavailable, "Orca unavailable");
// Orca would not submit text while an agent's prompt shows.
BASE_DEFINE_ERROR(ErrPromptBlocked, "Orca refused text with Enter while a prompt shows");
// The terminal is gone.
BASE_DEFINE_ERROR(ErrStaleHandle, "Orca terminal handle is stale");
// The runtime socket cannot be used: metadata missing or incomplete, no
// connection, a write failure, an unreadable or unexpected reply, or a reply
// from another runtime than the metadata describes.
BASE_DEFINE_ERROR(ErrSocketUnavailable, "Orca runtime socket unavailable");
// The runtime answered "ok" false, hung up without a reply, or gave a screen
// from another source than the screen.
BASE_DEFINE_ERROR(ErrRuntimeRefused, "Orca runtime refused the request");

// What a run of the command line gave: its standard output, also when it
// failed (Orca explains refusals there), and its failure.
struct RunOutput {
  std::string Output;
  base::Error Err;
};

// Runs the program at `path` with `args` under ctx.
using Runner = std::function<RunOutput(const base::Context& ctx, const std::string& path,
                                       const std::vector<std::string>& args)>;

// One choice of a prompt.
struct Option {
  std::string Key;  // "1" to "9"
  std::string Text;
  bool operator==(const Option&) const = default;
};

// A prompt's options in screen order.
struct Prompt {
  std::vector<Option> Options;

  // The first option that reads exactly "Yes"; null when none.
  const Option* Approve() const;
  // The first option that allows from now on; null when none.
  const Option* Always() const;
  bool Has(std::string_view key, std::string_view text) const;
};

// The agent's choice prompt on the screen: the options below the last line
// asking "Do you want to", up to "Esc to cancel"; none when no option shows.
std::optional<Prompt> ParsePrompt(std::span<const std::string> lines);

// Where Orca describes its runtime: ~/Library/Application
// Support/orca/orca-runtime.json; empty without a home folder.
std::string MetadataPath();

struct Client {
  // Runs the command line; empty: the program is started under the context
  // and its standard output collected (a non-zero exit is a failure).
  Runner Run;
  // Finds the command line; empty: Orca's bundled program when present, else
  // "orca" on the search path.
  std::function<base::Result<std::string>()> Resolve;
  // Orca's runtime metadata file; empty: the socket is never used.
  std::string Metadata;
  // How long a command may take before it counts as failed: a read, switch
  // or close (and a socket read), and typed text sent with Enter. Tests that
  // run a stand-in program raise them, as a loaded machine may start it late.
  base::Duration ShortLimit = std::chrono::seconds(5);
  base::Duration SubmitLimit = std::chrono::seconds(20);

  // The terminal's last screen lines, at most 20, in screen order.
  [[nodiscard]] base::Result<std::vector<std::string>> Read(const base::Context& ctx,
                                                            std::string_view handle) const;
  // Types the text and submits it with Enter. When Orca refuses because a
  // prompt shows and a fresh screen shows no choice prompt, types it as one
  // line and then a carriage return; a choice prompt on the screen keeps the
  // refusal, so that no digit or Enter of the text picks one of its options.
  [[nodiscard]] base::Result<void> Send(const base::Context& ctx, std::string_view handle,
                                        std::string_view text) const;
  // Presses one digit key, "1" to "9", without Enter.
  [[nodiscard]] base::Result<void> Key(const base::Context& ctx, std::string_view handle,
                                       std::string_view key) const;
  // Presses Escape.
  [[nodiscard]] base::Result<void> Interrupt(const base::Context& ctx,
                                             std::string_view handle) const;
  // Closes the terminal; one Orca no longer knows counts as closed.
  [[nodiscard]] base::Result<void> Close(const base::Context& ctx, std::string_view handle) const;
  // Brings the terminal to the front in Orca.
  [[nodiscard]] base::Result<void> Switch(const base::Context& ctx, std::string_view handle) const;

 private:
  base::Result<std::string> callWithin(const base::Context& ctx, base::Duration limit,
                                       std::string_view handle,
                                       std::vector<std::string> args) const;
  base::Result<void> send(const base::Context& ctx, std::string_view handle, std::string_view text,
                          bool enter) const;
  base::Result<std::vector<std::string>> readRuntime(const base::Context& ctx,
                                                     std::string_view handle) const;
};

// Whether `handle` has the form of a terminal handle.
bool ValidHandle(std::string_view handle);

}  // namespace kuvo::orcacli
