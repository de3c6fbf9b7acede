// Kuvo's entry: builds the application object, installs the signal loop and
// the frame watchdog, registers the application's listeners with the
// framework and runs it until it quits.

#include <cstdlib>

#include "apps/mac/internal/zibapi/identity/signer.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/patterns.h"
#include "base/std_log.h"
#include "orvo/app.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/menus/menu.h"
#include "orvo/process.h"
#include "orvo/window/layer.h"
#include "orvo/window/session.h"

int main(int argc, char** argv) {
  orvo::InitProcess(argc, argv);
  kuvo::mac::compilePatterns();
  // The built-in icons are parsed before anything draws; a damaged one stops
  // the program here rather than in a frame.
  kuvo::mac::icons();
  orvo::SetBackendMaker(orvo::darwin::backend::newBackend);
  static orvo::FrameworkWindows windows;
  orvo::Application& framework = orvo::App();
  framework.useWindowLayer(windows);
  // Named and private sessions, and cookie calls, reach the web views' own
  // website-data stores.
  orvo::usePlatformSessions();

  // The application object lives until the process ends: background tasks
  // are never stopped and may still reach it while the process exits.
  kuvo::mac::App* app = kuvo::mac::newApp().release();
  app->onSignals();
  app->startWatchFrames();
  framework.SetName("Kuvo");
  app->updates = app->useUpdates();
  if (std::shared_ptr<orvo::Menu> menu = app->appMenu(app->updates)) framework.SetMenu(menu);
  app->registerListeners();
  kuvo::zibapi::SetLanguageSource([] { return orvo::App().Locale(); });
  framework.WhenReady([app] { app->ready(); });
  base::Result<void> ran = framework.Run();
  if (!ran) {
    app->log.Error("app run", "err", ran.error().Message());
    base::Printf("{}", ran.error().Message());
  } else {
    app->log.Info("quit");
  }
  // The background tasks (above) may still be running: the exit handlers
  // would free under them what they use, such as OpenSSL's state that a
  // request in flight is signed with. The log is written as it goes.
  orvo::EndProcess(ran ? 0 : 1);
}
