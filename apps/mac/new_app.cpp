// The desktop App, built from the real environment.

#include <utility>

#include "apps/mac/app.h"
#include "apps/mac/internal/orcacli/client.h"
#include "base/filepath.h"
#include "base/std_log.h"
#include "base/user_dirs.h"

namespace kuvo::mac {

// Gathers the log store, credential store and terminal access, then hands them to newAppWith. The
// order matters: the log store is opened first so that its log can go into deps, and parts is read
// before it is moved into the options. Without a home folder, log store or cloud state the App is
// still built and returned.
std::unique_ptr<App> newApp(members parts) {
  base::Result<std::string> found = base::UserHomeDir();
  std::string home = found ? *found : "";
  std::shared_ptr<logStore> logs;
  if (parts.logDir && parts.logBuild && parts.openLogs) {
    std::string crashDir =
        home.empty() ? "" : base::filepath::Join({home, "Library", "Logs", "DiagnosticReports"});
    base::Result<std::shared_ptr<logStore>> opened =
        parts.openLogs(parts.logDir(), parts.logBuild(), crashDir);
    if (opened) {
      logs = *opened;
    } else {
      base::Printf("kuvo: logs: {}", opened.error().Message());
    }
  } else {
    absent("log store");
  }
  appstate::Deps deps;
  deps.Store = credentialStore(home);
  deps.Orca = std::make_shared<appstate::OrcaTerminal>(
      orcacli::Client{.Metadata = orcacli::MetadataPath()});
  if (logs) deps.Log = logs->Log();
  appOptions o;
  o.parts = std::move(parts);
  o.home = home;
  std::unique_ptr<App> app = newAppWith(std::move(deps), std::move(o));
  app->desktop = true;
  // Asks app->parts, as the local parts was moved from above and can no longer be relied on.
  if (app->parts.newCloudState) {
    app->cloud = app->parts.newCloudState();
  } else {
    absent("account client state");
  }
  if (logs) {
    app->logs = logs;
    app->log = logs->Log();
  }
  return app;
}

}  // namespace kuvo::mac
