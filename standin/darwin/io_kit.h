#pragma once

// IOKit's power sources, read from the machine's power supplies as Linux
// lists them (a folder per supply holding "type", "online" and "status"
// files). A mains or USB supply that is online means "AC Power"; otherwise a
// discharging battery means "Battery Power" and an online UPS "UPS Power";
// a machine with no supplies listed is on mains ("AC Power").
//
// Thread contract: thread-safe.

#include <string>
#include <string_view>

#include "standin/darwin/types.h"

namespace standin::darwin {

inline constexpr std::string_view kACPower = "AC Power";
inline constexpr std::string_view kBatteryPower = "Battery Power";
inline constexpr std::string_view kUPSPower = "UPS Power";

// The folder the supplies are read from ("/sys/class/power_supply" unless a
// test points elsewhere).
void SetPowerSupplyRoot(std::string root);
// What provides power now: one of the three names above.
std::string ProvidingPowerSourceType();

namespace abi {
// +1: a snapshot of the power sources.
Id IOPSCopyPowerSourcesInfo();
// The providing source type recorded in the snapshot (a constant string).
Id IOPSGetProvidingPowerSourceType(Id snapshot);
}  // namespace abi

}  // namespace standin::darwin
