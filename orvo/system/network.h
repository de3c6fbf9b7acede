#pragma once

// The network module reports whether the machine is online and whether the
// connection is metered (costly or constrained). Listeners hear of a change
// only: a report equal to the last one fires nothing, and the last status
// starts offline and unmetered. The backend's network watch is requested
// once, when the application is ready after the first listener was added.
//
// Thread contract: any thread; listeners run on the main thread, outside
// the module's lock.

#include <functional>
#include <mutex>

#include "base/error.h"
#include "orvo/events.h"
#include "orvo/forward.h"
#include "orvo/internal/platform/app_records.h"

namespace orvo {

using NetworkStatus = platform::NetworkStatus;

class NetworkModule {
 public:
  explicit NetworkModule(Application& app) : app_(app) {}

  // The backend's current status (it may wait up to a second for the system's
  // first answer); offline without a network service or once the loop stopped.
  NetworkStatus Status();
  Unsubscribe OnChange(std::function<void(NetworkStatus)> fn);

  // Main thread: a backend report.
  void changed(bool online, bool metered);

 private:
  Application& app_;
  std::mutex mu;  // guards last and watching
  NetworkStatus last;
  bool watching = false;
  Listeners<NetworkStatus> listeners;
};

}  // namespace orvo
