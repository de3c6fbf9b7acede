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
// The account's devices as the list shows them: without the engine's own
// device once it joined, this app's own first, then the hosts, the iPhones
// and the rest, each group in list order.
std::vector<cloud::Device> listedDevices(const std::vector<cloud::Device>& devices,
                                         const std::optional<cloud::Session>& session);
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
