#pragma once

// Where updates come from: the update manifest and the files it names. The
// updater asks the current source for the manifest when it checks, then opens
// the delta or archive URLs that the manifest names when it installs; it
// checks sizes and signatures itself, so a source only moves bytes (and may
// refuse what it does not trust). The default source reads the build's feed
// URL over HTTPS; the application may set its own (UpdaterModule::SetSource).
//
// Thread contract: implementations are called from background tasks,
// concurrently; both calls stop when the context is cancelled. Every stream
// handed out is closed by the updater.

#include <memory>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "orvo/internal/update/stream.h"

namespace orvo {

class UpdateSource {
 public:
  virtual ~UpdateSource() = default;

  // The manifest's JSON bytes; prerelease asks for a feed that admits
  // pre-releases.
  [[nodiscard]] virtual base::Result<std::unique_ptr<update::Stream>> Manifest(
      const base::Context& ctx, bool prerelease) = 0;
  // The file at url, a delta or the full archive named by the manifest.
  [[nodiscard]] virtual base::Result<std::unique_ptr<update::Stream>> Open(
      const base::Context& ctx, const std::string& url) = 0;
};

}  // namespace orvo
