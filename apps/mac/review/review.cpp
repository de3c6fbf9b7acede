// The Review section's frame: the pages on offer, the group of the
// navigation column, the router of the main pane, the selection of a page
// with the refresh of its data, and the heading every page draws.

#include "apps/mac/review/review.h"

#include <string>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

bool reviewShown(const appstate::ReviewView& view) { return view.Ready && !view.Hidden; }

}  // namespace

std::vector<std::string> reviewPages(const appstate::Snapshot& snap) {
  const appstate::ReviewView& view = snap.Review;
  std::vector<std::string> pages;
  if (view.HasOutputs()) pages.push_back("review:outputs");
  // These three are offered whatever the view holds; the others depend on it. The order here is
  // the order of the rows.
  pages.insert(pages.end(), {"review:todos", "review:search", "review:projects"});
  for (const char* name : {"research", "github", "toolkit"}) {
    if (view.HasPage(name)) pages.push_back(std::string("review:") + name);
  }
  return pages;
}

std::map<std::string, reviewRowLook> reviewRows() {
  // The looks keep pointers to these icons, so the object returned by icons() must outlive the
  // map.
  const builtinIcons& i = icons();
  return {
      {"review:outputs", {&i.folder, locales::ReviewOutputs(), locales::ReviewOutputsNote()}},
      {"review:todos", {&i.check, locales::ReviewTodos(), ""}},
      {"review:search", {&i.question, locales::ReviewSearch(), locales::ReviewWorkRecords()}},
      {"review:projects", {&i.list, locales::ReviewProjects(), locales::ReviewProjectNote()}},
      {"review:research", {&i.book, locales::ReviewResearch(), locales::ReviewResearchNote()}},
      // The service's own name, the same in every language.
      {"review:github", {&i.github, "GitHub", locales::ReviewPicks()}},
      {"review:toolkit", {&i.list, locales::ReviewToolkit(), locales::ReviewVersions()}},
  };
}

ui::Element reviewTitle(const ui::Context& ctx, std::string_view title, std::string_view subtitle) {
  const palette& p = colors(ctx);
  ui::Element heading = ui::Column(ctx).Gap(4);
  heading.Children([&] {
    ui::Text(ctx, title).FontSize(22).Bold().TextColor(p.ink);
    if (!subtitle.empty()) ui::Text(ctx, subtitle).FontSize(13).TextColor(p.ink2);
  });
  return heading;
}

void App::reviewGroup(const ui::Context& ctx, const appstate::Snapshot& snap) {
  if (!reviewShown(snap.Review)) return;
  const int open = snap.Review.OpenTodos();
  navHeadingEnd(ctx, icons().folder, locales::ReviewReview(), open, nullptr);
  std::map<std::string, reviewRowLook> rows = reviewRows();
  navGroup(ctx, [&] {
    bool first = true;
    for (const std::string& key : reviewPages(snap)) {
      if (!first) navRule(ctx);
      first = false;
      // A key without an entry in reviewRows would get a default look here, whose icon is then
      // dereferenced. Every key from reviewPages therefore needs one.
      const reviewRowLook& look = rows[key];
      // The to-do row shows the live count, which is why its note in reviewRows is empty.
      std::string note = key == "review:todos" ? locales::ReviewOpenCount(open) : look.note;
      reviewRow(ctx, key, *look.icon, look.title, note);
    }
  });
}

void App::reviewRow(const ui::Context& ctx, const std::string& key, const ui::SVG& icon,
                    std::string_view title, std::string_view note) {
  const palette& p = colors(ctx);
  ui::Element row = navRow(ctx, key);
  navRowParts(row, ui::kAlignCenter).Children([&] {
    navIcon(ctx, icon, /*accent=*/false);
    ui::Column(ctx).Gap(2).Grow(1).Children([&] {
      ui::Text(ctx, title).FontSize(14).TextColor(p.ink);
      ui::Text(ctx, note).FontSize(12.5f).TextColor(p.ink3).SingleLine();
    });
  });
  if (!row.Clicked()) return;
  // From the navigation the outputs page lists every task's outputs, also
  // after a task's timeline narrowed it.
  if (key == "review:outputs") outputs.task = 0;
  selectReview(key);
}

void App::reviewPane(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const appstate::ReviewView& view = snap.Review;
  if (!reviewShown(view)) {
    ui::Text(ctx, locales::ReviewLocalOnly()).Padding({24});
    return;
  }
  if (sel == "review:todos") return todosPane(ctx, view);
  if (sel == "review:search") return searchPane(ctx, view);
  if (sel == "review:github") return githubPane(ctx, view);
  if (sel == "review:outputs") return outputsPane(ctx, view);
  if (sel == "review:toolkit") return toolkitPane(ctx, view);
  if (sel == "review:research") return researchPane(ctx, snap);
  // Any other key ends up here, so a new page needs its own test above this line.
  projectsPane(ctx, snap);
}

void App::selectReview(const std::string& key) {
  // Read before leavePage, because the research branch compares it with the new key.
  const std::string previous = sel;
  leavePage(key);
  base::Context ctx = context();
  if (key == "review:todos") {
    run([this, ctx] { state->RefreshTodos(ctx); });
  } else if (key == "review:github") {
    githubDay.clear();
    run([this, ctx] { state->RefreshGitHub(ctx); });
  } else if (key == "review:search") {
    // Zero means no range has been chosen yet; an earlier choice is kept.
    if (searchDays == 0) searchDays = kSearchDefaultDays;
    // The number of days is copied into the job, so a later change of searchDays doesn't affect a
    // refresh under way.
    run([this, ctx, days = searchDays] {
      state->RefreshReviewInfo(ctx);
      state->RefreshRecentReview(ctx, days);
    });
  } else if (key == "review:outputs") {
    outputsErr.clear();
    run([this, ctx] { state->RefreshOutputs(ctx); });
  } else if (key == "review:toolkit") {
    run([this, ctx] { state->RefreshToolkit(ctx); });
  } else if (key == "review:projects") {
    projectOpen.clear();
    run([this, ctx, query = projectQuery] { state->RefreshProjects(ctx, query); });
  } else if (key == "review:research") {
    // An edit in progress survives every change of page; an open report
    // that is only read closes.
    if (!researchEditing) closeResearch();
    // Coming back to an edit from another page binds the body field afresh with the caret at the
    // start. Selecting Research while already there leaves the caret alone.
    researchFromTop = researchEditing && previous != "review:research";
    run([this, ctx] { state->RefreshResearch(ctx); });
  }
  updateTray();
}

// Emptying researchOpen is also what makes late answers for the closed report be dropped.
// researchBusy is left alone: an action still running clears it itself, and until then no other
// may start.
void App::closeResearch() {
  researchOpen.clear();
  researchShown = {};
  researchDraft = {};
  researchDraftBody.clear();
  researchErr.clear();
  researchNote.clear();
  researchEditing = false;
  researchLoading = false;
}

}  // namespace kuvo::mac
