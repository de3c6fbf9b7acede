/*
 * Receives the backend's native callbacks and passes each on to the application. Life-cycle
 * callbacks call Application's own steps, activation and open requests fire its listener lists,
 * and the rest go to module hooks, which may be unset and are then skipped. The object keeps no
 * state of its own beyond the application it serves.
 */
#include "orvo/app_handler.h"

#include "orvo/app.h"
#include "orvo/window_layer.h"

namespace orvo {

void appHandler::Ready() { app_.handleReady(); }

// Runs the work that post has put in the main-thread queue.
void appHandler::Dispatch() { app_.loop().drain(); }

bool appHandler::QuitRequested() {
  // Needed before prepareQuit, which answers false once a quit has been accepted and would make
  // this refuse the very quit in progress.
  if (app_.isStopping()) return true;
  if (!app_.prepareQuit()) return false;
  // Unlike stopLoop this does not call the backend's Quit: the true answer lets the platform
  // continue by itself, and only the stopping flag and the forced-exit timer are needed.
  app_.loopStopping();
  return true;
}

// Covers a platform that ends the process without returning from Run; if Run does return, its own
// finish call does nothing.
void appHandler::Terminating() { app_.finish(); }

void appHandler::Activated(bool hasVisibleWindow) {
  app_.lists().onActivate.fire(hasVisibleWindow);
}

void appHandler::DidBecomeActive() { app_.lists().onDidBecomeActive.fire(); }

void appHandler::DidResignActive() { app_.lists().onDidResignActive.fire(); }

void appHandler::OpenFiles(const std::vector<std::string>& paths) {
  // Listeners get one call per path, in the order given, and none for an empty list.
  for (const std::string& path : paths) app_.lists().onOpenFile.fire(path);
}

void appHandler::OpenURLs(const std::vector<std::string>& urls) {
  for (const std::string& url : urls) app_.lists().onOpenURL.fire(url);
}

void appHandler::MenuItemClicked(int id) {
  if (!app_.modules().menuItemClicked) return;
  WindowLayer* windows = app_.windows();
  // The hook gets a null window when there is no window layer, so it must accept one.
  app_.modules().menuItemClicked(id, windows != nullptr ? windows->FocusedWindow() : nullptr);
}

void appHandler::HotkeyPressed(int id) {
  if (app_.modules().hotkeyPressed) app_.modules().hotkeyPressed(id);
}

void appHandler::NotificationClicked(const std::string& id) {
  if (app_.modules().notificationClicked) app_.modules().notificationClicked(id);
}

void appHandler::DisplaysChanged() {
  if (app_.modules().displaysChanged) app_.modules().displaysChanged();
}

void appHandler::LocaleChanged() {
  // Not inside the native callback: the update runs after the current native
  // event has been handled.
  if (app_.modules().updateLocale) app_.post(app_.modules().updateLocale);
}

void appHandler::ThemeChanged() {
  // Drawn windows restyle before the theme module's listeners run; pages get
  // the new preferences after them.
  WindowLayer* windows = app_.windows();
  if (windows != nullptr) {
    windows->updateBackgrounds();
    windows->contentThemeChanged();
  }
  // Runs without a window layer too, so theme listeners also work in an application that has no
  // windows.
  if (app_.modules().themeChanged) app_.modules().themeChanged();
  if (windows != nullptr) windows->sendPreferences();
}

void appHandler::NetworkChanged(platform::NetworkStatus status) {
  if (app_.modules().networkChanged) app_.modules().networkChanged(status);
}

void appHandler::PowerEvent(const std::string& name) {
  if (app_.modules().powerEvent) app_.modules().powerEvent(name);
}

void appHandler::MediaCommand(platform::MediaCommand command, base::Duration position) {
  if (app_.modules().mediaCommand) app_.modules().mediaCommand(command, position);
}

}  // namespace orvo
