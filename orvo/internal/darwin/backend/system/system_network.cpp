/*
 * Keeps the latest network path as two flags, online and metered, fed by a system path monitor
 * whose functions are looked up at run time. The first Status or Watch starts the monitor. Path
 * updates arrive on the monitor's own queue, where pathUpdate stores the flags; the first update
 * releases waiting Status calls, and later ones are posted to the backend as change events. The
 * state is shared by the service, the update handler and the posted tasks, so a late update still
 * finds it after the service is gone.
 */
#include <atomic>
#include <mutex>

#include "base/context.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/system/system_services.h"
#include "orvo/internal/darwin/loader.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_block.h"

namespace orvo::darwin::backend {

struct NetworkMonitor {
  void* (*nw_path_monitor_create)() = nullptr;
  void (*nw_path_monitor_set_update_handler)(void*, Id) = nullptr;
  void (*nw_path_monitor_set_queue)(void*, void*) = nullptr;
  void (*nw_path_monitor_start)(void*) = nullptr;
  std::int64_t (*nw_path_get_status)(void*) = nullptr;
  bool (*nw_path_is_expensive)(void*) = nullptr;
  bool (*nw_path_is_constrained)(void*) = nullptr;
  void* (*dispatch_queue_create)(const char*, void*) = nullptr;

  // The backend whose handler hears changes; null once its service is gone.
  std::atomic<Backend*> owner = nullptr;
  std::mutex mu;  // guards online and metered
  bool online = false;
  bool metered = false;
  base::Context ready;  // done at the first path update, or when there is no monitor
  base::CancelFunc raiseReady;
  std::atomic<bool> watching = false;
  bool first = true;  // the "orvo.network" queue only
  void* monitor = nullptr;
  void* queue = nullptr;
};

namespace {

constexpr std::string_view kNetworkPath = "/System/Library/Frameworks/Network.framework/Network";
constexpr std::int64_t kSatisfied = 1;

void pathUpdate(const std::shared_ptr<NetworkMonitor>& m, void* path) {
  bool online = m->nw_path_get_status(path) == kSatisfied;
  // Either property is enough: a constrained path that is not expensive counts as metered.
  bool metered = m->nw_path_is_expensive(path) || m->nw_path_is_constrained(path);
  {
    // Both flags change under one lock, so Status cannot pair the online of one path with the
    // metered of another.
    std::lock_guard<std::mutex> lock(m->mu);
    m->online = online;
    m->metered = metered;
  }
  // The flags are stored before ready is raised, so a released Status reads this path. The first
  // update is the starting state and not a change, so it sends no event even after Watch.
  if (m->first) {
    m->first = false;
    m->raiseReady();
    return;
  }
  Backend* b = m->owner.load();
  if (b == nullptr) return;
  // The task carries this update's own values, as a newer update may overwrite the fields before
  // it runs. It checks owner again because the service may go in the meantime.
  b->post([m, online, metered] {
    Backend* now = m->owner.load();
    if (!m->watching.load() || now == nullptr || now->h == nullptr) return;
    now->h->NetworkChanged(platform::NetworkStatus{.Online = online, .Metered = metered});
  });
}

std::shared_ptr<NetworkMonitor> startNetworkMonitor(Backend& b) {
  auto m = std::make_shared<NetworkMonitor>();
  m->owner.store(&b);
  std::tie(m->ready, m->raiseReady) = base::WithCancel(base::Background());
  void* lib = mustDlopen(kNetworkPath);
  bindSymbol(m->nw_path_monitor_create, lib, "nw_path_monitor_create");
  bindSymbol(m->nw_path_monitor_set_update_handler, lib, "nw_path_monitor_set_update_handler");
  bindSymbol(m->nw_path_monitor_set_queue, lib, "nw_path_monitor_set_queue");
  bindSymbol(m->nw_path_monitor_start, lib, "nw_path_monitor_start");
  bindSymbol(m->nw_path_get_status, lib, "nw_path_get_status");
  bindSymbol(m->nw_path_is_expensive, lib, "nw_path_is_expensive");
  bindSymbol(m->nw_path_is_constrained, lib, "nw_path_is_constrained");
  bindSymbol(m->dispatch_queue_create, darwin::detail::kDefaultSearch, "dispatch_queue_create");
  m->monitor = m->nw_path_monitor_create();
  if (m->monitor == nullptr) {
    m->raiseReady();
    return m;
  }
  // The handler holds its own share of the state. The monitor keeps the handler after the release
  // below, and must have handler and queue before it is started.
  Id handler =
      newBlock<void(Word)>([m](Word path) { pathUpdate(m, reinterpret_cast<void*>(path)); });
  m->nw_path_monitor_set_update_handler(m->monitor, handler);
  releaseBlock(handler);
  m->queue = m->dispatch_queue_create("orvo.network", nullptr);
  m->nw_path_monitor_set_queue(m->monitor, m->queue);
  m->nw_path_monitor_start(m->monitor);
  return m;
}

}  // namespace

network::~network() {
  // Null when neither Status nor Watch was ever called. Otherwise the monitor runs on, but its
  // updates no longer reach the backend.
  if (monitor_ != nullptr) monitor_->owner.store(nullptr);
}

NetworkMonitor& network::monitor() {
  std::call_once(started_, [this] { monitor_ = startNetworkMonitor(b_); });
  return *monitor_;
}

platform::NetworkStatus network::Status() {
  NetworkMonitor& m = monitor();
  // Ends at the first update or after one second, whichever comes first. Once ready is done, later
  // calls do not wait; until then the flags still hold their initial false, which reads as
  // offline.
  auto [waited, cancel] = base::WithTimeout(m.ready, std::chrono::seconds(1), clock_);
  waited.Wait();
  cancel();
  std::lock_guard<std::mutex> lock(m.mu);
  return platform::NetworkStatus{.Online = m.online, .Metered = m.metered};
}

void network::Watch() { monitor().watching.store(true); }

}  // namespace orvo::darwin::backend
