// The view that stands in for the main window while this Mac is not a paired
// device of the engine: one line of state and a spinner, or a button that
// pairs again.

#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/onboarding/setup.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/hooks.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/element.h"

namespace kuvo::mac {

namespace ui = orvo::ui;
using appstate::Connection;

pairingWords pairingState(const appstate::Snapshot& snap) {
  if (snap.Connection == Connection::Expired) {
    return {locales::PairingRevoked(), locales::PairingReconnect()};
  }
  if (snap.Pairing) return {locales::PairingConnecting(), ""};
  if (!snap.PairingError.empty()) return {snap.PairingError, locales::PairingRetry()};
  if (!snap.Note.empty()) return {"", locales::PairingReconnect()};
  return {locales::PairingConnecting(), ""};
}

void App::pairAgain() {
  // The state model ignores a request while one runs, but a click lands
  // before the snapshot says so: the second of two quick clicks waits here.
  if (pairClicked) return;
  pairClicked = true;
  run([this] {
    // A failure comes back through the snapshot's PairingError.
    (void)state->AutoPair(context(), deviceName());
    uiUpdate([this] { pairClicked = false; });
  });
}

void App::pairingView(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  const pairingWords words = pairingState(snap);
  ui::Column(ctx).Fill().Gap(14).Padding({40}).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Spacer(ctx);
    if (!words.text.empty()) ui::Text(ctx, words.text).FontSize(16).TextColor(p.ink);
    if (words.action.empty()) {
      spinner(ctx);
    } else if (primaryButton(ctx, words.action).Clicked()) {
      pairAgain();
    }
    ui::Spacer(ctx);
  });
}

}  // namespace kuvo::mac
