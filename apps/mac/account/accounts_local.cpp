// The card of the agents' tools found on this Mac, with Add for a tool that
// is ready; adding shares the tool's Terminal account and its quota.

#include "apps/mac/account/accounts_local.h"

#include <string>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/context.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// The order decides: a signed-in tool at version 1.0 with TooOld set gets the old-version text and
// can't be added. Found is not looked at, so the caller must filter on it.
localCLIState localCLIStatus(const zibapi::LocalCLI& tool) {
  if (tool.Added) return {locales::AccountsLocalAdded(), false};
  if (tool.Version.empty()) return {locales::AccountsLocalUnknownVersion(tool.MinVersion), false};
  if (tool.TooOld) return {locales::AccountsLocalOldVersion(tool.MinVersion), false};
  // Unset means unknown and must be handled before the dereference below.
  if (!tool.SignedIn) return {locales::AccountsLocalUnverified(), false};
  if (*tool.SignedIn) return {locales::AccountsLocalSignedIn(), true};
  return {locales::AccountsLocalSignedOut(), false};
}

void App::accountLocalCLIs(const ui::Context& ctx, const std::vector<zibapi::LocalCLI>& tools,
                           bool disabled) {
  // Looks for a found tool first, so that no empty card is drawn.
  bool any = false;
  for (const zibapi::LocalCLI& tool : tools) any = any || tool.Found;
  if (!any) return;
  const palette& p = colors(ctx);
  ui::Column(ctx)
      .FillWidth()
      .Gap(10)
      .Padding({14})
      .Radius({8})
      .Border(1, p.line)
      .Background(p.card)
      .Children([&] {
        ui::Text(ctx, locales::AccountsLocalFound()).FontSize(14).Bold().TextColor(p.inkStrong);
        for (const zibapi::LocalCLI& tool : tools) {
          if (!tool.Found) continue;
          const localCLIState status = localCLIStatus(tool);
          ui::Row(ctx).FillWidth().Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
            // Trimming drops the space left by an empty version: "claude" and "" give "claude".
            // The string copies the trimmed view before the joined temporary is gone.
            const std::string name(base::TrimSpace(tool.CLI + " " + tool.Version));
            ui::Text(ctx, name + " · " + status.text).FontSize(13).TextColor(p.ink).Grow(1);
            // Leaves only this row's content function; the loop goes on with the next tool.
            if (!status.canAdd) return;
            if (!primaryButton(ctx, locales::AccountsLocalAdd())
                     .Label(locales::AccountsLocalAddCLI(tool.CLI))
                     .Disabled(disabled)
                     .Clicked()) {
              return;
            }
            // The kind is copied because the list belongs to the caller and may be gone when the
            // task runs.
            run([this, kind = tool.Kind] {
              state->AddAccount(context(), zibapi::NewAccount{.Local = true, .Kind = kind});
            });
          });
        }
        ui::Text(ctx, locales::AccountsLocalDetail())
            .FontSize(12)
            .TextColor(p.ink3)
            .LineHeight(1.4f);
      });
}

}  // namespace kuvo::mac
