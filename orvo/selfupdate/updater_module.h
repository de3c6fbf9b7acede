#pragma once

// The application's self-updater. It decides whether this process can
// replace itself, asks the update source for the manifest, offers an Update
// when the manifest names a newer version, and installs it: it downloads the
// delta for the running version (or, failing that, the full archive), checks
// its exact size and its signature, builds the new bundle in a work folder
// beside the installed one, and starts a small shell helper that swaps the
// bundles once the application has exited and reopens it when a relaunch was
// asked for.
//
//   if (orvo::Updates().Enabled()) orvo::App().useUpdater(orvo::Updates());
//   base::Result<std::optional<orvo::Update>> u = orvo::Updates().Check(ctx);
//   if (u && *u) (void)(*u)->Install(ctx, progress);
//
// Thread contract: thread-safe. Check and Install block on the network; run
// them on background tasks. relaunchNow runs during the application's finish
// step.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "orvo/internal/update/manifest.h"
#include "orvo/selfupdate/update_source.h"
#include "orvo/selfupdate/updater.h"

namespace base {
class HttpTransport;
class Process;
}  // namespace base

namespace orvo {

// Everything the updater takes from the build and the process; the
// process-wide module fills it from the real ones, tests from their own.
struct UpdaterSettings {
  // Build settings: the feed URL (may hold "{version}"), the public key text
  // and the production flag ("1" in a production build).
  std::string feedURL;
  std::string publicKey;
  std::string production;
  // Process values captured at start.
  std::string executable;
  std::string workingDir;
  int pid = 0;
  std::vector<std::string> args;  // args[0] is the program itself
  bool development = false;
  // The running version, read at each check.
  std::function<std::string()> version;
  // Reads an environment variable ("ORVO_ENV"); empty when unset.
  std::function<std::string(const char*)> env;
  // Ends the process (a development run's relaunch).
  std::function<void(int)> exit;
  // The transport of the default source's fetches; null: the proxy-aware one.
  std::shared_ptr<base::HttpTransport> transport;
};

using ProgressFunc = std::function<void(int64_t done, int64_t total)>;

class UpdaterModule;

// A newer version on offer.
class Update {
 public:
  std::string Version;
  std::string Notes;
  // Zero when the manifest has no date, not an RFC 3339 one, or one outside
  // the years the clock holds (1678 to 2262).
  base::TimePoint Date;

  // Downloads, checks and stages the update; see the file comment. Blocks;
  // progress (may be null) runs on the calling task.
  [[nodiscard]] base::Result<void> Install(const base::Context& ctx,
                                           const ProgressFunc& progress) const;

 private:
  friend class UpdaterModule;
  UpdaterModule* module_ = nullptr;
  update::Manifest manifest_;
  std::string publicKey_;
  std::shared_ptr<UpdateSource> source_;
  std::string running_;
};

class UpdaterModule final : public Updater {
 public:
  explicit UpdaterModule(UpdaterSettings settings);
  ~UpdaterModule() override;

  // Whether this process can update itself: a feed and a key are built in,
  // the build is a production one (or ORVO_ENV is "production"), it runs
  // from an application bundle, and the bundle's folder is writable.
  bool Enabled();
  // Makes source the source of later checks and installs; null restores the
  // default feed.
  void SetSource(std::shared_ptr<UpdateSource> source);
  // A newer version, nullopt when up to date, or the failure.
  [[nodiscard]] base::Result<std::optional<Update>> Check(const base::Context& ctx);

  // Updater.
  void relaunchNow() override;
  // Nothing is cleaned at start: an interrupted installation's work folder
  // is left where it is.
  void cleanUpdateLeftovers() override {}

  // The installed bundle: three folders above the executable, ending ".app".
  [[nodiscard]] base::Result<std::string> installTarget() const;
  // The running helper's process id and work folder of the staged update;
  // nullopt when none is staged. For tests and diagnostics.
  std::optional<std::pair<int, std::string>> staged();

 private:
  friend class Update;
  struct Staged;
  class FeedSource;

  base::Result<void> install(const Update& update, const base::Context& ctx,
                             const ProgressFunc& progress);
  base::Result<void> stageBundle(const std::string& work, const std::string& app,
                                 const std::string& target);
  std::shared_ptr<UpdateSource> currentSource();

  UpdaterSettings settings_;
  std::shared_ptr<UpdateSource> default_;
  std::mutex mu_;  // guards source_ and staged_; never held while calling out
  std::shared_ptr<UpdateSource> source_;
  std::shared_ptr<Staged> staged_;
};

// The process-wide module, made from the build and process values on first use.
UpdaterModule& Updates();

}  // namespace orvo
