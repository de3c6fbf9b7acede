#pragma once

// The Review section's plain pieces: the pages on offer and their rows in
// the navigation column, the heading every Review page draws, and the texts
// and orders of the to-do and search pages. The pages themselves, the
// navigation group, the router and selectReview are members of App (app.h).
//
//   for (const std::string& key : reviewPages(snap)) ...;
//   reviewTitle(ctx, locales::ReviewTodos(), locales::ReviewTodoCounts(open));
//
// Thread contract: the text and order helpers are pure functions, any
// thread; reviewTitle is a UI-thread call inside a build pass.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/appstate/state.h"
#include "orvo/ui/core/element.h"

namespace orvo::ui {
class SVG;
}

namespace kuvo::mac {

// ---- Selection ----

// The keys of the Review pages on offer, in display order: Outputs first
// when the engine names it, To-do, Search and Projects always, then
// Research, GitHub and Toolkit when offered.
std::vector<std::string> reviewPages(const appstate::Snapshot& snap);

// What a page's navigation row shows. The To-do note is left empty: the
// group fills in the open count.
struct reviewRowLook {
  const orvo::ui::SVG* icon = nullptr;
  std::string title;
  std::string note;
};
std::map<std::string, reviewRowLook> reviewRows();

// The heading of a Review page: the title, and the subtitle below it when
// there is one.
orvo::ui::Element reviewTitle(const orvo::ui::Context& ctx, std::string_view title,
                              std::string_view subtitle);

// ---- To-dos ----

// The group of an origin: its first word, case kept; "Other" for an empty
// word or one beginning with a decimal digit.
std::string todoGroup(std::string_view origin);
// The to-dos by group: the names in byte order with "Other" last, and each
// group open first, then closed, the engine's order kept within each. The
// groups point into todos.
struct todoGrouping {
  std::vector<std::string> names;
  std::map<std::string, std::vector<const zibapi::Todo*>> groups;
};
todoGrouping todoGroups(const std::vector<zibapi::Todo>& todos);

// One row of the To-do page's list: a group's heading, or a to-do drawn as
// a slice of its group's box.
struct todoItem {
  std::string heading;                 // the group's name; empty for a to-do
  const zibapi::Todo* todo = nullptr;  // points into the list the rows were made from
  bool first = false;                  // the page's first heading
  bool top = false, bottom = false;    // the slice opens or closes the box
  std::string key;
};

// The To-do page's rows as last made, and the list they point into: made
// again only when the engine sends another list, not on every frame.
struct todoRowsMade {
  std::shared_ptr<const std::vector<zibapi::Todo>> of;
  std::shared_ptr<const std::vector<todoItem>> items;
  int64_t made = 0;  // how many times, for the tests that count work
};
// The rows of todos, grouped as todoGroups: each group's heading, then its
// to-dos.
std::vector<todoItem> todoItems(const std::vector<zibapi::Todo>& todos);
// The text trimmed and cut before its first line break.
std::string firstLine(std::string_view text);

// ---- Projects and research ----

// Whether the task of that id, in the list, has reported, closed or stopped:
// the end of the watch of a describing or researching task.
bool reviewTaskEnded(const appstate::SharedList<zibapi::Task>& tasks, int64_t id);
// A labelled form field: the label above what field builds.
orvo::ui::Element projectField(const orvo::ui::Context& ctx, std::string_view label,
                               const std::function<void()>& field);

// ---- Search ----

// The day ranges the search page offers, and its default.
inline constexpr int kSearchRanges[] = {7, 30, 90, 365};
inline constexpr int kSearchDefaultDays = 90;

std::string searchSubtitle(const std::vector<std::string>& machines);
std::string searchHint(const std::vector<std::string>& machines, std::string_view at);
// The count line of the recent records.
std::string recentLine(int64_t hits, int64_t total, int days);
// Source, date and the header's second part (or the whole header).
std::string hitPlace(const zibapi::ReviewHit& hit);
// Whether the page lists the recent records rather than the last search's
// hits: they arrived, and the words are blank or nothing was searched yet.
bool searchShowsRecent(const appstate::ReviewView& view, std::string_view words);

}  // namespace kuvo::mac
