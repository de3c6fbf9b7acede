#pragma once

// The two replies in which the engine tells this device who it is: the answer
// to the device check ("GET /api/me") and to pairing ("POST /api/pair").
// Thread contract: plain values.

#include <string>

namespace kuvo::zibapi {

struct MeResponse {
  std::string DeviceID;     // "deviceId"
  std::string Name;         // "name": the device name the engine shows
  std::string Fingerprint;  // "fingerprint": the engine's view of the key's fingerprint
  std::string Status;       // "status": "active", or "pending" while awaiting approval
  std::string Locked;       // "locked", omitted when empty: why the engine is locked
};

struct PairResponse {
  std::string DeviceID;     // "deviceId": the id the engine gave this device
  std::string Fingerprint;  // "fingerprint": the fingerprint the engine computed
  std::string Status;       // "status": the device's standing after pairing
};

}  // namespace kuvo::zibapi
