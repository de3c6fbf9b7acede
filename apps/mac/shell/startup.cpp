// The application's start-up after the framework is ready, and the listeners
// it registers with the framework before it runs.

#include <utility>

#include "apps/mac/chat/session_files.h"
#include "apps/mac/shell/app.h"
#include "base/go.h"
#include "orvo/app.h"
#include "orvo/events.h"

namespace kuvo::mac {

// Connects the framework's events to App and then brings the application up. ready makes the
// context that the background work shares, loads the saved settings, and only then builds the
// window and the tray. The state starts last, either directly or once the guide reports that it is
// done.
void App::registerListeners() {
  orvo::Application& framework = orvo::App();
  // Its presence alone keeps the application running with no window open.
  framework.OnWindowAllClosed([] {});
  framework.OnActivate([this](bool windowVisible) {
    if (!windowVisible) openMain();
  });
  framework.OnBeforeQuit([this](orvo::QuitEvent&) { setQuitting(true); });
  framework.OnWillQuit([this](orvo::QuitEvent&) {
    keepDrafts();
    if (drafts) drafts->flush();
  });
  framework.OnNotificationClick([this](const std::string& id) { notificationClicked(id); });
  framework.OnLocaleChanged([this](const std::string&) {
    relabel();
    invalidateWindows();
  });
  framework.OnOpenURL([this](const std::string& url) { oauthURL(url); });
  framework.OnDidBecomeActive([this] { setFront(true); });
  framework.OnDidResignActive([this] { setFront(false); });
}

void App::ready() {
  base::Context ctx;
  {
    // ctx_ and cancel_ are written under mu; the local copy lets the closures below use the
    // context without taking the lock.
    std::lock_guard<std::mutex> lock(mu);
    auto [made, cancel] = base::WithCancel(base::Background());
    ctx_ = made;
    cancel_ = std::move(cancel);
    ctx = ctx_;
  }
  loadTheme();
  loadAppearance();
  loadLanguage();
  loadNavWidth();
  loadTaskSort();
  loadSidePane();
  loadTaskPage();
  loadSeat();
  loadDrafts();
  if (phases) phases->Reached("state-loaded");

  guide = newGuide({.OnChange = [this] { stateChanged(); },
                    .OnDone = [this, ctx] { state->StartInBackground(ctx); }});
  createMainWindow();
  if (phases) phases->Reached("first-window");
  createTray();
  // The activation listeners report only changes, so the starting value is read here.
  setFront(orvo::App().IsActive());
  startReports();
  base::GoThread("kuvo-preferences", [this, ctx] { watchLocalSettings(ctx); });
  base::Go([dir = sessionFiles, t = now()] { pruneSessionFiles(dir, t); });
  if (cloud) {
    base::Go([this, ctx] { watchCloud(ctx); });
    if (!cloud->hasSession()) loadMethods();
  }
  // With a guide, its OnDone starts the state. Without this return the state would be started here
  // too, before the guide is done.
  if (guide) {
    guide->Begin(ctx);
    return;
  }
  state->StartInBackground(ctx);
}

}  // namespace kuvo::mac
