// The Permissions tab and the privacy guide: a small frameless panel that
// floats just above the bottom of the screen, beside System Settings, with
// the program to drag into its list. It closes itself once the records say
// the permission was granted.

#include "apps/mac/settings/permissions.h"

#include <sys/stat.h>

#include <chrono>
#include <tuple>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/settings_rows.h"
#include "apps/mac/widgets/widgets.h"
#include "base/filepath.h"
#include "base/time_layout.h"
#include "orvo/app.h"
#include "orvo/system/screen.h"
#include "orvo/transfer/data.h"
#include "orvo/transfer/drag.h"
#include "orvo/ui/api/view.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/host/services.h"
#include "orvo/window/window.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

std::vector<privacyPermission> privacyPermissions() {
  return {{"fullDiskAccess", locales::PermissionsFullDisk(), "Privacy_AllFiles"},
          {"screenRecording", locales::PermissionsScreen(), "Privacy_ScreenCapture"},
          {"accessibility", locales::PermissionsAccessibility(), "Privacy_Accessibility"}};
}

std::string privacyOwner(std::string_view path) {
  const std::string name = base::filepath::Base(path);
  if (name == "node") return "Kuvo";
  if (name == "zezur-core") return locales::PermissionsSession();
  return name;
}

std::string privacyWord(std::string_view state) {
  if (state == "granted") return locales::PermissionsGranted();
  if (state == "denied") return locales::PermissionsDenied();
  return locales::PermissionsUnreadable();
}

std::vector<appstate::Privacy> privacyGroups(const std::vector<appstate::Privacy>& records) {
  std::vector<appstate::Privacy> out;
  for (std::string_view name : {"zezur-core", "node"}) {
    bool any = false;
    for (const appstate::Privacy& r : records) {
      if (base::filepath::Base(r.Responsible) != name) continue;
      out.push_back(r);
      any = true;
    }
    if (!any) out.push_back(appstate::Privacy{.Responsible = std::string(name)});
  }
  return out;
}

std::string privacyDragPath(std::string_view path) {
  struct stat st {};
  if (path.empty() || path.front() != '/' || ::stat(std::string(path).c_str(), &st) != 0) return "";
  const size_t at = path.rfind(".app/");
  if (at == std::string_view::npos) return std::string(path);
  return std::string(path.substr(0, at + 4));
}

std::pair<int, int> guideOrigin(const orvo::Rectangle& workArea) {
  return {workArea.X + (workArea.Width - 460) / 2, workArea.Y + workArea.Height - 172};
}

std::string privacyPaneURL(std::string_view pane) {
  return "x-apple.systempreferences:com.apple.preference.security?" + std::string(pane);
}

void App::permissionsTab(const ui::Context& ctx, const std::vector<appstate::Privacy>& records) {
  const palette& p = colors(ctx);
  for (const appstate::Privacy& r : privacyGroups(records)) {
    if (r.Permissions.empty()) {
      seatSection(ctx, privacyOwner(r.Responsible), "", [&] {
        infoRow(ctx, locales::PermissionsStatus(), locales::PermissionsNotRead(), false);
      });
      continue;
    }
    std::string note = r.Responsible;
    if (r.CheckedAt > 0) {
      const base::LocalTime at = localTimeOfUnixMs(r.CheckedAt);
      note += locales::PermissionsReadAt(stampOf(at, "01-02 15:04"));
    }
    seatSection(ctx, privacyOwner(r.Responsible), note, [&] {
      bool first = true;
      for (const privacyPermission& perm : privacyPermissions()) {
        if (!first) navRule(ctx);
        first = false;
        auto found = r.Permissions.find(std::string(perm.key));
        const std::string state = found == r.Permissions.end() ? "" : found->second;
        ui::Row(ctx)
            .FillWidth()
            .Padding({10, 14})
            .Gap(12)
            .AlignItems(ui::kAlignCenter)
            .Children([&] {
              ui::Text(ctx, perm.label).FontSize(12.5f).TextColor(p.ink).Grow(1);
              ui::Text(ctx, privacyWord(state))
                  .FontSize(12.5f)
                  .TextColor(state == "granted" ? p.online : p.danger);
              if (state == "denied" &&
                  outlineButton(ctx, locales::PermissionsOpenSettings()).Clicked()) {
                ctx.Services().OpenURL(privacyPaneURL(perm.pane));
                showPrivacyGuide(r.Responsible, std::string(perm.key), "");
              }
            });
      }
    });
  }
}

void App::showPrivacyGuide(const std::string& responsible, const std::string& key,
                           const std::string& label) {
  if (privacyDragPath(responsible).empty()) return;
  {
    std::lock_guard<std::mutex> lock(mu);
    grant = privacyGuide{responsible, key, label};
  }
  if (!desktop) return;
  run([this] {
    std::lock_guard<std::mutex> making(settingsMake);
    std::shared_ptr<orvo::Window> w;
    {
      std::lock_guard<std::mutex> lock(mu);
      w = guideWin;
    }
    if (!w) {
      const orvo::Rectangle area = orvo::App().Screen().PrimaryDisplay().WorkArea;
      orvo::WindowOptions o;
      o.Title = locales::PermissionsGuideTitle();
      o.Width = 460;
      o.Height = 124;
      o.Frameless = true;
      o.CornerRadius = 14;
      o.Panel = true;
      o.DisableResize = true;
      std::tie(o.X, o.Y) = guideOrigin(area);
      o.Content =
          std::make_shared<ui::Content>(ui::View([this](ui::Context& c) { privacyGuideView(c); }));
      w = orvo::NewWindow(std::move(o));
      {
        std::lock_guard<std::mutex> lock(mu);
        guideWin = w;
      }
      w->OnClosed([this, made = std::weak_ptr<orvo::Window>(w)] {
        std::lock_guard<std::mutex> lock(mu);
        if (guideWin == made.lock()) guideWin.reset();
      });
    }
    w->Invalidate();
    // System Settings keeps the focus: the guide only floats beside it.
    orvo::App().onMain([w] { w->ShowInactive(); });
  });
}

void App::closePrivacyGuide() {
  std::shared_ptr<orvo::Window> w;
  {
    std::lock_guard<std::mutex> lock(mu);
    w = guideWin;
  }
  if (w) orvo::App().onMain([w] { w->Close(); });
}

void App::privacyGuideView(const ui::Context& ctx) {
  const palette p = usePalette(ctx);
  privacyGuide g;
  {
    std::lock_guard<std::mutex> lock(mu);
    g = grant;
  }
  const appstate::Snapshot snap = state->Snapshot();
  if (snap.Privacy) {
    for (const appstate::Privacy& r : *snap.Privacy) {
      if (r.Responsible != g.responsible) continue;
      auto found = r.Permissions.find(g.key);
      if (found != r.Permissions.end() && found->second == "granted") closePrivacyGuide();
    }
  }
  const std::string drag = privacyDragPath(g.responsible);
  const std::string name = base::filepath::Base(drag);
  std::string permission = g.key;
  for (const privacyPermission& perm : privacyPermissions()) {
    if (perm.key == g.key) permission = perm.label;
  }
  ui::Row(ctx)
      .Fill()
      .Background(p.ground)
      .Border(1, p.line)
      .Radius({14})
      .Padding({16})
      .Gap(14)
      .AlignItems(ui::kAlignCenter)
      .DragWindow()
      .Children([&] {
        ui::Element tile = ui::ButtonBase(ctx);
        tile.Label(locales::PermissionsDrag(name))
            .Shrink(0)
            .Padding({10, 12})
            .Radius({6})
            .Background(p.card2)
            .Border(1, p.buttonLine);
        if (!drag.empty()) {
          if (base::Result<orvo::transfer::Data> data = orvo::transfer::FileData({drag})) {
            orvo::transfer::DragOptions options;
            options.Done = [this](const orvo::transfer::Result& r) {
              if (!r.Operation.IsNone()) run([this] { state->CheckPrivacy(context()); });
            };
            tile.DragData(*data, options);
          }
        }
        tile.Children([&] {
          ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
            navIcon(ctx, icons().folder, /*accent=*/true);
            ui::Text(ctx, name).FontSize(13.5f).Bold().TextColor(p.inkStrong).SingleLine();
          });
        });
        ui::Column(ctx).Grow(1).Shrink(1).Gap(4).Children([&] {
          ui::Text(ctx, locales::PermissionsDrop(permission)).FontSize(13.5f).TextColor(p.ink);
          ui::Text(ctx, locales::PermissionsEnable(privacyOwner(g.responsible)))
              .FontSize(12.5f)
              .TextColor(p.ink2);
        });
        if (outlineButton(ctx, locales::PermissionsDone()).Clicked()) {
          run([this] { state->CheckPrivacy(context()); });
          closePrivacyGuide();
        }
      });
}

}  // namespace kuvo::mac
