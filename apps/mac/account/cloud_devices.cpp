// The account block of the Devices tab and the account's device list: who
// is signed in and how, the engine's join failure, and the devices with
// rename and remove. Everything is read from the account client state on
// every frame; the rename editor is the only state, and it lives there too.

#include <fmt/format.h>

#include <string>
#include <vector>

#include "apps/mac/account/cloud_state.h"
#include "apps/mac/account/devices.h"
#include "apps/mac/locales/catalog.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/settings_rows.h"
#include "apps/mac/widgets/widgets.h"
#include "base/time_layout.h"
#include "orvo/i18n/catalog.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/context.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Turns the account state into labels, counts and rows, and draws the account section and the
// device list from them. The free functions depend only on their arguments and the current
// language: listedDeviceRefs orders the devices, tallyDevices counts them and makeDeviceRows lays
// them out as list rows. The App methods draw on each frame and pass clicks on to methods such as
// signOut, refreshCloud or renameDevice, whose results come back through cloudState. Rows and
// references point into the caller's device list, so that list must stay unchanged while they are
// in use.
std::string strippedIdentity(std::string_view id) {
  for (std::string_view prefix : {"google: ", "github: "}) {
    if (id.starts_with(prefix)) id.remove_prefix(prefix.size());
  }
  return std::string(id);
}

}  // namespace

// Identities win over who, which is used only when there are none; with neither, the text just
// says signed in. For example, "google: a" and "github: b" give "a、b".
std::string accountIdentity(const std::vector<std::string>& identities, const std::string& who) {
  std::string out;
  for (const std::string& id : identities) {
    if (!out.empty()) out += "、";
    out += strippedIdentity(id);
  }
  if (!identities.empty()) return out;
  if (!who.empty()) return who;
  return locales::CloudSignedIn();
}

// Returns nothing when a method row would add nothing: no identities, no recorded method, or a who
// that the identity row already shows. With the identity "google: a", a who of "a" gives no row,
// while "device-code" gives the text for approval from another device.
std::optional<std::string> signInMethod(const std::vector<std::string>& identities,
                                        const std::string& who) {
  if (identities.empty() || who.empty()) return std::nullopt;
  for (const std::string& id : identities) {
    if (strippedIdentity(id) == who) return std::nullopt;
  }
  // Sessions made under the Chinese interface stored the label in Chinese.
  const std::string chinese = locales::AppCatalog()->Format("zh-Hans", "cloudApproveOtherDevice");
  if (who == "device-code" || who == chinese) return locales::CloudApproveOtherDevice();
  return who;
}

// Uses this Mac's time zone, so one instant can fall on different dates on two Macs. Months and
// days are padded, as in 2024-03-07.
std::string deviceDate(int64_t ms) {
  const base::LocalTime t = localTimeOfUnixMs(ms);
  return fmt::format("{:04}-{:02}-{:02}", t.year, t.month, t.day);
}

std::string deviceLine(const cloud::Device& device) {
  std::string label = device.Platform == "ios"   ? std::string("iPhone")
                      : device.Platform == "mac" ? std::string("Mac")
                                                 : locales::CloudGenericDevice();
  // Being a host replaces the platform label, and Online is looked at only for hosts.
  if (device.Kind == "host") {
    label = locales::CloudHostReachable();
    if (device.Online) label = locales::CloudDeviceOnline(label);
  }
  // Zero or less means that the date is unknown, and the line then ends with the label.
  if (device.Added > 0) return locales::CloudDeviceAdded(label, deviceDate(device.Added));
  return label;
}

namespace {

// Takes the devices through a function of the index, so that a list of values and a list of
// pointers are counted by the same rules without copying.
template <typename Each>
deviceTally tallyOf(size_t n, Each each) {
  deviceTally t{.devices = n};
  for (size_t i = 0; i < n; ++i) {
    const cloud::Device& d = each(i);
    // A host or this device counts as a Mac whatever its platform says. A device with some other
    // non-empty platform is in the total only, so the three counts can add up to less than
    // devices.
    if (d.Kind == "host" || d.Self || d.Platform == "mac") {
      ++t.macs;
    } else if (d.Platform == "ios") {
      ++t.phones;
    } else if (d.Platform.empty()) {
      ++t.other;
    }
  }
  return t;
}

}  // namespace

std::string deviceCounts(const deviceTally& t) {
  if (t.devices == 0) return "";
  // The count of other devices is passed twice, as a "true" or "false" choice for the message and
  // as the number itself.
  return locales::CloudDeviceCounts(t.phones, t.macs, t.other > 0 ? "true" : "false", t.other);
}

std::string deviceCounts(const std::vector<cloud::Device>& devices) {
  return deviceCounts(
      tallyOf(devices.size(), [&](size_t i) -> const cloud::Device& { return devices[i]; }));
}

// The pointers are followed without a check, so none may be null.
deviceTally tallyDevices(const std::vector<const cloud::Device*>& devices) {
  return tallyOf(devices.size(), [&](size_t i) -> const cloud::Device& { return *devices[i]; });
}

// The result points into devices and holds only until that vector changes or goes away. Once the
// session has joined, the entry whose ID is the session's ZibDevice is left out.
std::vector<const cloud::Device*> listedDeviceRefs(const std::vector<cloud::Device>& devices,
                                                   const std::optional<cloud::Session>& session) {
  const bool joined = session && session->Joined;
  auto rank = [](const cloud::Device& d) {
    if (d.Self) return 0;
    if (d.Kind == "host") return 1;
    if (d.Platform == "ios") return 2;
    return 3;
  };
  std::vector<const cloud::Device*> out;
  out.reserve(devices.size());
  // One pass for each rank keeps the given order within a group: phone A, this Mac B, host C,
  // phone D come out as B, C, A, D.
  for (int group = 0; group < 4; ++group) {
    for (const cloud::Device& d : devices) {
      if (joined && d.ID == session->ZibDevice) continue;
      if (rank(d) == group) out.push_back(&d);
    }
  }
  return out;
}

// Copies the devices, so this result may outlive the list it came from.
std::vector<cloud::Device> listedDevices(const std::vector<cloud::Device>& devices,
                                         const std::optional<cloud::Session>& session) {
  std::vector<cloud::Device> out;
  for (const cloud::Device* d : listedDeviceRefs(devices, session)) out.push_back(*d);
  return out;
}

deviceRows makeDeviceRows(const std::vector<const cloud::Device*>& listed, bool mainMac) {
  // The tab's column put 22 points between its sections and a section's
  // column 8 between its note and its box; the rows carry that space.
  constexpr float kSectionGap = 22;
  constexpr float kBoxGap = 8;
  deviceRows out;
  if (listed.empty()) {
    // With no devices, one row stands for the whole section, and counts keeps its defaults.
    out.rows.push_back({.kind = deviceRow::Kind::kWhole, .key = "devices:whole"});
    return out;
  }
  out.counts = tallyDevices(listed);
  // Two more than the devices, for the lead and the tail. Two devices without main-Mac rows give
  // four rows: lead, a device with top set and 8 points above, a device with rule and bottom set,
  // and the tail 22 points below.
  out.rows.reserve(listed.size() + 2);
  out.rows.push_back({.kind = deviceRow::Kind::kLead, .key = "devices:lead"});
  for (size_t i = 0; i < listed.size(); ++i) {
    // Without the main-Mac rows the first device opens the box.
    const bool opens = i == 0 && !mainMac;
    // A single device can be both top and bottom. The rule is left out only for the row that opens
    // the box, since nothing stands above it there.
    out.rows.push_back({.kind = deviceRow::Kind::kDevice,
                        .device = listed[i],
                        .top = opens,
                        .bottom = i + 1 == listed.size(),
                        .rule = !opens,
                        .above = opens ? kBoxGap : 0.f,
                        .key = "device:" + listed[i]->ID});
  }
  out.rows.push_back({.kind = deviceRow::Kind::kTail, .above = kSectionGap, .key = "devices:tail"});
  return out;
}

// Joined is asked first, so an old join error does not hide a working connection. Without either,
// the join counts as still under way.
std::string App::selfReach() {
  if (cloud && cloud->session && cloud->session->Joined) return locales::CloudReachable();
  if (cloud && !cloud->joinErr.empty()) return locales::CloudNotReachable();
  return locales::CloudReaching();
}

void App::cloudTab(const ui::Context& ctx) {
  if (!cloud) return;
  cloudState& c = *cloud;
  const palette& p = colors(ctx);
  // Shared by both branches, so that the note ends the tab whether or not someone is signed in.
  auto note = [&] {
    if (c.note.empty()) return;
    ui::Text(ctx, sayM1Text(c.note)).FontSize(12.5f).TextColor(p.ink2).Selectable();
  };
  // Returns before anything below reads c.session, which is dereferenced there without another
  // check.
  if (!c.session) {
    seatSection(ctx, locales::CloudSignInAccount(), "", [&] {
      ui::Column(ctx).FillWidth().Padding({14}).Children([&] { cloudSignIn(ctx); });
    });
    note();
    return;
  }
  seatSection(ctx, locales::CloudAccountTitle(), "", [&] {
    infoRow(ctx, locales::CloudAccount(), accountIdentity(c.account.Identities, c.session->Who),
            false);
    // The rule is drawn together with its row, so a missing method does not leave two rules in
    // succession.
    if (std::optional<std::string> method = signInMethod(c.account.Identities, c.session->Who)) {
      navRule(ctx);
      infoRow(ctx, locales::CloudMethod(), *method, false);
    }
    navRule(ctx);
    cloudApprove(ctx);
    navRule(ctx);
    ui::Row(ctx).FillWidth().Padding({10, 14}).Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Text(ctx, locales::CloudSignOutDetail()).FontSize(12.5f).TextColor(p.ink2).Grow(1);
      if (dangerOutlineButton(ctx, locales::CloudSignOut()).Clicked()) signOut();
    });
  });
  cloudZibSection(ctx);
  note();
}

void App::cloudZibSection(const ui::Context& ctx) {
  if (!cloud || !cloud->session) return;
  cloudState& c = *cloud;
  // Shows only a failure that stands: a retry under way or a finished join hides the section even
  // if joinErr is still set.
  if (c.joinErr.empty() || c.joining || c.session->Joined) return;
  const palette& p = colors(ctx);
  seatSection(ctx, locales::CloudUnreachableMac(), "", [&] {
    ui::Row(ctx).FillWidth().Padding({12, 14}).Gap(12).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Text(ctx, sayM1Text(c.joinErr))
          .FontSize(13)
          .TextColor(p.danger)
          .LineHeight(1.4f)
          .Grow(1)
          .Selectable();
      if (outlineButton(ctx, locales::CommonRetry()).Clicked()) joinZib();
    });
  });
}

void App::cloudDevices(const ui::Context& ctx, const appstate::StandbyView& standby) {
  if (!cloud) return;
  cloudState& c = *cloud;
  const palette& p = colors(ctx);
  // The devices themselves are rows of the tab's list (devicesRowView);
  // this is the section while there are none yet.
  seatSection(ctx, locales::CloudDevices(), locales::CloudDevicesNote(""), [&] {
    if (!standby.Missing) {
      mainMacRows(ctx, standby, false);
      navRule(ctx);
    }
    // An error takes the place of the spinner, so a failed load does not look like one still
    // running.
    if (!c.devicesErr.empty()) {
      ui::Row(ctx).FillWidth().Padding({12, 14}).Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
        ui::Text(ctx, c.devicesErr).FontSize(13).TextColor(p.danger).Grow(1);
        if (outlineButton(ctx, locales::CommonRetry()).Clicked()) refreshCloud();
      });
    } else {
      ui::Row(ctx).Padding({12, 14}).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        spinner(ctx);
        ui::Text(ctx, locales::CloudLoadingDevices()).FontSize(13).TextColor(p.ink2);
      });
    }
  });
  cloudDevicesFoot(ctx, standby);
}

// Follows cloud without a check, so callers must have made sure it is set.
void App::cloudDevicesFoot(const ui::Context& ctx, const appstate::StandbyView& standby) {
  cloudState& c = *cloud;
  const palette& p = colors(ctx);
  ui::Row(ctx).Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
    // Disabled while a load runs, so that clicks do not start a second one.
    if (outlineButton(ctx, locales::CloudRefresh()).Disabled(c.loading).Clicked()) {
      refreshCloud();
      // The standby state is asked for again only if there is one and no switch is under way. The
      // call goes through run to keep it out of the drawing code.
      if (!standby.Missing && !standby.Switching) {
        run([this] { state->RefreshStandby(context()); });
      }
    }
    // Covers a refresh that failed with older devices still listed. With an empty list
    // cloudDevices already shows the error in its box, and it would appear twice.
    if (!c.devicesErr.empty() && !c.devices.empty()) {
      ui::Text(ctx, c.devicesErr).FontSize(12.5f).TextColor(p.danger);
    }
  });
}

// Needs cloud to be set, like cloudDevicesFoot.
void App::cloudDeviceRow(const ui::Context& ctx, const cloud::Device& device, bool thisRuns) {
  cloudState& c = *cloud;
  const palette& p = colors(ctx);
  ui::Row(ctx).FillWidth().Padding({10, 14}).Gap(12).AlignItems(ui::kAlignCenter).Children([&] {
    // c.renaming holds one ID, so at most one device is edited at a time. The early return leaves
    // out the name, the tags and the other buttons meanwhile.
    if (c.renaming == device.ID) {
      ui::Element field = fieldInput(ctx, &c.renameText, locales::CloudNewName())
                              .Label(locales::CloudNewName())
                              .Grow(1);
      const bool save = primaryButton(ctx, locales::CommonSave()).Clicked();
      // The button and a submit from the field do the same. The editor is not closed here; only
      // Cancel clears c.renaming in this method.
      if (save || field.Submitted()) {
        renameDevice(device.ID, c.renameText);
      } else if (quietButton(ctx, locales::CommonCancel()).Clicked()) {
        c.renaming.clear();
      }
      return;
    }
    ui::Column(ctx).Gap(3).Grow(1).Children([&] {
      ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        ui::Text(ctx, device.Name).FontSize(13.5f).TextColor(p.inkStrong);
        if (device.Self) {
          tag(ctx, locales::CloudThis());
          if (thisRuns) tag(ctx, locales::CloudHost());
        }
      });
      std::string line = deviceLine(device);
      // For this Mac the line tells how it can be reached instead of its platform or host label,
      // but keeps the date: selfReach() stands where deviceLine would put the label.
      if (device.Self) {
        line = device.Added > 0 ? locales::CloudDeviceAdded(selfReach(), deviceDate(device.Added))
                                : selfReach();
      }
      ui::Text(ctx, line).FontSize(12).TextColor(p.ink3);
    });
    if (quietButton(ctx, locales::CloudRename()).Clicked()) {
      // Starting here moves the editor from any other device and replaces the text typed there
      // with this device's name.
      c.renaming = device.ID;
      c.renameText = device.Name;
    }
    // The check for Self comes first, so this device does not even get the button; it leaves the
    // account by signing out.
    if (!device.Self && dangerTextButton(ctx, locales::CommonRemove()).Clicked()) {
      removeDevice(device);
    }
  });
}

}  // namespace kuvo::mac
