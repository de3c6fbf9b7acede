#pragma once

// The smaller records of the application object (app.h): its error for a
// stopped loop, the result of a native request, the Dock, the listener lists
// and the choice of signal handling.
//
// Thread contract: Dock and the listener lists are thread-safe; the rest are
// plain values.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/error.h"
#include "orvo/events.h"
#include "orvo/forward.h"
#include "orvo/internal/platform/app_records.h"
#include "orvo/internal/platform/services.h"

namespace orvo {

// What every operation that can no longer reach the main thread or the
// backend answers once the application is quitting; the platform's services
// answer the same value.
using platform::ErrEventLoopStopped;

// The result of a native request, handed to its registered completion.
struct NativeResult {
  std::vector<platform::Cookie> Cookies;
  std::vector<std::string> List;
  base::Error Err;
};

// The Dock tile's extra menu.
class Dock {
 public:
  std::shared_ptr<orvo::Menu> Menu();
  void SetMenu(std::shared_ptr<orvo::Menu> menu);

 private:
  std::mutex mu;
  std::shared_ptr<orvo::Menu> menu;
};

// The application's listener lists (events.h). Applications register through
// the On... operations of Application; the framework fires them.
struct ApplicationLists {
  Listeners<> onReady;
  Listeners<> onWindowAllClosed;
  Listeners<QuitEvent&> onBeforeQuit;
  Listeners<QuitEvent&> onWillQuit;
  Listeners<> onQuit;
  Listeners<bool> onActivate;
  Listeners<> onDidBecomeActive;
  Listeners<> onDidResignActive;
  Listeners<const std::string&> onOpenURL;
  Listeners<const std::string&> onOpenFile;
  Listeners<const std::shared_ptr<Window>&> onWindowCreated;
  Listeners<const std::string&> onNotificationClick;
};

// Whether an Application installs the process's interrupt and terminate handling.
enum class SignalHandling {
  kInstall,
  kLeave,
};

}  // namespace orvo
