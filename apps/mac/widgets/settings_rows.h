#pragma once

// Small pieces that the settings tabs and the first-run guide share: the
// label-and-value row (infoRow) and the selectable chip of forms and menus
// (pickChip), and the labelled row of forms (formRow). The connection route row and the hand-over
// to the main window are App's (routeRow, showMain in app.h).
//
//   infoRow(ctx, SettingsDevice(), snap.DeviceID, /*monospace=*/true);
//   if (pickChip(ctx, label, picked).Clicked()) ...
//
// Thread contract: UI thread, inside a build pass; colours come from the
// palette of the window's current appearance.

#include <functional>
#include <string_view>

namespace orvo::ui {
class Context;
class Element;
}  // namespace orvo::ui

namespace kuvo::mac {

// A full-width row: the label at 12.5 pt in ink2, 88 wide, and the value at
// 12.5 pt in ink, selectable and growing, on one baseline; with monospace
// the value is set in the "monospace" family. Returns the row.
orvo::ui::Element infoRow(const orvo::ui::Context& ctx, std::string_view label,
                          std::string_view value, bool monospace);

// A chip holding label: transparent, a 1-point border, 12.5 pt text, padding
// 3 by 10, radius 8; border and text in accent when picked, else line and
// ink2. The caller sets its disabled state and asks it whether it was
// clicked.
orvo::ui::Element pickChip(const orvo::ui::Context& ctx, std::string_view label, bool picked);

// A full-width form row: the label at 13 pt in ink2 in a column labelWidth
// wide, then a growing row (gap 6) in which body draws the fields.
void formRow(const orvo::ui::Context& ctx, std::string_view label,
             const std::function<void()>& body, float labelWidth = 34);

}  // namespace kuvo::mac
