/*
 * Answers what powers the machine by walking one folder of supplies and reading small text files
 * in each. A snapshot object records the answer when it is made, and asking it later reads that
 * record, not the disk. The folder's path is shared state behind a mutex, held only while the path
 * is copied or replaced, so the file reads run unlocked.
 */
#include "standin/darwin/io_kit.h"

#include <dirent.h>

#include <memory>
#include <mutex>

#include "base/filepath.h"
#include "base/files.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"

namespace standin::darwin {
namespace {

struct PowerRoot {
  std::mutex mu;
  std::string root = "/sys/class/power_supply";
};

PowerRoot& getPowerRoot() {
  // Never deleted, so no destructor runs at exit while another thread may still use the mutex.
  static auto* root = new PowerRoot();
  return *root;
}

// A supply's attribute without its trailing newline; empty when unreadable.
std::string attribute(const std::string& supply, std::string_view name) {
  base::Result<std::string> text = base::ReadFileCapped(base::filepath::Join({supply, name}), 256);
  if (!text) return {};
  std::string value = *text;
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

std::vector<std::string> supplyFolders(const std::string& root) {
  std::vector<std::string> out;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(root.c_str()), &closedir);
  // A folder that cannot be opened gives an empty list, which ends as AC Power.
  if (!dir) return out;
  while (dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    out.push_back(base::filepath::Join({root, name}));
  }
  return out;
}

class PowerSnapshotObject : public Object {
 public:
  std::string_view providing = kACPower;
};

}  // namespace

void SetPowerSupplyRoot(std::string root) {
  PowerRoot& p = getPowerRoot();
  std::lock_guard lock(p.mu);
  p.root = std::move(root);
}

std::string ProvidingPowerSourceType() {
  std::string root;
  {
    PowerRoot& p = getPowerRoot();
    std::lock_guard lock(p.mu);
    root = p.root;
  }
  bool discharging = false;
  bool ups = false;
  for (const std::string& supply : supplyFolders(root)) {
    std::string type = attribute(supply, "type");
    if ((type == "Mains" || type == "USB") && attribute(supply, "online") == "1") {
      // Returning at once makes the listing order irrelevant: a discharging battery seen earlier
      // still loses to an online mains supply.
      return std::string(kACPower);
    }
    if (type == "Battery" && attribute(supply, "status") == "Discharging") discharging = true;
    if (type == "UPS" && attribute(supply, "online") == "1") ups = true;
  }
  // The battery outranks the UPS: Mains "0", UPS "1" and a battery "Discharging" give Battery
  // Power.
  if (discharging) return std::string(kBatteryPower);
  return std::string(ups ? kUPSPower : kACPower);
}

void DefinePowerTypes(Runtime& rt) {
  ClassBuilder<PowerSnapshotObject>(rt, "IOPSPowerSourcesInfo", "NSObject");
}

namespace abi {

Id IOPSCopyPowerSourcesInfo() {
  auto& snapshot = Make<PowerSnapshotObject>(*GetRuntime().FindClass("IOPSPowerSourcesInfo"));
  std::string type = ProvidingPowerSourceType();
  // providing is a view, so it must point at one of the constants; a view of the local type would
  // dangle after the return.
  snapshot.providing = type == kBatteryPower ? kBatteryPower
                       : type == kUPSPower   ? kUPSPower
                                             : kACPower;
  return snapshot.AsId();
}

Id IOPSGetProvidingPowerSourceType(Id snapshot) {
  if (snapshot == 0) return 0;
  return ConstantString(ObjectAs<PowerSnapshotObject>(snapshot).providing);
}

}  // namespace abi
}  // namespace standin::darwin
