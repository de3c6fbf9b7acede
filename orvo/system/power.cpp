/*
 * Adds listeners to the list of their event and fires that list when the backend names the event.
 * All four lists share one watch, requested by the first registration of any kind.
 */
#include "orvo/system/power.h"

#include "orvo/app.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/internal/platform/services.h"

namespace orvo {

Unsubscribe PowerModule::add(Listeners<>& list, std::function<void()> fn) {
  Unsubscribe remover = list.add(std::move(fn));
  bool was;
  {
    std::lock_guard<std::mutex> lock(mu);
    // Exchanged under the lock, so of two threads registering at once only one requests the watch.
    was = std::exchange(watching, true);
  }
  if (!was) {
    app_.WhenReady([this] {
      if (platform::Power* power = app_.backend().Power()) power->Watch();
    });
  }
  return remover;
}

void PowerModule::event(const std::string& name) {
  if (name == "suspend") return suspend.fire();
  if (name == "resume") return resume.fire();
  if (name == "lock-screen") return lockScreen.fire();
  if (name == "unlock-screen") return unlockScreen.fire();
}

}  // namespace orvo
