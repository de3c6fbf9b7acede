#pragma once

// The updater plug-in: the application's software-update feature. It checks
// 10 s after the application is ready and then on its interval, retries
// hourly after a failure, and checks when the user asks; it keeps the user's
// choices and the time of the last check in "updater.json" in the userData
// folder; and it drives one "Software Update" window session at a time
// through checking, offering the release with its notes, downloading,
// installing and offering the relaunch, in the user's language.
//
//   orvo::Use({orvo::updater::Plugin()});  // before App().Run
//   orvo::updater::CheckForUpdates();       // the "Check for Updates…" command
//
// Thread contract: any thread. Checks run on background tasks; the window
// lives on the main thread.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/clock.h"
#include "orvo/plugins/updater/internal/frontend/view.h"
#include "orvo/services/plugin.h"

namespace orvo::updater {

struct Options {
  // Time between automatic checks; zero or negative means 24 h.
  base::Duration Interval{};
  // Automatic checks are off, unless the state file's "automaticChecks" turns them on.
  bool DisableAutomaticChecks = false;
  // The window's image; empty: "icon.png" of the application's resources.
  std::string Icon;
  // Language of the texts; empty: the application's current locale.
  std::string Language;
  // Replacement texts by language tag, checked at setup.
  std::map<std::string, frontend::Strings> Strings;
};

// Opens the window of a session (the web page by default).
using Opener = std::function<void(const std::shared_ptr<frontend::Session>&)>;

// The ready plug-in: default options, the web update window.
orvo::Plugin Plugin();
// A plug-in with these options and this window; the drawn window's package
// makes its own value with it.
orvo::Plugin newPlugin(Options options, Opener open);

// A check the user asked for. Without the plug-in in use it stops the
// program: the plug-in must be used before the application runs.
void CheckForUpdates();

}  // namespace orvo::updater
