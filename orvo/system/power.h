#pragma once

// The power module turns the system's power events into application
// listeners: the system is about to sleep ("suspend"), it woke ("resume"),
// the screen was locked or unlocked. The backend's power watch is requested
// once, when the application is ready after the first listener was added,
// and never stopped.
//
//   Unsubscribe stop = app.Power().OnResume([] { checkForUpdates(); });
//
// Thread contract: registrations from any thread; listeners run on the main
// thread, outside the module's lock, in registration order.

#include <functional>
#include <mutex>
#include <string>

#include "orvo/events.h"
#include "orvo/forward.h"

namespace orvo {

class PowerModule {
 public:
  explicit PowerModule(Application& app) : app_(app) {}

  Unsubscribe OnSuspend(std::function<void()> fn) { return add(suspend, std::move(fn)); }
  Unsubscribe OnResume(std::function<void()> fn) { return add(resume, std::move(fn)); }
  Unsubscribe OnLockScreen(std::function<void()> fn) { return add(lockScreen, std::move(fn)); }
  Unsubscribe OnUnlockScreen(std::function<void()> fn) { return add(unlockScreen, std::move(fn)); }

  // Main thread: fires the list of a backend event name; other names are ignored.
  void event(const std::string& name);

 private:
  Unsubscribe add(Listeners<>& list, std::function<void()> fn);

  Application& app_;
  std::mutex mu;  // guards watching
  bool watching = false;
  Listeners<> suspend;
  Listeners<> resume;
  Listeners<> lockScreen;
  Listeners<> unlockScreen;
};

}  // namespace orvo
