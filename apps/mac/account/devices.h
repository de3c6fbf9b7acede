#pragma once

// The words of the Devices tab and its main-Mac rows, apart from the views
// that draw them (ui_cloud_devices.cpp, ui_devices.cpp, ui_main_mac.cpp), so
// that what a row says can be checked without a window:
//
//   ui::Text(ctx, deviceLine(device));
//   seatSection(ctx, CloudDevices(), CloudDevicesNote(deviceCounts(shown)), ...);
//
// Thread contract: pure functions over their arguments, giving texts in the
// current language; any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/accounts_view.h"
#include "apps/mac/internal/cloud/records.h"
#include "apps/mac/internal/cloud/session.h"

namespace kuvo::mac {

// ---- The account block and the device list ----

// The signed-in account: its identities without a "google: " or "github: "
// in front, joined with "、"; else who; else "Signed in".
std::string accountIdentity(const std::vector<std::string>& identities, const std::string& who);
// The sign-in method row's value, or none when the row is left out: only
// with identities and a who that none of them names. A code approved on
// another device reads as such in the current language.
std::optional<std::string> signInMethod(const std::vector<std::string>& identities,
                                        const std::string& who);

// The status line of a device other than this app's own.
std::string deviceLine(const cloud::Device& device);
// "1 iPhone, 2 Macs, 1 other device. ", or empty for no devices.
std::string deviceCounts(const std::vector<cloud::Device>& devices);
// The same counted once and worded when shown, in the language of then.
struct deviceTally {
  size_t devices = 0;
  int64_t phones = 0;
  int64_t macs = 0;
  int64_t other = 0;
};
deviceTally tallyDevices(const std::vector<const cloud::Device*>& devices);
std::string deviceCounts(const deviceTally& tally);
// The account's devices as the list shows them: without the engine's own
// device once it joined, this app's own first, then the hosts, the iPhones
// and the rest, each group in list order.
std::vector<cloud::Device> listedDevices(const std::vector<cloud::Device>& devices,
                                         const std::optional<cloud::Session>& session);
// The same, pointing into devices.
std::vector<const cloud::Device*> listedDeviceRefs(const std::vector<cloud::Device>& devices,
                                                   const std::optional<cloud::Session>& session);

// ---- The tab's rows ----

// One row of the tab as the settings window's virtualised list draws it.
// With the account's devices listed: the part above them (the account and
// the devices' heading, note and main-Mac rows), a device in the box, and
// the part below (Refresh and the connection). Otherwise the tab is one row.
struct deviceRow {
  enum class Kind { kWhole, kLead, kDevice, kTail };
  Kind kind = Kind::kWhole;
  const cloud::Device* device = nullptr;  // kDevice, in the list it came from
  bool top = false;                       // kDevice: it opens the box
  bool bottom = false;                    // kDevice: it closes the box
  bool rule = false;                      // kDevice: a rule above it
  float above = 0;                        // the space between it and the row before
  std::string key;
};

// The rows for the listed devices (none: the tab is one row), the main-Mac
// rows opening the box or not, with the counts the devices' note tells.
struct deviceRows {
  std::vector<deviceRow> rows;
  deviceTally counts;  // of the listed devices
  // The devices the rows point into, held by whoever holds the rows.
  std::shared_ptr<const std::vector<cloud::Device>> devices;
};
deviceRows makeDeviceRows(const std::vector<const cloud::Device*>& listed, bool mainMac);

// The rows as last made, kept until the account's devices, the session's
// join or whether the main-Mac rows show change; the devices are held so
// that the rows' pointers stay good.
struct deviceRowsMade {
  std::shared_ptr<const std::vector<cloud::Device>> of;
  bool listed = false;
  bool joined = false;
  std::string engine;
  bool mainMac = false;
  std::shared_ptr<const deviceRows> rows;
  int64_t made = 0;  // how many times, for the tests that count work
};
// Unix milliseconds as the local date YYYY-MM-DD.
std::string deviceDate(int64_t ms);

// ---- The main Mac and the account pool ----

// Who the host is.
std::string mainWord(const appstate::StandbyStatus& s);
// The detail of the take-over question.
std::string makeMainDetail(const appstate::StandbyStatus& s);
// The note under the host word.
std::string mainMacNote(const appstate::StandbyStatus& s, bool switching);
// What the main-Mac row offers.
enum class mainMacAction { none, spinner, makeMain, handOver };
mainMacAction mainMacOffer(const appstate::StandbyStatus& s, bool switching);
// Where the account pool runs.
std::string zevPoolWord(const appstate::ZevPoolStatus& s);

}  // namespace kuvo::mac
