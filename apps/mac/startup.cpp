// The application's start-up after the framework is ready, and the listeners
// it registers with the framework before it runs.

#include <utility>

#include "apps/mac/app.h"
#include "base/go.h"
#include "orvo/app.h"
#include "orvo/events.h"

namespace kuvo::mac {
namespace {

// Calls a load member or says once that it is missing (the default stays).
void load(const std::function<void()>& fn, std::string_view name) {
  // An absent part is reported and start-up goes on, so a partly filled parts still gets as far as
  // a window.
  if (fn) return fn();
  absent(name);
}

}  // namespace

void App::registerListeners() {
  orvo::Application& framework = orvo::App();
  // Its presence alone keeps the application running with no window open.
  framework.OnWindowAllClosed([] {});
  framework.OnActivate([this](bool windowVisible) {
    if (!windowVisible) openMain();
  });
  framework.OnBeforeQuit([this](orvo::QuitEvent&) { setQuitting(true); });
  framework.OnWillQuit([this](orvo::QuitEvent&) {
    // keepDrafts runs before the flush, so that what it keeps is included in what is written.
    keepDrafts();
    if (drafts) drafts->flush();
  });
  framework.OnNotificationClick([this](const std::string& id) { notificationClicked(id); });
  framework.OnLocaleChanged([this](const std::string&) {
    if (parts.relabel) {
      parts.relabel();
    } else {
      absent("relabel");
    }
    // Runs whether or not parts.relabel is set, since the windows' own texts change with the
    // language too.
    invalidateWindows();
  });
  framework.OnOpenURL([this](const std::string& url) {
    if (parts.oauthURL) return parts.oauthURL(url);
    absent("oauthURL");
  });
  framework.OnDidBecomeActive([this] { setFront(true); });
  framework.OnDidResignActive([this] { setFront(false); });
}

void App::ready() {
  base::Context ctx;
  {
    // ctx_ and cancel_ are set together under mu. The local copy lets the closures below capture
    // the context without taking the lock again.
    std::lock_guard<std::mutex> lock(mu);
    auto [made, cancel] = base::WithCancel(base::Background());
    ctx_ = made;
    cancel_ = std::move(cancel);
    ctx = ctx_;
  }
  // The saved settings and drafts are loaded before createMainWindow, so the first drawing already
  // has them.
  load(parts.loadTheme, "loadTheme");
  load(parts.loadAppearance, "loadAppearance");
  loadLanguage();
  load(parts.loadNavWidth, "loadNavWidth");
  load(parts.loadTaskSort, "loadTaskSort");
  load(parts.loadSidePane, "side pane");
  load(parts.loadTaskPage, "loadTaskPage");
  load(parts.loadSeat, "loadSeat");
  loadDrafts();

  // Both functions are needed: newFirstRun is called below without another check.
  if (!parts.firstRunNeeded || !parts.newFirstRun) {
    absent("firstrun");
  } else if (parts.firstRunNeeded()) {
    // The second callback hands the guide the start of state. While a guide exists, ready returns
    // before its own Start call, so the two do not both start it.
    guide = parts.newFirstRun([this] { stateChanged(); },
                              [this, ctx] { base::Go([this, ctx] { state->Start(ctx); }); });
  }
  createMainWindow();
  load(parts.createTray, "createTray");
  // The listeners report only changes, so the value at start has to be asked for.
  setFront(orvo::App().IsActive());
  load(parts.startReports, "startReports");
  base::GoThread("kuvo-preferences", [this, ctx] { watchLocalSettings(ctx); });
  if (parts.pruneSessionFiles) {
    base::Go([this, ctx] { parts.pruneSessionFiles(ctx); });
  } else {
    absent("pruneSessionFiles");
  }
  if (cloud) {
    if (parts.watchCloud) base::Go([this, ctx] { parts.watchCloud(ctx); });
    // Needed only when there is no session yet to go on with.
    if (!cloud->hasSession()) load(parts.loadMethods, "loadMethods");
  }
  if (guide) {
    guide->Begin(ctx);
    return;
  }
  base::Go([this, ctx] { state->Start(ctx); });
}

}  // namespace kuvo::mac
