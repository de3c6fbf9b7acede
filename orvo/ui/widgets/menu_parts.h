#pragma once

// The parts of a drawn menu made by ContextMenuBase: the trigger and the way
// to build the menu's panels and items. The application draws the items
// itself; the toolkit gives them the keyboard and pointer behaviour of a
// platform menu (highlight, arrows, submenus, groups, type-ahead, Escape).
// Valid for the pass that made them.
//
//   ui::MenuParts menu = ui::ContextMenuBase(ctx, row, &open);
//   menu.Popup([&](ui::Element panel) {
//     ui::Element rename = menu.Item().Children([&] { ui::Text(ctx, "Rename"); });
//     if (rename.Clicked()) startRename();
//     ui::Element more = menu.SubmenuItem().Children([&] { ui::Text(ctx, "Move to"); });
//     menu.Submenu(more, [&](ui::Element) { ... });
//   });
//
// Thread contract: main (UI) thread only, inside a build pass.

#include <functional>

#include "orvo/ui/core/element.h"

namespace orvo::ui {

class MenuParts {
 public:
  Element Trigger;  // the element the menu belongs to; zero outside a pass
  int index = -1;   // the engine's parts of this pass (drawn_menu.h)

#include "orvo/ui/api_gen_menu_parts.inc"
};

}  // namespace orvo::ui
