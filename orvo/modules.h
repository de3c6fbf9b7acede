#pragma once

// ModuleHooks are the calls the application core makes into the framework's
// modules: the menu model, clipboard, theme, screen, locale, launch
// arguments, file watching, global shortcuts, now playing, network, power,
// notifications and package information. Each module fills its hooks when it
// is part of the program; an absent hook means its module is not, and the
// core then skips the step (no menu to install, no clipboard to flush).
//
// Thread contract: the hooks are set before Run and read-only afterwards;
// every hook is called on the main thread except packageInfo (any thread).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "orvo/forward.h"
#include "orvo/internal/platform/app_records.h"
#include "orvo/internal/platform/forward.h"

namespace orvo {

struct ModuleHooks {
  // Menu model: the platform snapshot of a framework menu, the default
  // application menu, and the handling of a chosen item (with the focused
  // window, null when none).
  std::function<std::shared_ptr<const platform::Menu>(const Menu&)> snapshotMenu;
  std::function<std::shared_ptr<Menu>()> defaultMenu;
  std::function<void(int id, std::shared_ptr<Window> focused)> menuItemClicked;

  // Clipboard module: write out promised data before quitting; at the end,
  // mark the module closed and close the backend's clipboard.
  std::function<void()> flushClipboard;
  std::function<void()> closeClipboard;

  // Theme module: apply the theme source to the backend at start; on a
  // theme change, clear the cached preferences and fire its listeners.
  std::function<void()> applyTheme;
  std::function<void()> themeChanged;

  // Screen module: fire the display-change listeners.
  std::function<void()> displaysChanged;

  // Locale module: start it in Run; update it (notifying) after a system change.
  std::function<void()> startLocale;
  std::function<void()> updateLocale;

  // Launch arguments: turn URLs and files given at launch into open events.
  std::function<void()> launchArgs;

  // File watching: stop every watch at the end.
  std::function<void()> stopFileWatches;

  // Global shortcuts, now playing, network and power modules.
  std::function<void(int id)> hotkeyPressed;
  std::function<void(platform::MediaCommand command, base::Duration position)> mediaCommand;
  std::function<void(platform::NetworkStatus status)> networkChanged;
  std::function<void(const std::string& name)> powerEvent;

  // Notifications: route a click to its notification and the application.
  std::function<void(const std::string& id)> notificationClicked;

  // The package information built into the program, nullopt when there is none.
  std::function<std::optional<platform::PackageInfo>()> packageInfo;
};

}  // namespace orvo
