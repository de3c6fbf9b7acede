#pragma once

// The process's local time zone as a versioned setting: LocalTimeOf reads
// it on every call, but views that keep local times written out between
// frames need a cheap sign that it changed. The zone is read again only
// when tzset runs; whoever changes TZ calls ReloadLocalZone instead, which
// moves the version on.
//
//   setenv("TZ", "Asia/Tokyo", 1);
//   base::ReloadLocalZone();   // base::LocalZoneVersion() now differs
//
// Thread contract: any thread; the zone itself is the process's, so change
// it while no other thread reads local times.

#include <cstdint>

namespace base {

// Reads the process's time zone again (TZ, else the system's) as tzset
// does, and moves LocalZoneVersion on.
void ReloadLocalZone();
// A number that changes whenever ReloadLocalZone runs: equal numbers mean
// the zone was not read again in between.
uint64_t LocalZoneVersion();

}  // namespace base
