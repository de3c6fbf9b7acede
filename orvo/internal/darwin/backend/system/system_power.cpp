/*
 * Answers questions about idle time and battery, holds off sleep on request, and subscribes the
 * application delegate to sleep and screen-lock notifications. Objective-C calls that create
 * temporary objects run inside withPool, so an object needed afterwards must be retained there.
 */
#include <atomic>
#include <cmath>
#include <memory>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/system/system_services.h"
#include "orvo/internal/darwin/cf.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"

namespace orvo::darwin::backend {

std::uint64_t keepAwakeOptions(bool display) {
  constexpr std::uint64_t kIdleSystemSleepDisabled = std::uint64_t{1} << 20;
  constexpr std::uint64_t kIdleDisplaySleepDisabled = std::uint64_t{1} << 40;
  return display ? kIdleDisplaySleepDisabled | kIdleSystemSleepDisabled : kIdleSystemSleepDisabled;
}

base::Duration power::IdleTime() {
  // Combined session state, any input event.
  double seconds = cf().CGEventSourceSecondsSinceLastEventType(0, 0xFFFFFFFF);
  // The fraction below a nanosecond is cut off, not rounded: 2.5 seconds gives 2,500,000,000.
  return std::chrono::nanoseconds(static_cast<std::int64_t>(std::trunc(seconds * 1e9)));
}

std::function<void()> power::KeepAwake(bool display, const std::string& reason) {
  Id activity = withPool([&] {
    Id info = send(classNamed("NSProcessInfo"), "processInfo");
    // Retained because the activity must outlive this pool; the returned function releases it.
    return retain(send(info, "beginActivityWithOptions:reason:", keepAwakeOptions(display),
                       nsString(reason)));
  });
  // A second call must neither end nor release the activity again.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  return [activity, ended] {
    // Copies of the returned function share this flag, and the exchange lets just one caller
    // through, even across threads.
    if (ended->exchange(true)) return;
    withPool([&] {
      if (activity == 0) return;
      send(send(classNamed("NSProcessInfo"), "processInfo"), "endActivity:", activity);
      release(activity);
    });
  };
}

bool power::OnBattery() {
  const CF& c = cf();
  // Without these two functions the power source is unknown, which is answered as not on battery.
  if (c.IOPSCopyPowerSourcesInfo == nullptr || c.IOPSGetProvidingPowerSourceType == nullptr) {
    return false;
  }
  Id info = c.IOPSCopyPowerSourcesInfo();
  if (info == 0) return false;
  // The type is converted to a string of our own before the release, since it is borrowed and may
  // go with the copied info.
  bool battery = goString(c.IOPSGetProvidingPowerSourceType(info)) == "Battery Power";
  c.CFRelease(info);
  return battery;
}

void power::Watch() {
  withPool([&] {
    Id delegate = b_.delegate.get();
    // Sleep and wake are posted to the workspace's own centre, and screen locking to the
    // distributed one, so observing the default centre would hear neither.
    Id workspace = send(send(classNamed("NSWorkspace"), "sharedWorkspace"), "notificationCenter");
    Id distributed = send(classNamed("NSDistributedNotificationCenter"), "defaultCenter");
    auto observe = [&](Id center, Id name) {
      send(center, "addObserver:selector:name:object:", delegate, sel("orvoPowerNotification:"),
           name, Id{0});
    };
    observe(workspace, appKitString("NSWorkspaceWillSleepNotification"));
    observe(workspace, appKitString("NSWorkspaceDidWakeNotification"));
    observe(distributed, nsString("com.apple.screenIsLocked"));
    observe(distributed, nsString("com.apple.screenIsUnlocked"));
  });
}

}  // namespace orvo::darwin::backend
