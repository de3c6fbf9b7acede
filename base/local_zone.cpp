/*
 * Reads the zone again with tzset, then moves an atomic counter, so a new version implies the new
 * zone.
 */
#include "base/local_zone.h"

#include <time.h>

#include <atomic>

namespace base {

namespace {

std::atomic<uint64_t> g_zoneVersion{0};

}  // namespace

void ReloadLocalZone() {
  tzset();
  g_zoneVersion.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t LocalZoneVersion() { return g_zoneVersion.load(std::memory_order_acquire); }

}  // namespace base
