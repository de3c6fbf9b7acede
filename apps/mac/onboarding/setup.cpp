// The first-run setup layout: the navigation column with the new-task row and
// a status card, and the main area with the guide (or, once it is done, the
// first connection) above a composer that can be written in but not sent.

#include "apps/mac/onboarding/setup.h"

#include <utility>

#include "apps/mac/account/cloud_state.h"
#include "apps/mac/chat/composer.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/hooks.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/startup.h"

namespace kuvo::mac {

namespace ui = orvo::ui;
using appstate::Connection;

// The checks are in order of precedence and the first that holds returns, so moving one changes
// what the card says. The two flags of each result are trouble, then busy.
setupWords setupStatus(bool signInFirst, const firstrun::Snapshot& g,
                       const appstate::Snapshot& snap) {
  // Once the guide is done the connection alone decides: every path here returns, so g.Error and
  // g.Running are not looked at.
  if (g.step == 5) {
    // Unpaired counts as trouble only together with a note; a bare Unpaired still reads as
    // connecting.
    if (snap.Connection == Connection::Expired || !snap.PairingError.empty() ||
        (snap.Connection == Connection::Unpaired && !snap.Note.empty())) {
      return {locales::SetupUnreachable(), true, false};
    }
    return {locales::SetupConnecting(), false, true};
  }
  // An error left from an earlier run gives way while a new one is running: step 2 with "old
  // error" and Running true reads as installing, not as trouble.
  if (!g.Error.empty() && !g.Running) return {locales::SetupTrouble(), true, false};
  if (g.step == 0) return {locales::SetupMove(), false, false};
  if (signInFirst) return {locales::SetupSignIn(), false, false};
  switch (g.step) {
    case 2:
      return {locales::SetupInstalling(), false, g.Running};
    case 3:
      return {locales::SetupLogin(), false, g.Running};
    case 4:
      return {locales::SetupStarting(), false, g.Running};
    // Step 1 lands here, as would any number without a case of its own.
    default:
      if (g.Running) return {locales::SetupTesting(), false, true};
      return {locales::SetupChoose(), false, false};
  }
}

pairingWords setupConnectState(const appstate::Snapshot& snap) {
  // Tested before Pairing, so a revoked device keeps its button even while a pairing is under way.
  if (snap.Connection == Connection::Expired) {
    return {locales::SetupRevoked(), locales::SetupReconnect()};
  }
  // A running pairing holds back the last error and note: the result is then empty and the spinner
  // is drawn.
  if (!snap.Pairing) {
    if (!snap.PairingError.empty()) return {snap.PairingError, locales::SetupRetry()};
    if (snap.Connection == Connection::Unpaired && !snap.Note.empty()) {
      return {snap.Note, locales::SetupReconnect()};
    }
  }
  return {};
}

// The bool says whether the setup layout is drawn; when it is false the snapshot beside it is a
// blank one and says nothing about the guide.
std::pair<firstrun::Snapshot, bool> App::setupShown(const appstate::Snapshot& snap) {
  if (!guide || setupOver) return {firstrun::Snapshot{}, false};
  firstrun::Snapshot g = guide->Snap();
  if (g.step == 5 &&
      (snap.Connection == Connection::Online || snap.Connection == Connection::Disabled)) {
    // This is a latch: a later drop to Unpaired must not put the setup layout back over the main
    // window.
    setupOver = true;
    return {firstrun::Snapshot{}, false};
  }
  return {std::move(g), true};
}

// The account comes first only at an idle step 1 with no fixed agent. An open API form also turns
// it off, so that form is not replaced by the sign-in while it is in use.
bool App::guideSignsInFirst(const firstrun::Snapshot& g) const {
  return cloud && !cloud->hasSession() && g.step == 1 && !g.Running && g.Fixed.empty() &&
         !guideAPI.open;
}

void App::setupView(const ui::Context& ctx, const firstrun::Snapshot& g,
                    const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  ui::Row(ctx).Fill().Children([&] {
    ui::Column(ctx)
        .Width(navWidth())
        .FillHeight()
        .Background(p.nav)
        .BorderWidth({0, 1, 0, 0})
        .BorderColor(p.line)
        .Children([&] {
          ui::Column(ctx).FillWidth().Padding({14, 12, 6, 12}).Gap(14).Children([&] {
            newTaskRow(ctx);
            setupCard(ctx, g, snap);
          });
        });
    ui::Column(ctx).Grow(1).FillHeight().Background(p.ground).Children(
        [&] { setupPane(ctx, g, snap); });
    navResizer(ctx);
  });
}

void App::setupCard(const ui::Context& ctx, const firstrun::Snapshot& g,
                    const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  const setupWords words = setupStatus(guideSignsInFirst(g), g, snap);
  ui::Element card = ui::ButtonBase(ctx);
  card.Label(words.text)
      .FillWidth()
      .Padding({12})
      .Radius({8})
      .Border(1, words.trouble ? p.danger : p.accentLine);
  card.Background(card.Hovered() ? p.card2 : p.card);
  card.Children([&] {
    ui::Column(ctx).Grow(1).Gap(4).Children([&] {
      ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        if (words.busy) spinner(ctx);
        ui::Text(ctx, words.text)
            .FontSize(13.5f)
            .Bold()
            .TextColor(words.trouble ? p.danger : p.accent);
      });
      ui::Text(ctx, words.trouble ? locales::SetupRetryHint() : locales::SetupReadyHint())
          .FontSize(12)
          .TextColor(p.ink2);
    });
  });
  // The whole card is the button. A click selects the new-task page before focusNew is set, so the
  // request for focus belongs to that page.
  if (card.Clicked()) {
    selectNew();
    focusNew = true;
  }
}

void App::setupPane(const ui::Context& ctx, const firstrun::Snapshot& g,
                    const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  ui::Scroll(ctx).Grow(1).FillWidth().Padding({36, 40}).Children([&] {
    ui::Column(ctx).FillWidth().MaxWidth(760).Margin({0, ui::Auto}).Gap(14).Children([&] {
      ui::Text(ctx, locales::SetupTitle()).FontSize(22).Bold().TextColor(p.inkStrong);
      ui::Column(ctx)
          .FillWidth()
          .Gap(14)
          .Padding({20})
          .Radius({8})
          .Border(1, p.line)
          .Background(p.card)
          .Children([&] {
            ui::Text(ctx, locales::SetupHeading()).FontSize(17).Bold().TextColor(p.inkStrong);
            ui::Text(ctx, locales::SetupIntro()).FontSize(13).TextColor(p.ink2).LineHeight(1.5f);
            // Only this block changes when the guide reaches step 5; the composer below is built
            // either way, with the same draft.
            if (g.step == 5) {
              setupConnecting(ctx, snap);
            } else {
              guideView(ctx, g);
            }
          });
      // The text is kept in newDraft on the App, so it outlasts the frame, and the send callback
      // is empty, so calling it would start nothing.
      composerView(ctx,
                   composer{.draft = {&newDraft, "new"},
                            .placeholder = locales::SetupPlaceholder(),
                            .minLines = 4,
                            .maxLines = 12,
                            .enabled = true,
                            .held = true,
                            .send = [](const std::string&, const std::vector<std::string>&) {}});
    });
  });
}

void App::setupConnecting(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  const pairingWords words = setupConnectState(snap);
  // The action, not the text, decides between button and spinner, since an empty action is how
  // setupConnectState reports that nothing needs the user. Returning early keeps the two from
  // being drawn together.
  if (!words.action.empty()) {
    ui::Text(ctx, words.text).FontSize(13).TextColor(p.danger).LineHeight(1.4f).Selectable();
    if (primaryButton(ctx, words.action).Clicked()) pairAgain();
    return;
  }
  ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
    spinner(ctx);
    ui::Text(ctx, locales::SetupConnecting()).FontSize(13).TextColor(p.ink);
  });
  ui::Text(ctx, locales::SetupFirstConnection()).FontSize(13).TextColor(p.ink2);
  ui::Text(ctx, locales::OnboardingBackgroundNote())
      .FontSize(12.5f)
      .TextColor(p.ink3)
      .LineHeight(1.5f);
}

}  // namespace kuvo::mac
