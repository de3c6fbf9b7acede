// The Devices tab: the account (or the note that this build has none), the
// devices with this Mac's host role, and this app's connection to the local
// engine with Unpair and the folded technical details.

#include <string>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/settings_rows.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/context.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

void App::devicesTab(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const palette p = colors(ctx);
  if (cloud) {
    cloudTab(ctx);
  } else {
    seatSection(ctx, locales::DevicesAccountTitle(), "", [&] {
      infoRow(ctx, locales::DevicesAccount(), locales::DevicesNoAccountService(), false);
    });
  }
  if (cloud && cloud->session) {
    cloudDevices(ctx, snap.Standby);
  } else {
    seatSection(ctx, locales::DevicesMyDevices(), locales::DevicesAddPhoneHint(), [&] {
      if (!snap.Standby.Missing) {
        mainMacRows(ctx, snap.Standby, true);
        navRule(ctx);
      }
      infoRow(ctx, locales::DevicesThisMac(),
              snap.DeviceName.empty() ? locales::DevicesThisMac() : snap.DeviceName, false);
    });
  }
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
        confirmUnpair();
      }
    });
    connAdvancedRows(ctx, snap);
  });
}

void App::connAdvancedRows(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const palette p = colors(ctx);
  ui::Element header = ui::ButtonBase(ctx).Label(locales::DevicesAdvanced()).FillWidth();
  header.Children([&] {
    ui::Row(ctx).FillWidth().Padding({10, 14}).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Text(ctx, locales::DevicesAdvanced()).FontSize(12.5f).TextColor(p.ink2).Grow(1);
      ui::Text(ctx, connAdvanced ? "⌄" : "›").FontSize(13).TextColor(p.ink3);
    });
  });
  if (header.Clicked()) connAdvanced = !connAdvanced;
  if (!connAdvanced) return;
  navRule(ctx);
  infoRow(ctx, locales::DevicesAddress(),
          snap.BaseURL.empty() ? locales::DevicesDisconnected() : snap.BaseURL, false);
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
