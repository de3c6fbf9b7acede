// The look-alike pieces of the column and of several pages: group boxes,
// rules, headings, the selectable navigation row, icon tiles, pills and
// shortcut chips, and the needs-you row of an open card.

#include <algorithm>
#include <string>
#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// Builds the small elements that navigation rows and pages share, each styled from the palette
// that colors(ctx) gives and handed back so that a caller can chain more onto it. cardRowNav shows
// how they stack: navRow makes the keyed button and picks its background, navRowParts lays it out,
// navIcon adds the tile, and the card text functions at the end supply the words. Which row is
// highlighted comes from currentMarks, which works it out from the selection and the open cards
// unless holdNavMarks has stored the answer in marks_.
ui::Element navGroup(const ui::Context& ctx, const std::function<void()>& children) {
  const palette& p = colors(ctx);
  return ui::Column(ctx)
      .FillWidth()
      .Radius({8})
      .Background(p.card)
      .Border(1, p.line)
      .Clip()
      .Children(children);
}

ui::Element navRule(const ui::Context& ctx) {
  return ui::Box(ctx).Height(1).FillWidth().Background(colors(ctx).line);
}

ui::Element navRowParts(ui::Element row, ui::Align align) {
  return row.Justify(ui::kAlignStart).AlignItems(align).Gap(10);
}

// One row's share of a box that is drawn in pieces. A slice with both top and bottom set has the
// whole outline and four round corners; a middle slice with a rule gets border widths {1, 1, 0, 1}
// and square corners, so neighbouring slices join into one box.
ui::Element navBoxSlice(const ui::Context& ctx, bool top, bool bottom, bool rule,
                        const std::function<void()>& children) {
  const palette& p = colors(ctx);
  const float up = top ? 8.f : 0.f;
  const float down = bottom ? 8.f : 0.f;
  // Below the box's top edge the rule above a row is the slice's own top
  // border, drawn in the rule's colour over the rule's line: one element
  // fewer in each row of a long list.
  const bool ruleAsBorder = rule && !top;
  ui::Element slice = ui::Column(ctx)
                          .FillWidth()
                          .Background(p.card)
                          .BorderColor(p.line)
                          .BorderWidth({top || ruleAsBorder ? 1.f : 0.f, 1, bottom ? 1.f : 0.f, 1})
                          .Radius({up, up, down, down})
                          .Clip();
  return slice.Children([&] {
    // Reached only by a slice that is the box's top and also wants a rule: its top border is
    // already the box's edge, so the rule has to be an element of its own.
    if (rule && !ruleAsBorder) navRule(ctx);
    children();
  });
}

ui::Element navHeadingEnd(const ui::Context& ctx, const ui::SVG& icon, std::string_view title,
                          int count, const std::function<void()>& end) {
  const palette& p = colors(ctx);
  return ui::Row(ctx)
      .FillWidth()
      .Gap(8)
      .AlignItems(ui::kAlignCenter)
      .Padding({16, 8, 8, 8})
      .Children([&] {
        ui::Box(ctx).Size(22, 22).Radius({6}).Background(p.card2).Center().Children(
            [&] { ui::Icon(ctx, &icon).FontSize(13).TextColor(p.ink2); });
        ui::Text(ctx, title).FontSize(13.5f).Bold().TextColor(p.inkStrong);
        ui::Text(ctx, std::to_string(count)).FontSize(12.5f).TextColor(p.ink3);
        // Calling an empty std::function would throw, and navHeading passes nullptr, so the row
        // ends here without the spacer that pushes the end part to the right.
        if (!end) return;
        ui::Spacer(ctx);
        end();
      });
}

ui::Element navHeading(const ui::Context& ctx, const ui::SVG& icon, std::string_view title,
                       int count) {
  return navHeadingEnd(ctx, icon, title, count, nullptr);
}

Color navChosen(const palette& p) { return p.accent.Alpha(p.dark ? 0.11f : 0.16f); }

ui::Element iconTile(const ui::Context& ctx, const ui::SVG& icon, float side, float glyph,
                     float border) {
  // The space left on each side of the glyph once the border has taken its part: navIcon's 30, 15
  // and 0 give 7.5. The floor of 0 keeps the padding from going negative when the glyph nearly
  // fills the tile.
  const float inset = std::max((side - glyph) / 2 - border, 0.f);
  return ui::Icon(ctx, &icon).FontSize(glyph).Size(side, side).Padding({inset});
}

ui::Element navIcon(const ui::Context& ctx, const ui::SVG& icon, bool accent) {
  const palette& p = colors(ctx);
  return iconTile(ctx, icon, 30, 15, 0)
      .Radius({6})
      .Background(accent ? p.accentSoft : p.card2)
      .TextColor(accent ? p.accent : p.ink2);
}

namespace {

// A bordered label that keeps its text on one line at its own width.
ui::Element labelBox(const ui::Context& ctx, std::string_view text, float size, float padY,
                     Color ink, Color border) {
  return ui::Text(ctx, text)
      .FontSize(size)
      .SingleLine()
      .TextColor(ink)
      .Padding({padY, 6})
      .Radius({5})
      .Border(1, border)
      .Shrink(0);
}

}  // namespace

ui::Element pill(const ui::Context& ctx, std::string_view text, bool accent) {
  const palette& p = colors(ctx);
  return labelBox(ctx, text, 12, 0, accent ? p.accent : p.ink2, accent ? p.accentLine : p.line);
}

ui::Element shortcutChip(const ui::Context& ctx, std::string_view text) {
  const palette& p = colors(ctx);
  return labelBox(ctx, text, 11.5f, 1, p.ink3, p.line);
}

ui::Element clockLine(const ui::Context& ctx, std::string_view clock, Color colour) {
  return ui::Text(ctx, clock).Font("monospace").FontSize(11).TextColor(colour);
}

ui::Element stateChip(const ui::Context& ctx, std::string_view word, bool attention) {
  const palette& p = colors(ctx);
  ui::Element chip = labelBox(ctx, word, 11.5f, 1, attention ? p.accent : p.ink2,
                              attention ? p.accentLine : p.line)
                         .Bold();
  // The returned value is dropped, so this relies on Background changing chip itself; navRow sets
  // its backgrounds in the same way.
  if (attention) chip.Background(p.accentSoft);
  return chip;
}

// navCurrent and liveCard each go through the open cards of a snapshot, and every navRow asks for
// both. While the marks are held, the stored pair is returned instead, so a change of sel or
// selCard does not show here until the hold is over.
std::pair<std::string, std::string> App::currentMarks() {
  if (marks_.held) return {marks_.current, marks_.live};
  return {navCurrent(), liveCard()};
}

// The new marks are worked out before the exchange puts them in place. The marks from before
// travel in the hold, so one taken inside another still carries the outer one's values.
App::navMarksHold App::holdNavMarks() {
  navMarks before =
      std::exchange(marks_, {.held = true, .current = navCurrent(), .live = liveCard()});
  return navMarksHold{.marks = marks_, .before = std::move(before)};
}

// The current row stands for the page; a chosen row is merely tinted. With task 9 open and its
// report waiting, navCurrent is "report:9" and sel is "task:9", so both rows are tinted but only
// the report row is bound to navFocus. While a card is live, only its own row is tinted.
ui::Element App::navRow(const ui::Context& ctx, const std::string& key) {
  auto [currentKey, live] = currentMarks();
  const bool current = key == currentKey;
  const bool chosen = current || (key == sel && live.empty());
  ui::Context keyed = ctx;
  // Set on a copy, so that the caller's ctx does not carry this row's key on to the next one.
  keyed.Key(key);
  ui::Element row = ui::ButtonBase(keyed);
  row.FillWidth().Padding({10, 12}).Radius({0});
  insetRing(row, 6);
  if (current) bindFirst(ctx, row, navFocus);
  const palette& p = colors(ctx);
  if (chosen) {
    row.Background(navChosen(p));
  } else if (row.Hovered()) {
    row.Background(p.card2);
  } else {
    row.Background(Color{});
  }
  return row;
}

ui::Element App::cardRowNav(const ui::Context& ctx, const appstate::Card& card,
                            const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  ui::Element row = navRow(ctx, cardSel(card.Key()));
  const bool keyboard = row.FocusVisible();
  navRowParts(row, ui::kAlignStart).Children([&] {
    const bool approval = card.Item.Target == "approval";
    navIcon(ctx, approval ? icons().terminal : icons().question, /*accent=*/true);
    ui::Column(ctx).Grow(1).Gap(2).Children([&] {
      ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignBaseline).Children([&] {
        ui::Text(ctx, cardKindTitle(card)).FontSize(14).TextColor(p.ink).SingleLine().Grow(1);
        ui::Text(ctx, relative(card.Item.CreatedAt)).FontSize(12.5f).TextColor(p.ink3);
      });
      if (std::string preview = cardPreview(card); !preview.empty()) {
        ui::Text(ctx, preview).FontSize(12.5f).TextColor(p.ink2).SingleLine();
      }
      const int64_t task = cardTask(card);
      // Task 0 means that the card belongs to no task, so the list is not searched, and cardOwner
      // names Highlights.
      ui::Text(ctx, cardOwner(card, task != 0 ? listedTask(snap, task) : nullptr))
          .FontSize(12.5f)
          .TextColor(p.ink3)
          .SingleLine();
    });
  });
  if (row.Clicked()) {
    selectCard(card);
    // Selecting a card clears cardFocusKey on the way through selectTask or leavePage, so the key
    // must be set after selectCard. Only a row with visible focus passes focus on to the card.
    if (keyboard) {
      cardFocusKey = card.Key();
      cardFocus.Focus(ctx);
    }
  }
  return row;
}

std::string cardKindTitle(const appstate::Card& card) {
  if (card.Item.Target == "approval") return locales::NavRunCommand();
  if (card.Item.Question && card.Item.Question->Kind == "plan") return locales::NavConfirmPlan();
  return locales::NavQuestion();
}

// Trimming comes before the cut at the first newline, so "  /etc/hosts\nmore" gives "/etc/hosts"
// and a leading blank line does not leave the preview empty. Without a newline, find returns npos
// and substr keeps the whole text. A plan question yields "", and cardRowNav then draws no preview
// line.
std::string cardPreview(const appstate::Card& card) {
  std::string text;
  if (card.Item.Approval) {
    const zibapi::Approval& approval = *card.Item.Approval;
    text = approval.Preview;
    if (approval.Tool == "Bash" || base::TrimSpace(text).empty()) text = cardHeading(card);
  } else if (card.Item.Question && card.Item.Question->Kind != "plan") {
    text = card.Item.Question->Item.Question;
  }
  std::string_view trimmed = base::TrimSpace(text);
  return std::string(trimmed.substr(0, trimmed.find('\n')));
}

// A record with another ID is not trusted for the title; the task is then named by its number, as
// it is when it is not listed at all.
std::string cardOwner(const appstate::Card& card, const zibapi::Task* listed) {
  int64_t task = cardTask(card);
  if (task == 0) return locales::NavHighlights();
  if (listed != nullptr && listed->ID == task) return listed->Title;
  return locales::NavTask(std::to_string(task));
}

}  // namespace kuvo::mac
