// The order of the column's task groups: by recent activity (the default)
// or by creation date, chosen from the small button beside the first task
// heading and kept in the one-line file "task-sort", which holds "created"
// or "recent".

#include <string>

#include "apps/mac/config/preferences.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/chips.h"
#include "apps/mac/widgets/dialogs.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

void App::loadTaskSort() {
  if (readPreference(files.taskSort) == "created") taskSort = "created";
}

void App::setTaskSort(const std::string& order) {
  if (order == taskSort) return;
  taskSort = order;
  // The column sorts again on its next frame even when the list is the same.
  lastSplit.of = nullptr;
  lastSplit.facts.clear();
  lastSplit.revisions = nullptr;
  lastSplit.active.clear();
  lastSplit.closed.clear();
  lastSplit.from = nullptr;
  lastSplit.changes.reset();
  writePreference(files.taskSort, order.empty() ? "recent" : order, /*isDefault=*/false,
                  atDefault::kWrite);
}

void App::taskSortButton(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  ui::Element button = ui::ButtonBase(ctx);
  button.Label(locales::TaskSortSort()).Padding({1, 6}).Radius({5}).Tooltip(locales::TaskSortTip());
  button.Background(button.Hovered() || taskSortMenu ? p.hover : Color{});
  button.Children([&] {
    ui::Row(ctx).Gap(4).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Text(ctx, taskSort == "created" ? locales::TaskSortCreated() : locales::TaskSortRecent())
          .FontSize(12)
          .TextColor(p.ink2)
          .SingleLine();
      ui::Text(ctx, "⌄").FontSize(11).TextColor(p.ink3);
    });
  });
  if (button.Clicked()) taskSortMenu = !taskSortMenu;
  ui::PopoverBase(ctx, button, &taskSortMenu, [&](ui::Element pop) {
    pop.Margin({6, 0, 0, 0}).Padding({5}).Radius({8}).Background(p.card).Border(1, p.line);
    pop.Shadow(0, 8, 24, 0, shadowColor(p, 0.16)).MinWidth(210);
    pop.Children([&] {
      ui::Column(ctx).FillWidth().Children([&] {
        menuHeading(ctx, locales::TaskSortBy());
        if (menuItem(ctx, locales::TaskSortActivity(), locales::TaskSortLastReport(), false,
                     taskSort.empty())) {
          setTaskSort("");
          taskSortMenu = false;
        }
        if (menuItem(ctx, locales::TaskSortDate(), locales::TaskSortNewest(), false,
                     taskSort == "created")) {
          setTaskSort("created");
          taskSortMenu = false;
        }
      });
    });
  });
}

}  // namespace kuvo::mac
