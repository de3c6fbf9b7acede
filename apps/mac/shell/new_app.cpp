// The desktop App, built from the real environment.

#include <cstdlib>
#include <utility>

#include "apps/mac/config/distribution.h"
#include "apps/mac/internal/orcacli/client.h"
#include "apps/mac/shell/app.h"
#include "base/filepath.h"
#include "base/std_log.h"
#include "base/user_dirs.h"
#include "orvo/app.h"
#include "orvo/ui/core/frame_stats.h"

namespace kuvo::mac {

std::unique_ptr<App> newApp() {
  base::Result<std::string> found = base::UserHomeDir();
  std::string home = found ? *found : "";
  std::string crashDir =
      home.empty() ? "" : base::filepath::Join({home, "Library", "Logs", "DiagnosticReports"});
  std::shared_ptr<applog::Logs> logs;
  base::Result<std::shared_ptr<applog::Logs>> opened =
      applog::Open(applog::Dir(), applog::Build(orvo::App().Version()), crashDir, nullptr);
  // Frame statistics read glibc's allocator figures, which tcmalloc leaves
  // empty.
  if (auto live = applog::LiveHeapBytes()) orvo::ui::SetAllocatedBytesCounter(live);
  if (opened) {
    logs = *opened;
  } else {
    base::Printf("kuvo: logs: {}", opened.error().Message());
  }
  std::shared_ptr<cloud::Blob> blob = cloudBlob();
  appstate::Deps deps;
  deps.Store = credentialStore(home);
  deps.GenerateKey = cloudKey(blob);
  deps.Orca = std::make_shared<appstate::OrcaTerminal>(
      orcacli::Client{.Metadata = orcacli::MetadataPath()});
  if (logs) deps.Log = logs->Log();
  appOptions o;
  o.home = home;
  std::unique_ptr<App> app = newAppWith(std::move(deps), std::move(o));
  app->desktop = true;
  app->cloud = newCloudState(blob);
  app->reports = reportEndpointText(std::getenv("KUVO_REPORT_ENDPOINT"), built::reportEndpoint);
  app->rep.build = applog::Build(orvo::App().Version());
  if (logs) {
    app->logs = logs;
    app->log = logs->Log();
    app->rep.logDir = applog::Dir();
  }
  return app;
}

}  // namespace kuvo::mac
