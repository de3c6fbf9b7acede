// The framework's own modules as the application core sees them: the module
// hooks bound to one application, and the application's operations that
// forward to its modules.

#include <utility>

#include "orvo/app.h"
#include "orvo/internal/platform/app_controller.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/launch.h"
#include "orvo/locale.h"
#include "orvo/menus/menu.h"
#include "orvo/menus/menu_roles.h"
#include "orvo/menus/recent_docs.h"
#include "orvo/process.h"
#include "orvo/system/clipboard.h"
#include "orvo/system/file_watcher.h"
#include "orvo/system/global_shortcut.h"
#include "orvo/system/network.h"
#include "orvo/system/notification.h"
#include "orvo/system/now_playing.h"
#include "orvo/system/power.h"
#include "orvo/system/screen.h"
#include "orvo/system/theme.h"

namespace orvo {

// Fills the hooks in this application's own options. The lambdas capture `this` and reach a module
// through its member when they are called, so each module must exist by the time its hook first
// runs, and a hook must not be called after the application is gone.
void Application::useFrameworkModules() {
  ModuleHooks& hooks = options_.modules;
  // The menu hooks capture nothing: they work on the menu, id and window handed to them and need
  // no module of this application.
  hooks.snapshotMenu = [](const orvo::Menu& menu) { return snapshot(menu); };
  hooks.defaultMenu = [] { return defaultMenu(); };
  hooks.menuItemClicked = [](int id, std::shared_ptr<Window> focused) {
    menuItemClicked(id, focused);
  };
  hooks.applyTheme = [this] { theme_->apply(); };
  hooks.themeChanged = [this] { theme_->changed(); };
  hooks.displaysChanged = [this] { screen_->displaysChanged(); };
  hooks.flushClipboard = [this] { clipboard_->flushAtQuit(); };
  hooks.closeClipboard = [this] { clipboard_->close(); };
  hooks.startLocale = [this] { locale_->startLocale(); };
  // Asks for listeners to be notified, since this hook handles a change while the application
  // runs.
  hooks.updateLocale = [this] { locale_->updateLocale(/*notify=*/true); };
  hooks.stopFileWatches = [this] { fileWatches_->stopFileWatches(); };
  hooks.hotkeyPressed = [this](int id) { shortcuts_->pressed(id); };
  hooks.mediaCommand = [](platform::MediaCommand command, base::Duration position) {
    mediaCommand(command, position);
  };
  hooks.networkChanged = [this](platform::NetworkStatus status) {
    network_->changed(status.Online, status.Metered);
  };
  hooks.powerEvent = [this](const std::string& name) { power_->event(name); };
  hooks.notificationClicked = [](const std::string& id) { notificationClicked(id); };
  // The process arguments, working directory and build information are read when the hook runs,
  // not when it is bound.
  hooks.launchArgs = [this] {
    deliverArgs(*this, Process().args, Process().workingDir, buildInfo());
  };
  // The bundle is asked on the main thread once the backend runs; other
  // threads see the last answer the bundle gave, else the build's values.
  hooks.packageInfo =
      [this, bundle = std::make_shared<std::optional<platform::PackageInfo>>(),
       asked = std::make_shared<std::atomic<bool>>(false),
       mu = std::make_shared<std::mutex>()]() -> std::optional<platform::PackageInfo> {
    // Both conditions are needed: the backend is asked only from the main thread and only once it
    // is initialized. Calls that fail either one take the stored answer below.
    if (isMainThread() && initialized) {
      std::optional<platform::PackageInfo> answer = backend().App().Package();
      // The lock is taken after the bundle has answered, so other threads do not wait for the
      // platform call, only for the copy.
      std::lock_guard<std::mutex> lock(*mu);
      *bundle = answer;
      // Set after the answer is stored, so a thread that reads true finds an answer in place. An
      // empty answer counts as one too. The main thread asks anew on each call and refreshes what
      // the others see.
      asked->store(true);
      return packageInfo(answer, buildInfo());
    }
    // Stays empty until the main thread has asked once; packageInfo then has only the build
    // information to work from.
    std::optional<platform::PackageInfo> last;
    if (asked->load()) {
      std::lock_guard<std::mutex> lock(*mu);
      last = *bundle;
    }
    return packageInfo(last, buildInfo());
  };
}

// ---- Locale ----

void Application::SetLanguages(std::vector<std::string> languages) {
  locale_->SetLanguages(std::move(languages));
}
void Application::SetLocale(std::string_view tag) { locale_->SetLocale(tag); }
// The string is returned as a copy, so it does not depend on the lifetime of the locale record it
// came from.
std::string Application::Locale() { return locale_->shownLocale()->locale; }
i18n::Region Application::Region() { return locale_->shownLocale()->region; }
Unsubscribe Application::OnLocaleChanged(std::function<void(const std::string&)> fn) {
  return locale_->OnLocaleChanged(std::move(fn));
}
Unsubscribe Application::OnRegionChanged(std::function<void(const i18n::Region&)> fn) {
  return locale_->OnRegionChanged(std::move(fn));
}

// ---- File watching ----

base::Result<std::shared_ptr<FileWatcher>> Application::WatchFiles(const std::string& folder,
                                                                   FileWatchOptions options) {
  return fileWatches_->watch(folder, std::move(options));
}

// ---- Recent documents ----

std::vector<std::string> Application::RecentDocuments() { return recent_->List(); }
base::Result<void> Application::ClearRecentDocuments() { return recent_->Clear(); }
base::Result<void> Application::AddRecentDocument(const std::string& path) {
  return recent_->Add(path);
}

}  // namespace orvo
