// The view shown while the engine reports itself disabled: the join in
// progress while it is not joined to the account, else the way back in.

#include "apps/mac/account/cloud_state.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/element.h"

namespace kuvo::mac {
namespace ui = orvo::ui;

void App::lockedView(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  ui::Column(ctx).Fill().Gap(14).Padding({40}).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Spacer(ctx);
    if (snap.Note == "unjoined") {
      lockedJoin(ctx);
    } else {
      ui::Text(ctx, locales::LockedRemovedTitle()).FontSize(16).TextColor(p.ink);
      ui::Text(ctx, locales::LockedRemovedNote()).FontSize(13).TextColor(p.ink2);
      if (primaryButton(ctx, locales::LockedSignInAgain()).Clicked()) signOut();
    }
    ui::Spacer(ctx);
  });
}

void App::lockedJoin(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  ui::Text(ctx, locales::LockedJoining()).FontSize(16).TextColor(p.ink);
  std::shared_ptr<cloudState> c = cloud;
  if (c && !c->joinErr.empty()) {
    ui::Text(ctx, sayM1Text(c->joinErr))
        .FontSize(13)
        .TextColor(p.danger)
        .LineHeight(1.4f)
        .Selectable();
    ui::Row(ctx).Gap(10).Children([&] {
      // Only the other-account error stops the automatic retries.
      if (c->joinStop && primaryButton(ctx, locales::CommonRetry()).Clicked()) joinZib();
      if (outlineButton(ctx, locales::LockedSignOut()).Clicked()) signOut();
    });
    return;
  }
  ui::Text(ctx, locales::LockedJoiningNote()).FontSize(13).TextColor(p.ink2);
  spinner(ctx);
}

}  // namespace kuvo::mac
