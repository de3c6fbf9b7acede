#pragma once

// The chips of composer bars and task headers and the rows of their small
// menus: a fixed chip is a label with an icon, a menu chip is a button that
// opens a popover whose rows the page builds with the menu functions.
//
//   menuChip(ctx, &icons().folder, dir, true, &dirMenu, tip, [&] {
//     menuHeading(ctx, locales::TaskCwdFolder());
//     if (menuItem(ctx, shortPath(dir), "", true, true)) dirMenu = false;
//   });
//
// Thread contract: UI thread, inside a build pass; colours come from the
// palette of the frame.

#include <functional>
#include <string_view>

#include "apps/mac/views/palette.h"
#include "orvo/ui/core/element.h"

namespace orvo::ui {
class SVG;
}

namespace kuvo::mac {

// The icon (may be null) at 11 pt and the label at 11.5 pt, both in colour,
// the label on one line and at most 220 wide.
orvo::ui::Element tintedChip(const orvo::ui::Context& ctx, const orvo::ui::SVG* icon,
                             std::string_view label, bool monospace, Color colour);
// tintedChip in ink3.
orvo::ui::Element fixedChip(const orvo::ui::Context& ctx, const orvo::ui::SVG* icon,
                            std::string_view label, bool monospace);
// A bordered chip with the icon, the label and "⌄"; a click flips *open,
// and while *open the popover below it holds what content builds. Escape or
// a press outside clears *open.
orvo::ui::Element menuChip(const orvo::ui::Context& ctx, const orvo::ui::SVG* icon,
                           std::string_view label, bool monospace, bool* open,
                           std::string_view tooltip, const std::function<void()>& content);
// A small heading of a chip menu.
void menuHeading(const orvo::ui::Context& ctx, std::string_view text);
// A choice of a chip menu, marked when it is the present one; whether it was
// clicked in this pass. The caller closes the menu when it should.
bool menuItem(const orvo::ui::Context& ctx, std::string_view label, std::string_view detail,
              bool monospace, bool current);
// A choice that cannot be taken, with why.
void menuItemOff(const orvo::ui::Context& ctx, std::string_view label, std::string_view reason);
// A hairline between groups of a chip menu.
void menuRule(const orvo::ui::Context& ctx);

}  // namespace kuvo::mac
