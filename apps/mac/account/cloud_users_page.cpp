// The account users tab's page: a summary with Refresh, the engine's sync
// remark, and one block per account with its devices and their presence.
// Rows are built afresh from the engine's list on every frame.

#include <string>
#include <vector>

#include "apps/mac/account/cloud_state.h"
#include "apps/mac/account/cloud_users.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/context.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// Draws one of three states: an error with Retry while there is no list yet, a spinner before the
// first read is done, or the list itself. Once there is a list, a failed or running refresh only
// adds to it.
void App::cloudUsersTab(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  const cloudUsersView& v = cloudUsers;
  if (!v.data) {
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      if (!v.err.empty()) {
        ui::Text(ctx, sayM1Text(v.err)).FontSize(13).TextColor(p.danger).Grow(1).Selectable();
        if (outlineButton(ctx, locales::CommonRetry()).Disabled(v.loading).Clicked()) {
          refreshCloudUsers(true);
        }
        return;
      }
      spinner(ctx);
      ui::Text(ctx, locales::CloudUsersLoading()).FontSize(13).TextColor(p.ink2);
    });
    return;
  }
  // One instant serves the whole frame, so the texts, the presence dots and the redraw times agree
  // with each other.
  const base::TimePoint at = now();
  std::string me;
  std::vector<std::string> mine;
  // Without a session `me` and `mine` stay empty, and no account or device is marked as the user's
  // own.
  if (cloud && cloud->session) {
    me = cloud->session->Account;
    mine = {cloud->session->Device, cloud->session->ZibDevice};
  }
  std::vector<zibapi::CloudUser> accounts;
  if (v.data->Accounts) accounts = *v.data->Accounts;
  const std::vector<cloudUserRow> rows = cloudUserRows(accounts, me, mine);
  ui::Row(ctx).FillWidth().Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
    // These texts change with the clock even when no data does, so the moment of the next change
    // is handed to redrawAt; without it the count of accounts seen today could stay stale after
    // midnight.
    redrawAt(cloudUsersSummaryTurn(rows, at));
    ui::Text(ctx, cloudUsersSummaryText(rows, v.data->At, at))
        .FontSize(12.5f)
        .TextColor(p.ink2)
        .LineHeight(1.4f)
        .Grow(1);
    if (v.loading) spinner(ctx);
    if (outlineButton(ctx, locales::CloudUsersRefresh()).Disabled(v.loading).Clicked()) {
      // Forced, so the full read is made without looking at the kept copy first. The invites are
      // read again along with the users here, unlike with Retry above.
      refreshCloudUsers(true);
      refreshInvites();
    }
  });
  // Reached only with a list present, so this error stands above the older data and needs no
  // button of its own.
  if (!v.err.empty()) {
    ui::Text(ctx, sayM1Text(v.err)).FontSize(12.5f).TextColor(p.danger).Selectable();
  }
  if (std::string note = cloudUsersSyncNote(v.data->Sync); !note.empty()) {
    ui::Text(ctx, note).FontSize(12.5f).TextColor(p.amber).LineHeight(1.4f);
  }
  for (const cloudUserRow& row : rows) {
    ui::Column(ctx).Gap(8).FillWidth().Children([&] {
      ui::Column(ctx).Gap(3).FillWidth().Children([&] {
        ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
          ui::Text(ctx, row.title).FontSize(13.5f).Bold().TextColor(p.inkStrong).Selectable();
          for (const std::string& label : row.signIn) tag(ctx, label);
          if (row.self) {
            tag(ctx, locales::CloudUsersYou()).TextColor(p.accent).Background(p.accentSoft);
          }
        });
        ui::Text(ctx, row.line(at)).FontSize(12.5f).TextColor(p.ink2);
        redrawAt(seenTurn(row.seen, at));
      });
      navGroup(ctx, [&] {
        for (size_t i = 0; i < row.devices.size(); ++i) {
          const cloudUserDevice& d = row.devices[i];
          if (i > 0) navRule(ctx);
          ui::Row(ctx)
              .FillWidth()
              .Padding({10, 14})
              .Gap(12)
              .AlignItems(ui::kAlignCenter)
              .Children([&] {
                ui::Column(ctx).Gap(3).Grow(1).Children([&] {
                  ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
                    ui::Text(ctx, d.name.empty() ? locales::CloudUsersUnnamed() : d.name)
                        .FontSize(13.5f)
                        .TextColor(p.inkStrong);
                    // A device whose name equals its kind, such as an iPhone called "iPhone", gets
                    // no tag repeating it.
                    if (!d.kind.empty() && d.kind != d.name) tag(ctx, d.kind);
                    if (d.self) tag(ctx, locales::CloudUsersThisMac());
                  });
                  ui::Text(ctx, d.line()).FontSize(12).TextColor(p.ink3);
                });
                // seenTurn covers both the end of presence and the change of words, so this one
                // call serves whichever branch below is drawn.
                redrawAt(seenTurn(d.seen, at));
                if (recentlyOnline(d.seen, at)) {
                  dot(ctx, 7, p.online);
                  ui::Text(ctx, locales::CloudUsersOnline()).FontSize(12.5f).TextColor(p.ink);
                } else {
                  ui::Text(ctx, seenText(d.seen, at)).FontSize(12.5f).TextColor(p.ink2);
                }
              });
        }
        // The rule separates devices from removed names, so it is drawn only when both are there.
        if (!row.devices.empty() && !row.removed.empty()) navRule(ctx);
        if (!row.removed.empty()) {
          std::string names;
          for (const std::string& name : row.removed) {
            // An empty `names` marks the first entry: foldUserDevices puts a word in place of an
            // empty device name.
            if (!names.empty()) names += locales::CloudUsersSeparator();
            names += name;
          }
          ui::Text(ctx, locales::CloudUsersRemoved(names))
              .FontSize(12)
              .TextColor(p.ink3)
              .LineHeight(1.4f)
              .Padding({9, 14});
        } else if (row.devices.empty()) {
          // Reached only when there are neither live devices nor removed names; an account with
          // removed names alone shows the line above instead.
          ui::Text(ctx, locales::CloudUsersNoDevices())
              .FontSize(12.5f)
              .TextColor(p.ink3)
              .Padding({10, 14});
        }
      });
    });
  }
}

}  // namespace kuvo::mac
