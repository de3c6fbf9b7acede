/*
 * Builds small labelled chips and the rows of the menus that open from them, in the colours of the
 * frame's palette. tintedChip and menuChip share one helper for the label, and fixedChip is
 * tintedChip in a muted tone. menuChip runs the caller's content inside its popover, where the
 * heading, item and rule functions can be used. No state is kept here between frames: the open
 * flag belongs to the caller.
 */
#include "apps/mac/widgets/chips.h"

#include "apps/mac/widgets/dialogs.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Size and colour are left to the callers, which chain them onto the returned element.
ui::Element chipLabelText(const ui::Context& ctx, std::string_view label, bool monospace) {
  ui::Element text = ui::Text(ctx, label).SingleLine().MaxWidth(220);
  if (monospace) text.Font("monospace");
  return text;
}

}  // namespace

ui::Element tintedChip(const ui::Context& ctx, const ui::SVG* icon, std::string_view label,
                       bool monospace, Color colour) {
  ui::Element row = ui::Row(ctx).Gap(4).AlignItems(ui::kAlignCenter).Padding({3, 2});
  row.Children([&] {
    if (icon != nullptr) ui::Icon(ctx, icon).FontSize(11).TextColor(colour);
    chipLabelText(ctx, label, monospace).FontSize(11.5f).TextColor(colour);
  });
  return row;
}

ui::Element fixedChip(const ui::Context& ctx, const ui::SVG* icon, std::string_view label,
                      bool monospace) {
  return tintedChip(ctx, icon, label, monospace, colors(ctx).ink3);
}

ui::Element menuChip(const ui::Context& ctx, const ui::SVG* icon, std::string_view label,
                     bool monospace, bool* open, std::string_view tooltip,
                     const std::function<void()>& content) {
  // Refers to an entry of the fixed theme table, so the lambdas below copy no palette.
  const palette& p = colors(ctx);
  ui::Element chip = ui::ButtonBase(ctx).Padding({3, 9}).Radius({6}).Border(1, p.buttonLine);
  chip.Tooltip(tooltip);
  if (chip.Hovered()) chip.Background(p.card2);
  chip.Children([&] {
    ui::Row(ctx).Gap(5).AlignItems(ui::kAlignCenter).Children([&] {
      if (icon != nullptr) ui::Icon(ctx, icon).FontSize(12).TextColor(p.ink2);
      chipLabelText(ctx, label, monospace).FontSize(12.5f).TextColor(p.ink);
      ui::Text(ctx, "⌄").FontSize(11).TextColor(p.ink3);
    });
  });
  // Toggled before PopoverBase receives the flag, so it sees the click's result in the same frame.
  // open must not be null.
  if (chip.Clicked()) *open = !*open;
  ui::PopoverBase(ctx, chip, open, [&](ui::Element pop) {
    pop.Margin({6, 0, 0, 0}).Padding({5}).Radius({8}).Background(p.card).Border(1, p.line);
    pop.Shadow(0, 8, 24, 0, shadowColor(p, 0.16)).MinWidth(220);
    pop.Children([&] {
      ui::Column(ctx).FillWidth().Children([&] {
        // Calling an empty std::function would throw, so a menu without content is left blank.
        if (content) content();
      });
    });
  });
  return chip;
}

void menuHeading(const ui::Context& ctx, std::string_view text) {
  ui::Text(ctx, text).FontSize(11.5f).TextColor(colors(ctx).ink3).Padding({6, 9, 2, 9});
}

bool menuItem(const ui::Context& ctx, std::string_view label, std::string_view detail,
              bool monospace, bool current) {
  const palette& p = colors(ctx);
  ui::Element item = insetRing(ui::ButtonBase(ctx).FillWidth().Padding({3, 9}).Radius({5}), 5);
  // The current row is tested first, so it keeps its tint under the pointer.
  if (current) {
    item.Background(p.accentSoft);
  } else if (item.Hovered()) {
    item.Background(p.hover);
  }
  item.Children([&] {
    ui::Row(ctx).Gap(10).AlignItems(ui::kAlignBaseline).FillWidth().Children([&] {
      ui::Element text = ui::Text(ctx, label).FontSize(13).TextColor(p.ink).SingleLine().Grow(1);
      if (monospace) text.Font("monospace");
      if (!detail.empty()) ui::Text(ctx, detail).FontSize(12).TextColor(p.ink3);
    });
  });
  // The row only reports the click; it is not given the menu's open flag.
  return item.Clicked();
}

// A plain row rather than a button, so it has no hover tint and reports no click; its padding
// matches menuItem's.
void menuItemOff(const ui::Context& ctx, std::string_view label, std::string_view reason) {
  const palette& p = colors(ctx);
  ui::Row(ctx).FillWidth().Padding({3, 9}).Gap(10).AlignItems(ui::kAlignBaseline).Children([&] {
    ui::Text(ctx, label).FontSize(13).TextColor(p.ink3).SingleLine().Grow(1);
    if (!reason.empty()) ui::Text(ctx, reason).FontSize(12).TextColor(p.ink3);
  });
}

void menuRule(const ui::Context& ctx) {
  ui::Box(ctx).Height(1).Margin({5, 9}).Background(colors(ctx).line);
}

}  // namespace kuvo::mac
