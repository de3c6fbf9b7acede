// The hand-off switch: whether the AIs may hand work to each other, and for
// how long it stays off. The state model runs one seat switch at a time, so
// the controls wait while any is under way.

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/views/palette.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

void App::dispatchRows(const ui::Context& ctx, const appstate::Snapshot& snap) {
  if (snap.SeatStatus == nullptr) return;
  const palette& p = colors(ctx);
  const zibapi::DispatchState& dispatch = snap.SeatStatus->Dispatch;
  bool busy = !snap.SeatSwitching.empty();
  ui::Row(ctx).FillWidth().Padding({12, 14}).Gap(12).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Column(ctx).Grow(1).Gap(3).Children([&] {
      ui::Text(ctx, locales::SeatsAllow()).FontSize(14).TextColor(p.ink);
      const base::TimePoint at = now();
      std::string note = dispatch.Off ? locales::SeatsOffNote(untilText(dispatch.Until, at))
                                      : locales::SeatsAllowNote();
      if (dispatch.Off) redrawAt(untilTextTurn(dispatch.Until, at));
      ui::Text(ctx, note).FontSize(12.5f).TextColor(p.ink2);
    });
    if (snap.SeatSwitching == "dispatch") spinner(ctx);
    // The switch shows the engine's value; a flip only asks for the change.
    bool on = !dispatch.Off;
    ui::Element toggle = ui::Switch(ctx, &on);
    toggle.Label(locales::SeatsHandoffSwitch()).Disabled(busy);
    if (toggle.Changed() && on == dispatch.Off) switchDispatch(on, "midnight");
  });
  if (!dispatch.Off) return;
  navRule(ctx);
  std::string current = spanOf(dispatch.Until);
  ui::Row(ctx).FillWidth().Padding({10, 14}).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Text(ctx, locales::SeatsDuration()).FontSize(12.5f).TextColor(p.ink2);
    for (const dispatchSpan& span : dispatchSpans()) {
      bool picked = span.key == current;
      ui::Element chip = ui::ButtonBase(ctx).Padding({3, 9}).Radius({6}).Disabled(busy);
      chip.Border(1, picked ? p.accentLine : p.buttonLine);
      if (picked) {
        chip.Background(p.accentSoft);
      } else if (chip.Hovered()) {
        chip.Background(p.hover);
      }
      chip.Children(
          [&] { ui::Text(ctx, span.label).FontSize(12.5f).TextColor(picked ? p.accent : p.ink); });
      if (chip.Clicked() && !picked) switchDispatch(false, span.key);
    }
  });
}

void App::switchDispatch(bool on, std::string span) {
  run([this, on, span = std::move(span)] {
    base::Context ctx = context();
    state->SwitchDispatch(ctx, on, span);
    state->RefreshTeam(ctx);
  });
}

}  // namespace kuvo::mac
