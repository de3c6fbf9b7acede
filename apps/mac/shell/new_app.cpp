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
  base::TimePoint started = applog::ProcessStart();
  base::Result<std::string> found = base::UserHomeDir();
  std::string home = found ? *found : "";
  std::string crashDir =
      home.empty() ? "" : base::filepath::Join({home, "Library", "Logs", "DiagnosticReports"});
  std::shared_ptr<applog::Logs> logs;
  // A run that wants the start-up phases (tools/run.sh) asks for debug
  // records; the default stays info.
  base::Level level = base::Level::Info;
  if (const char* asked = std::getenv("KUVO_LOG_LEVEL"); asked != nullptr && *asked != '\0') {
    if (base::Result<base::Level> parsed = applog::ParseLevel(asked)) {
      level = *parsed;
    } else {
      base::Printf("kuvo: KUVO_LOG_LEVEL: {}", parsed.error().Message());
    }
  }
  base::Result<std::shared_ptr<applog::Logs>> opened =
      applog::Open(applog::Dir(), applog::Build(orvo::App().Version()), crashDir, nullptr, level);
  // Frame statistics read glibc's allocator figures, which tcmalloc leaves
  // empty. While they are logged, tcmalloc counts each allocation, so that a
  // frame's line says how many it made and how many bytes they took rather
  // than none and the change in live bytes, which frees can make negative.
  applog::AllocationCounters made;
  if (orvo::ui::processStatsSetting().on) made = applog::CountAllocations();
  if (made.Count != nullptr) {
    orvo::ui::SetAllocationCounter(made.Count);
    orvo::ui::SetAllocatedBytesCounter(made.Bytes);
  } else if (auto live = applog::LiveHeapBytes()) {
    orvo::ui::SetAllocatedBytesCounter(live);
  }
  std::shared_ptr<applog::StartupPhases> phases;
  if (opened) {
    logs = *opened;
    phases = std::make_shared<applog::StartupPhases>(logs->Log(), started);
    phases->Reached("log-open");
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
    app->phases = phases;
  }
  return app;
}

}  // namespace kuvo::mac
