#pragma once

// The Network framework's path monitor: a started monitor tells its update
// handler, on its dispatch queue, the machine's current path (at start, then
// at every change). This machine's path is whatever the tests script; until
// they do it is one satisfied path that is neither expensive nor constrained.
// A test may hold updates back (the first one included) and release them
// later, to see what waits for them.
//
// Thread contract: thread-safe; handlers run on the monitors' queues.

#include <cstdint>

#include "standin/darwin/types.h"

namespace standin::darwin {

inline constexpr std::int64_t kNWPathSatisfied = 1;
inline constexpr std::int64_t kNWPathUnsatisfied = 2;

struct NetworkPath {
  std::int64_t status = kNWPathSatisfied;
  bool expensive = false;
  bool constrained = false;
};

// Makes path the current one and reports it to every started monitor.
void SetNetworkPath(NetworkPath path);
// While held, updates wait (in order) instead of reaching the handlers;
// releasing delivers them.
void HoldNetworkUpdates(bool hold);
// Monitors started so far.
int StartedPathMonitors();
// Waits until every update already handed to a monitor's queue was handled.
void DrainNetworkUpdates();
// Whether nw_path_monitor_create makes monitors (it answers NULL while not,
// as it may when the system cannot make one).
void SetPathMonitorsAvailable(bool available);

namespace abi {
void* nw_path_monitor_create();
void nw_path_monitor_set_update_handler(void* monitor, Id block);
void nw_path_monitor_set_queue(void* monitor, void* queue);
void nw_path_monitor_start(void* monitor);
std::int64_t nw_path_get_status(void* path);
bool nw_path_is_expensive(void* path);
bool nw_path_is_constrained(void* path);
}  // namespace abi

}  // namespace standin::darwin
