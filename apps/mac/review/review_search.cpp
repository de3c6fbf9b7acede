// The Search page: words and a day range searched over the daily work
// records; before a search, and while the words are blank, the latest
// records of the range.

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/review/review.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Builds the Search page and its texts from one view of the state. searchPane decides whether the
// latest records or the last search's hits are shown, writes the one note that fits, and hands the
// chosen result to a list that draws each hit as a card. The Search button, the Enter key and the
// range buttons start engine calls in the background through run, and their results are read from
// the view of a later pass. The typed words and the chosen range stay in App between passes.
constexpr std::string_view kHeaderSeparator = " · ";

std::string searchWhen(std::string_view at) {
  return at.empty() ? locales::ReviewMorning() : locales::ReviewTomorrow(at);
}

}  // namespace

std::string searchSubtitle(const std::vector<std::string>& machines) {
  std::string where;
  switch (machines.size()) {
    case 0:
      where = locales::ReviewMacs();
      break;
    case 1:
      where = machines[0];
      break;
    case 2:
      where = locales::ReviewBoth();
      break;
    default:
      where = locales::ReviewAllMacs(static_cast<int64_t>(machines.size()));
  }
  return locales::ReviewSearchSubtitle(where);
}

std::string searchHint(const std::vector<std::string>& machines, std::string_view at) {
  std::string where;
  if (machines.empty()) {
    where = locales::ReviewMacs();
  } else if (machines.size() == 1) {
    where = machines[0];
  } else {
    std::string list;
    // Joins all names but the last, which is passed on its own so that the locale can word the
    // link between them: three machines a, b, c give "a, b" and "c", two give "a" and "b".
    for (size_t i = 0; i + 1 < machines.size(); ++i) {
      if (i > 0) list += ", ";
      list += machines[i];
    }
    where = locales::ReviewMachineList(list, machines.back());
  }
  return locales::ReviewSearchHint(where, searchWhen(at));
}

std::string recentLine(int64_t hits, int64_t total, int days) {
  // With 50 hits of 120 the line names both numbers; with 50 of 50 the total alone says it.
  if (hits < total) return locales::ReviewRecentPartial(hits, total, days);
  return locales::ReviewRecent(total, days);
}

// The header "Log · Standup · Notes" adds " · Standup" to the source and date, "Log · Standup"
// adds the same, "Log" is added whole, and an empty header adds nothing.
std::string hitPlace(const zibapi::ReviewHit& hit) {
  std::string place = hit.Source + std::string(kHeaderSeparator) + hit.Date;
  size_t cut = hit.Header.find(kHeaderSeparator);
  if (cut != std::string::npos) {
    // The separator's size is in bytes, and its dot takes two of them in UTF-8, so the cut uses
    // size() rather than a count of characters. The view points into hit.Header and is copied when
    // appended.
    std::string_view second = std::string_view(hit.Header).substr(cut + kHeaderSeparator.size());
    // Without another separator, find gives npos and substr keeps the whole rest.
    second = second.substr(0, second.find(kHeaderSeparator));
    place += std::string(kHeaderSeparator) + std::string(second);
  } else if (!hit.Header.empty()) {
    place += std::string(kHeaderSeparator) + hit.Header;
  }
  return place;
}

bool searchShowsRecent(const appstate::ReviewView& view, std::string_view words) {
  // Until the recent records arrive the page takes the search branch, even with blank words.
  if (!view.RecentReady) return false;
  // A search that is running, failed or answered counts, so words typed after it leave its hits in
  // place until the field is blank.
  const bool searched = view.Searching || !view.SearchErr.empty() || !view.Searched.empty();
  return base::TrimSpace(words).empty() || !searched;
}

void App::searchPane(const ui::Context& ctx, const appstate::ReviewView& view) {
  // Zero means that no range was chosen yet; the default must be in place before the buttons
  // compare against it.
  if (searchDays == 0) searchDays = kSearchDefaultDays;
  const palette& p = colors(ctx);
  const bool blank = base::TrimSpace(searchText).empty();
  std::vector<std::string> machines = view.Info.Machines.value_or(std::vector<std::string>{});
  ui::Column(ctx).Fill().Padding({24}).Gap(14).Children([&] {
    reviewTitle(ctx, locales::ReviewSearchTitle(), searchSubtitle(machines));
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Element words = fieldInput(ctx, &searchText, locales::ReviewWords()).Grow(1);
      if (words.Submitted()) search();
      for (int days : kSearchRanges) {
        std::string label = locales::ReviewDays(days);
        ui::Context keyed = ctx;
        keyed.Key("days:" + std::to_string(days));
        ui::Element range =
            days == searchDays ? primaryButton(keyed, label) : outlineButton(keyed, label);
        if (!range.Clicked()) continue;
        // Set before search(), which copies searchDays: the other way round it would search the
        // old range. The recent records are fetched even when words are typed, so that clearing
        // the field shows the same range.
        searchDays = days;
        if (!blank) search();
        run([this, days] { state->RefreshRecentReview(context(), days); });
      }
      if (primaryButton(ctx, locales::ReviewSearch()).Disabled(view.Searching || blank).Clicked()) {
        search();
      }
    });
    // Reads the text as it now stands in the field, so clearing it switches to the recent records
    // without a search.
    const bool recent = searchShowsRecent(view, searchText);
    const std::shared_ptr<const zibapi::ReviewSearch> list = recent ? view.Recent : view.Search;
    // The first case that applies gives the note. A running search hides the last error or count,
    // and the search result's total is read only once the earlier cases are ruled out.
    if (recent) {
      recentNote(ctx, view);
    } else if (view.Searching) {
      ui::Text(ctx, locales::ReviewSearching()).FontSize(13).TextColor(p.ink2);
    } else if (!view.SearchErr.empty()) {
      ui::Text(ctx, view.SearchErr).FontSize(13).TextColor(p.danger);
    } else if (view.Searched.empty()) {
      ui::Text(ctx, searchHint(machines, view.Info.At))
          .FontSize(13)
          .TextColor(p.ink2)
          .LineHeight(1.4f);
    } else if (view.Search->Total == 0) {
      ui::Text(ctx, locales::ReviewNoMatches()).FontSize(13).TextColor(p.ink2);
    } else {
      // The total may exceed the hits sent, so the two are passed separately; a result without a
      // hit list counts as none shown.
      int64_t shown = view.Search->Hits ? static_cast<int64_t>(view.Search->Hits->size()) : 0;
      ui::Text(ctx, locales::ReviewMatches(view.Search->Total, view.Searched, shown))
          .FontSize(13)
          .TextColor(p.ink2);
    }
    // However many hits the engine sends, a frame builds the cards in view;
    // the row builder keeps the result they point into.
    const int count = list->Hits ? static_cast<int>(list->Hits->size()) : 0;
    ui::List(ctx, &searchList, count, {[this, list](const ui::ListRow& r) {
               const auto i = static_cast<size_t>(r.Index);
               if (!list->Hits || i >= list->Hits->size()) return;
               // The gap goes below every card but the last: three hits give true, true, false.
               searchHit(*r.Context, (*list->Hits)[i], i + 1 < list->Hits->size());
             }})
        .Grow(1)
        .FillWidth();
  });
}

void App::searchHit(const ui::Context& ctx, const zibapi::ReviewHit& hit, bool gap) {
  const palette& p = colors(ctx);
  // Each hit is a list row of its own, so the space between cards is padding inside the row,
  // outside the card's border.
  ui::Column(ctx).FillWidth().Padding({0, 0, gap ? 8.f : 0.f, 0}).Children([&] {
    ui::Column(ctx)
        .Gap(4)
        .FillWidth()
        .Padding({10, 12})
        .Radius({8})
        .Background(p.card)
        .Border(1, p.line)
        .Children([&] {
          ui::Text(ctx, hitPlace(hit))
              .Font("monospace")
              .FontSize(12)
              .TextColor(p.ink3)
              .SingleLine();
          ui::Text(ctx, hit.Snippet).FontSize(13).TextColor(p.ink).Selectable().LineHeight(1.4f);
        });
  });
}

void App::recentNote(const ui::Context& ctx, const appstate::ReviewView& view) {
  const palette& p = colors(ctx);
  // The error is looked at first and returns, so Recent is read only when there was none.
  if (!view.RecentErr.empty()) {
    ui::Text(ctx, view.RecentErr).FontSize(13).TextColor(p.danger);
    return;
  }
  if (view.Recent->Total != 0) {
    int64_t hits = view.Recent->Hits ? static_cast<int64_t>(view.Recent->Hits->size()) : 0;
    ui::Text(ctx, recentLine(hits, view.Recent->Total, view.RecentDays))
        .FontSize(13)
        .TextColor(p.ink2);
    return;
  }
  // No records in the range: the hint says where they come from and when, as before a first
  // search.
  std::vector<std::string> machines = view.Info.Machines.value_or(std::vector<std::string>{});
  ui::Text(ctx, searchHint(machines, view.Info.At)).FontSize(13).TextColor(p.ink2).LineHeight(1.4f);
}

void App::search() {
  std::string words(base::TrimSpace(searchText));
  // Enter in the field calls this without a check, unlike the buttons, so blank words are turned
  // away here.
  if (words.empty()) return;
  // Words and days are copied at the call, so later typing or another range does not alter a
  // search under way.
  run([this, words, days = searchDays] { state->SearchReview(context(), words, days); });
}

}  // namespace kuvo::mac
