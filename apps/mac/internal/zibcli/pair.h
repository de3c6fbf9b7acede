#pragma once

// RunPairCLI runs the engine's command line to pair this device:
//
//   node <repo>/src/cli.ts app pair --local --confirm-fingerprint <fingerprint>
//
// The command prints a pairing string ("zibapp:1:...") on a line of its own
// and then waits for the user to confirm the fingerprint in Terminal; how that
// ends decides how the command exits. RunPairCLI returns as soon as the line
// is caught, with the command still running: the caller claims the code in
// the line, then calls Wait to learn how the confirmation went (or cancels
// its context to stop the command).
//
//   base::Result<std::shared_ptr<zibcli::PairProcess>> run = zibcli::RunPairCLI(ctx, fp);
//   base::Result<zibapi::Pairing> pairing = zibapi::ParsePairing((*run)->PairingString(), now);
//   ...  // claim
//   base::Error confirmed = (*run)->Wait();
//
// Every failure the user may see is a catalog message error: the command
// cannot start ("cloudCLILaunchFailed"), ended with a failure ("pairCLIExited",
// or "pairCLIExitDetail" with the last line of its error output), ended
// without a line ("pairCLIConnectionMissing"), printed none within 15 seconds
// ("pairCLITimeout"), or the caller's context ended first
// ("stateConnectionCanceled"). The pairing line never reaches an error or a
// log: error-output lines holding it are forgotten, and a PairProcess formats
// as "PairProcess(<redacted>)".
//
// Thread contract: a PairProcess is thread-safe.

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>

#include "apps/mac/internal/zibcli/where.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"

namespace kuvo::zibcli {

class PairProcess {
 public:
  virtual ~PairProcess() = default;
  // The pairing line the command printed.
  virtual std::string PairingString() const = 0;
  // Blocks until the command has ended and its output is read; its failure,
  // or null after a clean exit.
  virtual base::Error Wait() = 0;
  std::string String() const { return "PairProcess(<redacted>)"; }
};

struct PairOptions {
  zibcli::Where Where;
  // The clock of the 15-second limit; null: the real clock.
  base::Clock* Clock = nullptr;
};

// How long the command may take to print its pairing line.
inline constexpr base::Duration kPairLineLimit = std::chrono::seconds(15);

[[nodiscard]] base::Result<std::shared_ptr<PairProcess>> RunPairCLI(
    const base::Context& ctx, std::string_view fingerprint, const PairOptions& options = {});

}  // namespace kuvo::zibcli

template <>
struct fmt::formatter<kuvo::zibcli::PairProcess> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const kuvo::zibcli::PairProcess& process, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(process.String(), ctx);
  }
};
