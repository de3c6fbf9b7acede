/*
 * Simulates network path monitoring: a test sets the current path, and each started monitor gets
 * it through its handler block on its own queue. One mutex guards the current path, the list of
 * started monitors and the updates being held back. A monitor needs its handler and queue before
 * it is started.
 */
#include "standin/darwin/network.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "standin/darwin/block.h"
#include "standin/darwin/dispatch.h"

namespace standin::darwin {
namespace {

struct Monitor {
  Id handler = 0;  // a copied block
  void* queue = nullptr;
  bool started = false;
};

struct NetworkState {
  std::mutex mu;  // guards everything below
  NetworkPath current;
  bool hold = false;
  std::vector<std::pair<Monitor*, NetworkPath>> held;
  std::vector<Monitor*> started;
};

NetworkState& state() {
  static auto* s = new NetworkState();
  return *s;
}

void deliver(Monitor* m, NetworkPath path) {
  DispatchAsync(m->queue, [m, path] {
    // The handler gets a pointer to this copy, valid only until it returns. Monitors are not
    // freed, so m is still good when the queue gets to it.
    NetworkPath copy = path;
    BlockCall<void(void*)>::Run(m->handler, &copy);
  });
}

// Under the state's lock: reports path to m now, or later when held.
void reportLocked(NetworkState& s, Monitor* m, NetworkPath path) {
  if (s.hold) {
    s.held.emplace_back(m, path);
    return;
  }
  deliver(m, path);
}

}  // namespace

void SetNetworkPath(NetworkPath path) {
  NetworkState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.current = path;
  for (Monitor* m : s.started) reportLocked(s, m, path);
}

void HoldNetworkUpdates(bool hold) {
  NetworkState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.hold = hold;
  if (hold) return;
  // Held updates go out in the order they were recorded, still under the lock, so a path set by
  // another thread cannot overtake them.
  for (const auto& [m, path] : s.held) deliver(m, path);
  s.held.clear();
}

int StartedPathMonitors() {
  NetworkState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  return static_cast<int>(s.started.size());
}

void DrainNetworkUpdates() {
  std::vector<void*> queues;
  {
    NetworkState& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    for (Monitor* m : s.started) queues.push_back(m->queue);
  }
  // On a serial queue the empty call returns only after earlier deliveries have run. The lock is
  // released first, or a handler that sets the path would deadlock with this wait. Updates still
  // held back are not waited for.
  for (void* q : queues) DispatchSync(q, [] {});
}

std::atomic<bool> gMonitorsAvailable{true};

void SetPathMonitorsAvailable(bool available) { gMonitorsAvailable.store(available); }

namespace abi {

// Monitors live as long as the process, as the program keeps its one.
void* nw_path_monitor_create() {
  if (!gMonitorsAvailable.load()) return nullptr;
  return new Monitor();
}

void nw_path_monitor_set_update_handler(void* monitor, Id block) {
  // Copied because a block may live on the caller's stack, which is gone by the time an update
  // arrives.
  static_cast<Monitor*>(monitor)->handler =
      reinterpret_cast<Id>(BlockCopy(reinterpret_cast<void*>(block)));
}

void nw_path_monitor_set_queue(void* monitor, void* queue) {
  static_cast<Monitor*>(monitor)->queue = queue;
}

void nw_path_monitor_start(void* monitor) {
  auto* m = static_cast<Monitor*>(monitor);
  NetworkState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  // A second start does nothing, and neither does one without a queue or handler; the latter can
  // be retried once both are set.
  if (m->started || m->queue == nullptr || m->handler == 0) return;
  m->started = true;
  s.started.push_back(m);
  // The first report shares the lock with the registration, so a change made meanwhile is neither
  // missed nor delivered ahead of it.
  reportLocked(s, m, s.current);
}

std::int64_t nw_path_get_status(void* path) { return static_cast<NetworkPath*>(path)->status; }
bool nw_path_is_expensive(void* path) { return static_cast<NetworkPath*>(path)->expensive; }
bool nw_path_is_constrained(void* path) { return static_cast<NetworkPath*>(path)->constrained; }

}  // namespace abi
}  // namespace standin::darwin
