#include "apps/mac/widgets/settings_rows.h"

#include <string>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

constexpr float kSettingsRowTextSize = 12.5f;
constexpr float kSettingsLabelWidth = 88;

ui::Element settingsRow(const ui::Context& ctx) {
  return ui::Row(ctx).FillWidth().Padding({10, 14}).Gap(12);
}

ui::Element settingsRowLabel(const ui::Context& ctx, std::string_view label, const palette& p) {
  return ui::Text(ctx, label)
      .FontSize(kSettingsRowTextSize)
      .TextColor(p.ink2)
      .Width(kSettingsLabelWidth)
      .Shrink(0);
}

}  // namespace

ui::Element infoRow(const ui::Context& ctx, std::string_view label, std::string_view value,
                    bool monospace) {
  const palette& p = colors(ctx);
  ui::Element row = settingsRow(ctx).AlignItems(ui::kAlignBaseline);
  row.Children([&] {
    settingsRowLabel(ctx, label, p);
    ui::Element text =
        ui::Text(ctx, value).FontSize(kSettingsRowTextSize).TextColor(p.ink).Selectable().Grow(1);
    if (monospace) text.Font("monospace");
  });
  return row;
}

ui::Element pickChip(const ui::Context& ctx, std::string_view label, bool picked) {
  const palette& p = colors(ctx);
  const Color border = picked ? p.accent : p.line;
  const Color ink = picked ? p.accent : p.ink2;
  ui::Element chip = ui::ButtonBase(ctx)
                         .Label(label)
                         .Background(Color{})
                         .Border(1, border)
                         .Padding({3, 10})
                         .Radius({8});
  chip.Children([&] { ui::Text(ctx, label).FontSize(kSettingsRowTextSize).TextColor(ink); });
  return chip;
}

void App::routeRow(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  const bool viaRelay = snap.ViaRelay;
  settingsRow(ctx).AlignItems(ui::kAlignCenter).Children([&] {
    settingsRowLabel(ctx, locales::SettingsRoute(), p);
    ui::Text(ctx, viaRelay ? locales::SettingsRelay() : locales::SettingsDirect())
        .FontSize(kSettingsRowTextSize)
        .TextColor(p.ink)
        .Grow(1);
    std::string label = viaRelay ? locales::SettingsUseDirect() : locales::SettingsUseRelay();
    if (!outlineButton(ctx, label).Clicked()) return;
    // The row follows the snapshot once the state model has reconnected on
    // the new route; a refused change leaves it as it is.
    std::string route = viaRelay ? "" : "relay";
    run([this, route] {
      if (base::Result<void> changed = state->SetRoute(route); !changed) {
        log.Warn("route change refused", "route", route, "err", changed.error().Message());
      }
    });
  });
}

void App::showMain() {
  if (!desktop) return;
  run([this] { openMain(); });
}

void formRow(const ui::Context& ctx, std::string_view label, const std::function<void()>& body,
             float labelWidth) {
  const palette& p = colors(ctx);
  ui::Row(ctx).FillWidth().Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Text(ctx, label).FontSize(13).TextColor(p.ink2).Width(labelWidth).Shrink(0);
    ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Grow(1).Children(body);
  });
}

}  // namespace kuvo::mac
