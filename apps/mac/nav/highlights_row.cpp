// The Highlights row at the top of the column: the page's name, a one-line
// summary of what waits there, and the "Needs you" pill while a needs-you
// card that belongs to no task is open (such cards open Highlights).

#include <map>
#include <set>
#include <string>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// Merges the page's own list of cards with the app's pending list, page order first. The caller
// must have checked that the Highlights data is there, since it is dereferenced unconditionally.
std::vector<appstate::Card> highlightCards(const appstate::Snapshot& snap) {
  std::set<std::string> known;
  std::map<std::string, const appstate::Card*> live;
  for (const appstate::Card& card : snap.Pending) {
    known.insert(card.Key());
    // Only cards with an empty Status and no task count as live. The pointers lead into
    // snap.Pending, which stays unchanged during the call.
    if (card.Status.empty() && cardTask(card) == 0) live.emplace(card.Key(), &card);
  }
  std::vector<appstate::Card> cards;
  std::set<std::string> taken;
  const zibapi::Highlights& data = *snap.Highlights.Data;
  if (data.Pending.Cards) {
    for (const zibapi::PendingItem& item : *data.Pending.Cards) {
      appstate::Card card{.Item = item};
      std::string key = card.Key();
      if (auto found = live.find(key); found != live.end()) {
        card = *found->second;
      } else if (cardTask(card) != 0 || snap.PendingReady || known.contains(key)) {
        continue;
      }
      // The first card with a key wins, so repeats in either list are shown once.
      if (!taken.insert(key).second) continue;
      cards.push_back(std::move(card));
    }
  }
  // Live cards the page data did not list come last, in pending order.
  for (const appstate::Card& card : snap.Pending) {
    std::string key = card.Key();
    if (live.contains(key) && taken.insert(key).second) cards.push_back(card);
  }
  return cards;
}

std::string highlightsNavLine(const appstate::Snapshot& snap) {
  const appstate::HighlightsView& view = snap.Highlights;
  // Also guards the dereference of view.Data here and in highlightCards.
  if (!view.Ready || view.Old) return locales::HighlightsIntro();
  const zibapi::Highlights& data = *view.Data;
  // The same three lists as in the page's heading, so the row and the page show the same number.
  size_t n = highlightCards(snap).size();
  if (data.Pending.Live) n += data.Pending.Live->size();
  if (data.Pending.Alerts) n += data.Pending.Alerts->size();
  if (n > 0) return locales::HighlightsPendingCount(static_cast<int>(n));
  if (data.Digests && !data.Digests->empty()) {
    return locales::HighlightsDigestCount(static_cast<int>(data.Digests->size()));
  }
  return locales::HighlightsNonePending();
}

void App::highlightsRow(const ui::Context& ctx, bool needsYou, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  ui::Element row = navRow(ctx, "highlights");
  navRowParts(row, ui::kAlignStart).Children([&] {
    navIcon(ctx, icons().flag, /*accent=*/false);
    ui::Column(ctx).Grow(1).Gap(2).Children([&] {
      ui::Text(ctx, locales::HighlightsTitle()).FontSize(14).TextColor(p.ink);
      if (std::string line = highlightsNavLine(snap); !line.empty()) {
        ui::Text(ctx, line).FontSize(12.5f).TextColor(p.ink2).SingleLine();
      }
      if (needsYou) {
        ui::Row(ctx).Children([&] { pill(ctx, locales::HighlightsNeedsYou(), true); });
      }
    });
    shortcutChip(ctx, "⌘1").AlignSelf(ui::kAlignCenter);
  });
  if (row.Clicked()) selectHighlights();
}

}  // namespace kuvo::mac
