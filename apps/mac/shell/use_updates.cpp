// Whether this process updates itself, decided once at start: only a build
// with an update feed and key, running as an installed production build,
// does; it then fetches from the distribution's mirrors in this Mac's order.

#include "apps/mac/config/distribution.h"
#include "apps/mac/internal/updates/source.h"
#include "apps/mac/shell/app.h"
#include "orvo/app.h"
#include "orvo/selfupdate/updater_module.h"

namespace kuvo::mac {

bool App::useUpdates() {
  orvo::UpdaterModule& updater = orvo::Updates();
  if (!updater.Enabled()) return false;
  std::vector<std::string> order =
      updateOrder(built::updateBase, built::updateMirrors, macRegion());
  base::Result<std::shared_ptr<updates::Source>> source =
      updates::New(std::string(built::updateBase), order);
  if (!source) {
    log.Error("updates off", "err", source.error().Message());
    return false;
  }
  updater.SetSource(*source);
  if (base::Result<void> used = useUpdaterPlugin(); !used) {
    updater.SetSource(nullptr);
    log.Error("updates off", "err", used.error().Message());
    return false;
  }
  std::string dirs;
  for (const std::string& dir : (*source)->Dirs()) {
    if (!dirs.empty()) dirs += ' ';
    dirs += dir;
  }
  log.Info("updates", "dirs", dirs, "version", orvo::App().Version());
  return true;
}

}  // namespace kuvo::mac
