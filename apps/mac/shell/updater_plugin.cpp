// The updater's plug-in as this application uses it: the "Software Update"
// window drawn with the toolkit, not the plug-in's web page.

#include "apps/mac/shell/app.h"
#include "apps/mac/shell/hooks.h"
#include "orvo/plugins/updater/native/native.h"
#include "orvo/plugins/updater/updater.h"

namespace kuvo::mac {

// Use stops the program when the plug-in cannot be set up (a second updater,
// bad texts), so a return means it is in place.
base::Result<void> useUpdaterPlugin() {
  orvo::Use({orvo::updater::native::Plugin()});
  return {};
}

// The menu offers the check only while the plug-in is in use.
void App::checkForUpdates() { orvo::updater::CheckForUpdates(); }

}  // namespace kuvo::mac
