// The navigation column's fixed pieces: the new-task row at its top and the
// connection line at its foot.

#include <string>

#include "apps/mac/app.h"
#include "apps/mac/icons.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// Draws both rows straight from current state and keeps nothing for them between frames.
// newTaskRow compares sel with "new" to show itself as selected and calls newTask on a click;
// connectionLine takes its wording and colour from the snapshot it is handed and places the
// settings button after the text.
void App::newTaskRow(const ui::Context& ctx) {
  palette p = colors(ctx);
  ui::Element row = ui::ButtonBase(ctx);
  row.Label(locales::NavNewTask()).FillWidth().Padding({12}).Radius({8}).Background(p.card);
  if (sel == "new") {
    // The focus handle is bound just while this row is the selected one. Hover shading belongs to
    // the other branch, so a selected row does not change under the pointer.
    row.Bind(navFocus).Border(1, p.accent);
  } else {
    row.Border(1, p.line);
    if (row.Hovered()) row.Background(p.card2);
  }
  row.Children([&] {
    ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Icon(ctx, &icons().plus).FontSize(15).TextColor(p.ink);
      ui::Text(ctx, locales::NavNewTask()).FontSize(14).TextColor(p.ink);
      ui::Spacer(ctx);
      shortcutChip(ctx, "⌘N");
    });
  });
  if (row.Clicked()) newTask();
}

void App::connectionLine(const ui::Context& ctx, const appstate::Snapshot& snap) {
  palette p = colors(ctx);
  const bool expired = snap.Connection == appstate::Connection::Expired;
  ui::Row(ctx)
      .FillWidth()
      .Padding({6, 10, 8, 18})
      .AlignItems(ui::kAlignCenter)
      .BorderWidth({1, 0, 0, 0})
      .BorderColor(p.line)
      .Children([&] {
        ui::Text(ctx, connectionWord(snap))
            .FontSize(12.5f)
            .SingleLine()
            .Grow(1)
            .TextColor(expired ? p.danger : p.ink2);
        settingsButton(ctx);
      });
}

}  // namespace kuvo::mac
