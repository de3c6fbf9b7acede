// The Devices tab: the account (or the note that this build has none), the
// devices with this Mac's host role, and this app's connection to the local
// engine with Unpair and the folded technical details.

#include "apps/mac/account/devices.h"

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/settings/settings_nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/settings_rows.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/startup.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// Turns the app's state into the rows of a settings tab and draws them, either all at once through
// devicesTab or only those in view through devicesList. Both take their rows from deviceRowsFor,
// which keeps the last set in devicesMade and makes a new one when an input differs, then hand
// each row to deviceRowView, which picks the sections by the row's kind. The device list is
// compared by pointer; devicesMade holds that list, so its address cannot be reused by a newer one
// while the comparison depends on it. A click acts on App itself: it folds connAdvanced or calls
// confirmUnpair.
std::shared_ptr<const deviceRows> App::deviceRowsFor(const appstate::StandbyView& standby) {
  const bool listed = cloud && cloud->session && !cloud->devices.empty();
  const bool joined = listed && cloud->session->Joined;
  const std::string& engine = listed ? cloud->session->ZibDevice : std::string();
  const std::shared_ptr<const std::vector<cloud::Device>>& of =
      listed ? cloud->devices.shared() : nullptr;
  if (!devicesMade.rows || devicesMade.of != of || devicesMade.listed != listed ||
      devicesMade.joined != joined || devicesMade.engine != engine ||
      devicesMade.mainMac != !standby.Missing) {
    devicesMade.of = of;
    devicesMade.listed = listed;
    devicesMade.joined = joined;
    devicesMade.engine = engine;
    devicesMade.mainMac = !standby.Missing;
    // The list is dereferenced only when listed is true; otherwise the pointer is null and an
    // empty vector goes in, which gives the one-row form of the tab.
    deviceRows rows = makeDeviceRows(
        listed ? listedDeviceRefs(*of, cloud->session) : std::vector<const cloud::Device*>{},
        !standby.Missing);
    // The rows carry their own share of the list, so a set still held by an older row builder
    // keeps valid device pointers after devicesMade has moved on to a newer list.
    rows.devices = of;
    devicesMade.rows = std::make_shared<const deviceRows>(std::move(rows));
    devicesMade.made++;
  }
  return devicesMade.rows;
}

void App::devicesTab(const ui::Context& ctx, const appstate::Snapshot& snap) {
  // The local share keeps the rows alive for the whole loop, even if something drawn in it
  // replaces devicesMade.rows.
  std::shared_ptr<const deviceRows> rows = deviceRowsFor(snap.Standby);
  for (const deviceRow& row : rows->rows) deviceRowView(ctx, *rows, row, snap, /*pane=*/false);
}

void App::devicesList(const ui::Context& ctx, const appstate::Snapshot& snap) {
  // However many devices the account holds, a frame builds the rows in
  // view. The rows point into the account's list, and what the tab reads of
  // the snapshot is kept for rows built late; the row builder holds both.
  std::shared_ptr<const deviceRows> rows = deviceRowsFor(snap.Standby);
  // Copies just the snapshot fields that the rows use. A section that starts to read another field
  // needs it added here too, or it sees the default value in the list while devicesTab, which
  // passes the full snapshot, shows the real one.
  auto facts = std::make_shared<appstate::Snapshot>();
  facts->Standby = snap.Standby;
  facts->DeviceName = snap.DeviceName;
  facts->Connection = snap.Connection;
  facts->RelayKnown = snap.RelayKnown;
  facts->ViaRelay = snap.ViaRelay;
  facts->BaseURL = snap.BaseURL;
  facts->Fingerprint = snap.Fingerprint;
  // Set again on each call, so that the keys come from the same set of rows as the count and the
  // builder given to the list below.
  devicesTabList.Key = [rows](int i) { return ui::Key(rows->rows[static_cast<size_t>(i)].key); };
  ui::List(ctx, &devicesTabList, static_cast<int>(rows->rows.size()),
           {[this, rows, facts = std::shared_ptr<const appstate::Snapshot>(std::move(facts))](
                const ui::ListRow& r) {
             // An index past the end of the held rows draws nothing.
             const auto i = static_cast<size_t>(r.Index);
             if (i < rows->rows.size())
               deviceRowView(*r.Context, *rows, rows->rows[i], *facts, true);
           }})
      .Grow(1)
      .Padding({4, 28, 28, 28});
}

void App::deviceRowView(const ui::Context& ctx, const deviceRows& rows, const deviceRow& row,
                        const appstate::Snapshot& snap, bool pane) {
  // Captures this call's arguments by reference, so it has to run before deviceRowView returns.
  auto body = [&] {
    switch (row.kind) {
      case deviceRow::Kind::kWhole:
        ui::Column(ctx).FillWidth().Gap(22).Children([&] {
          if (pane) settingsHeading(ctx, "devices");
          devicesAccount(ctx);
          // A signed-in account reaches this one-row form when there is no device to list: its
          // list is empty, or nothing is left once the engine's own device is taken out.
          if (cloud && cloud->session) {
            cloudDevices(ctx, snap.Standby);
          } else {
            seatSection(ctx, locales::DevicesMyDevices(), locales::DevicesAddPhoneHint(), [&] {
              if (!snap.Standby.Missing) {
                // True here and false in the kLead row: with devices listed, the Refresh below the
                // list serves the main-Mac rows as well.
                mainMacRows(ctx, snap.Standby, true);
                navRule(ctx);
              }
              // An unnamed device shows the row's label as its value too, so the value is never
              // blank.
              infoRow(ctx, locales::DevicesThisMac(),
                      snap.DeviceName.empty() ? locales::DevicesThisMac() : snap.DeviceName, false);
            });
          }
          devicesConnection(ctx, snap);
        });
        return;
      case deviceRow::Kind::kLead:
        ui::Column(ctx).FillWidth().Gap(22).Children([&] {
          if (pane) settingsHeading(ctx, "devices");
          devicesAccount(ctx);
          ui::Column(ctx).Gap(8).FillWidth().Children([&] {
            seatSectionHead(ctx, locales::CloudDevices(),
                            locales::CloudDevicesNote(deviceCounts(rows.counts)));
            // Leaves only this lambda. The box is then opened by the first device row, whose top
            // flag was made from the same Standby.Missing, so the two agree on who draws the upper
            // edge.
            if (snap.Standby.Missing) return;
            navBoxSlice(ctx, /*top=*/true, /*bottom=*/false, /*rule=*/false,
                        [&] { mainMacRows(ctx, snap.Standby, false); });
          });
        });
        return;
      case deviceRow::Kind::kDevice: {
        // Counts as not running until a status has arrived.
        const bool thisRuns = snap.Standby.Status && snap.Standby.Status->ThisRuns;
        navBoxSlice(ctx, row.top, row.bottom, row.rule,
                    [&] { cloudDeviceRow(ctx, *row.device, thisRuns); });
        return;
      }
      case deviceRow::Kind::kTail:
        ui::Column(ctx).FillWidth().Gap(22).Children([&] {
          cloudDevicesFoot(ctx, snap.Standby);
          devicesConnection(ctx, snap);
        });
        return;
    }
  };
  // Space belongs to the single row, because an even gap between rows would cut apart the box that
  // neighbouring device slices draw together.
  ui::Column(ctx).FillWidth().Padding({row.above, 0, 0, 0}).Children([&] {
    if (!pane) {
      body();
      return;
    }
    // Caps the column and centres it with automatic side margins: a list 900 wide has 844 inside
    // its side padding of 28, which leaves 102 on either side of the 640.
    ui::Column(ctx).FillWidth().MaxWidth(640).Margin({0, ui::Auto}).Children(body);
  });
}

void App::devicesAccount(const ui::Context& ctx) {
  // Signed in or out makes no difference here; cloudTab handles both.
  if (cloud) {
    cloudTab(ctx);
    return;
  }
  seatSection(ctx, locales::DevicesAccountTitle(), "", [&] {
    infoRow(ctx, locales::DevicesAccount(), locales::DevicesNoAccountService(), false);
  });
}

void App::devicesConnection(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  seatSection(ctx, locales::DevicesConnection(), "", [&] {
    infoRow(ctx, locales::DevicesStatus(), appstate::Label(snap.Connection), false);
    if (snap.RelayKnown) {
      navRule(ctx);
      routeRow(ctx, snap);
    }
    navRule(ctx);
    ui::Row(ctx).FillWidth().Padding({12, 14}).Gap(12).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Text(ctx, locales::DevicesUnpairNote()).FontSize(12.5f).TextColor(p.ink2).Grow(1);
      if (dangerOutlineButton(ctx, locales::DevicesUnpair()).Clicked()) {
        // Only opens the question; the pairing stays until the user agrees.
        confirmUnpair();
      }
    });
    connAdvancedRows(ctx, snap);
  });
}

void App::connAdvancedRows(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  // Kept in a variable so that the click can be read once the header has its children.
  ui::Element header = ui::ButtonBase(ctx).Label(locales::DevicesAdvanced()).FillWidth();
  header.Children([&] {
    ui::Row(ctx).FillWidth().Padding({10, 14}).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Text(ctx, locales::DevicesAdvanced()).FontSize(12.5f).TextColor(p.ink2).Grow(1);
      ui::Text(ctx, connAdvanced ? "⌄" : "›").FontSize(13).TextColor(p.ink3);
    });
  });
  // Flipped before the test below, so the details open or close in the same frame as the click.
  // The flag lives in App and so outlasts the row, which the list may drop and build again while
  // scrolling.
  if (header.Clicked()) connAdvanced = !connAdvanced;
  if (!connAdvanced) return;
  navRule(ctx);
  infoRow(ctx, locales::DevicesAddress(),
          snap.BaseURL.empty() ? locales::DevicesDisconnected() : snap.BaseURL, false);
  // The rule goes with the row, so an empty fingerprint leaves no stray line.
  if (!snap.Fingerprint.empty()) {
    navRule(ctx);
    infoRow(ctx, locales::DevicesFingerprint(), snap.Fingerprint, false);
  }
  ui::Text(ctx, locales::DevicesConnectionHelp())
      .FontSize(12)
      .TextColor(p.ink3)
      .LineHeight(1.4f)
      .Padding({0, 14, 10, 14});
}

}  // namespace kuvo::mac
