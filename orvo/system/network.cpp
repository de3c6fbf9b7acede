/*
 * Answers status queries by asking the backend on the main thread, and separately turns backend
 * reports into listener calls. The two paths do not meet: a query neither reads nor updates the
 * remembered status that reports are compared with.
 */
#include "orvo/system/network.h"

#include "orvo/app.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/internal/platform/services.h"

namespace orvo {

NetworkStatus NetworkModule::Status() {
  app_.needsApp("Network.Status");
  if (app_.loop().stopped()) return {};
  return app_.onMainValue([this] {
    platform::Network* network = app_.backend().Network();
    return network == nullptr ? NetworkStatus{} : network->Status();
  });
}

Unsubscribe NetworkModule::OnChange(std::function<void(NetworkStatus)> fn) {
  Unsubscribe remover = listeners.add(std::move(fn));
  bool was;
  {
    std::lock_guard<std::mutex> lock(mu);
    was = std::exchange(watching, true);
  }
  if (!was) {
    app_.WhenReady([this] {
      if (platform::Network* network = app_.backend().Network()) network->Watch();
    });
  }
  return remover;
}

void NetworkModule::changed(bool online, bool metered) {
  NetworkStatus now{.Online = online, .Metered = metered};
  bool differs;
  {
    std::lock_guard<std::mutex> lock(mu);
    differs = !(now == last);
    last = now;
  }
  // Fired after the lock is released, because a listener that calls OnChange takes the same lock.
  if (differs) listeners.fire(now);
}

}  // namespace orvo
