// The Projects page: the engine's project cards, found by words, added from
// a chosen folder by a describing task that is watched until it reports,
// and each opened to be edited, described again or deleted.

#include <string>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/review/review.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// Draws either the list of project cards or the form of the one card whose stored path is in
// projectOpen, and carries out the actions of both. projectsPane chooses between them on each
// pass. An action that talks to the engine copies what it needs into a closure for run, which
// works in the background, and its outcome changes members again only inside uiUpdate. projectBusy
// holds off a second action while one is under way. projectTask keeps the id of a describing task,
// which list passes check against the snapshot until it ends and the cards are fetched again.
bool reviewTaskEnded(const appstate::SharedList<zibapi::Task>& tasks, int64_t id) {
  // Without a list nothing is known of the task, so the watch goes on.
  if (!tasks) return false;
  for (const zibapi::Task& task : *tasks) {
    if (task.ID != id) continue;
    return task.ReportedAt != 0 || task.Status == "closed" || task.Status == "stopped";
  }
  // A task not yet in the list counts as not ended, so one just made stays watched until a
  // snapshot names it.
  return false;
}

namespace {

// A field of spaces counts as missing: the name " " with a path and a summary is incomplete.
// Trimming serves the check alone; the draft is saved as typed. Resources may be empty.
bool draftComplete(const zibapi::Project& draft) {
  return !base::TrimSpace(draft.Name).empty() && !base::TrimSpace(draft.Path).empty() &&
         !base::TrimSpace(draft.Summary).empty();
}

}  // namespace

ui::Element projectField(const ui::Context& ctx, std::string_view label,
                         const std::function<void()>& field) {
  const palette& p = colors(ctx);
  ui::Element column = ui::Column(ctx).Gap(4).FillWidth();
  column.Children([&] {
    ui::Text(ctx, label).FontSize(12).TextColor(p.ink2);
    // Called inside the column's Children, so that what it builds lands in the column below the
    // label.
    field();
  });
  return column;
}

void App::projectsPane(const ui::Context& ctx, const appstate::Snapshot& snap) {
  // The form replaces the whole list, and the task watch below is not reached while it is open: a
  // task that ends meanwhile is noticed on the first pass back on the list.
  if (!projectOpen.empty()) return projectDetail(ctx);
  watchProjectTask(snap.Tasks);
  const appstate::ReviewView& view = snap.Review;
  const palette& p = colors(ctx);
  const std::vector<zibapi::Project> none;
  // Both arms are const vectors, so this refers to the shared list, or to the empty one above,
  // without copying the cards.
  const std::vector<zibapi::Project>& cards = view.Projects ? *view.Projects : none;
  ui::Column(ctx).Fill().Padding({24}).Gap(14).Children([&] {
    // The view's query belongs to the cards shown; the words being typed are in projectQuery and
    // change nothing here until they are searched.
    std::string subtitle = view.ProjectsQuery.empty()
                               ? locales::ReviewProjectCount(static_cast<int64_t>(cards.size()))
                               : locales::ReviewBestMatches(view.ProjectsQuery);
    reviewTitle(ctx, locales::ReviewProjects(), subtitle);
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Element find = fieldInput(ctx, &projectQuery, locales::ReviewFindProject()).Grow(1);
      if (find.Submitted()) findProjects();
      if (outlineButton(ctx, locales::ReviewFind()).Clicked()) findProjects();
      if (outlineButton(ctx, locales::ReviewAdd()).Disabled(projectBusy).Clicked()) addProject();
    });
    // The fetch's error and the last action's error are kept apart and may both show. The cast
    // gives the two pointers one type, which the braced list needs.
    for (const std::string* err :
         {&view.ProjectsErr, static_cast<const std::string*>(&projectErr)}) {
      if (!err->empty()) ui::Text(ctx, *err).FontSize(13).TextColor(p.danger);
    }
    if (projectBusy) {
      ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
        spinner(ctx);
        ui::Text(ctx, locales::ReviewStarting()).FontSize(13).TextColor(p.ink2);
      });
    }
    if (projectTask != 0) {
      ui::Text(ctx, locales::ReviewProjectTask(projectTask)).FontSize(13).TextColor(p.ink2);
    }
    if (cards.empty()) {
      ui::Scroll(ctx).Grow(1).FillWidth().Children([&] {
        navGroup(ctx, [&] {
          // Until the first answer the box stays empty rather than claim that there are no
          // projects.
          if (!view.ProjectsReady) return;
          ui::Text(ctx, locales::ReviewNoProjects())
              .FontSize(13)
              .TextColor(p.ink2)
              .Padding({10, 12});
        });
      });
      return;
    }
    // A frame builds only the cards in view, each a slice of the group's
    // box, read from the list the builder keeps.
    auto kept = view.Projects;
    // The list cannot be null here, since a null one gives empty cards and has returned above. The
    // closure holds a share of it, so its rows stay valid when the engine sends another list.
    projectsList.Key = [kept](int i) {
      return ui::Key("project:" + (*kept)[static_cast<size_t>(i)].Path);
    };
    ui::List(ctx, &projectsList, static_cast<int>(kept->size()),
             {[this, kept](const ui::ListRow& r) {
               const size_t i = static_cast<size_t>(r.Index);
               if (i >= kept->size()) return;
               // Three cards give the flags (true, false, false), (false, false, true) and (false,
               // true, true); a single card gives (true, true, false) and so both opens and closes
               // the box.
               navBoxSlice(*r.Context, i == 0, i + 1 == kept->size(), i > 0,
                           [&] { projectRow(*r.Context, (*kept)[i]); });
             }})
        .Grow(1)
        .FillWidth();
  });
}

void App::projectRow(const ui::Context& ctx, const zibapi::Project& card) {
  const palette& p = colors(ctx);
  ui::Context keyed = ctx;
  keyed.Key("project:" + card.Path);
  ui::Element row = ui::ButtonBase(keyed).FillWidth().Padding({10, 12});
  if (row.Hovered()) row.Background(p.card2);
  row.Children([&] {
    ui::Column(ctx).Gap(3).Grow(1).Children([&] {
      ui::Row(ctx).Gap(8).Children([&] {
        ui::Text(ctx, card.Name).FontSize(14).TextColor(p.ink).SingleLine();
        ui::Text(ctx, card.Path)
            .Font("monospace")
            .FontSize(12)
            .TextColor(p.ink3)
            .SingleLine()
            .Grow(1);
      });
      ui::Text(ctx, firstLine(card.Summary)).FontSize(12.5f).TextColor(p.ink2).SingleLine();
    });
  });
  if (row.Clicked()) {
    // projectOpen keeps the path the card is stored under, while the draft is a copy whose Path
    // may be edited. Save needs both to tell the old path from the new.
    projectOpen = card.Path;
    projectDraft = card;
    projectErr.clear();
  }
}

void App::projectDetail(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  ui::Column(ctx).Fill().Padding({24}).Gap(12).Children([&] {
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      // The form has already been chosen for this pass, so the list returns on the next one. The
      // draft stays behind until another card is opened over it.
      if (iconButton(ctx, icons().arrowLeft, locales::ReviewBack()).Clicked()) projectOpen.clear();
      reviewTitle(ctx, projectOpen, "");
    });
    ui::Scroll(ctx).Grow(1).FillWidth().Children([&] {
      ui::Column(ctx).Gap(10).FillWidth().Children([&] {
        projectField(ctx, locales::ReviewName(), [&] {
          fieldInput(ctx, &projectDraft.Name, locales::ReviewName()).FillWidth();
        });
        projectField(ctx, locales::ReviewPath(),
                     [&] { fieldInput(ctx, &projectDraft.Path, "~/code/…").FillWidth(); });
        projectField(ctx, locales::ReviewSummary(), [&] {
          fieldArea(ctx, &projectDraft.Summary, locales::ReviewSummaryHint(), 2, 6).FillWidth();
        });
        projectField(ctx, locales::ReviewResources(), [&] {
          fieldArea(ctx, &projectDraft.Resources, locales::ReviewResourcesHint(), 3, 12)
              .FillWidth();
        });
        if (projectDraft.UpdatedAt > 0) {
          ui::Text(ctx, locales::ReviewUpdated(relative(projectDraft.UpdatedAt)))
              .FontSize(12)
              .TextColor(p.ink3);
        }
      });
    });
    if (!projectErr.empty()) ui::Text(ctx, projectErr).FontSize(13).TextColor(p.danger);
    ui::Row(ctx).Gap(8).Children([&] {
      // Only Save needs a complete draft: the other two buttons work from the stored path in
      // projectOpen, not from the form's fields.
      if (primaryButton(ctx, locales::ReviewSave())
              .Disabled(projectBusy || !draftComplete(projectDraft))
              .Clicked()) {
        saveProject();
      }
      if (outlineButton(ctx, locales::ReviewRedescribe()).Disabled(projectBusy).Clicked()) {
        redescribeProject();
      }
      ui::Spacer(ctx);
      if (outlineButton(ctx, locales::ReviewDelete()).Disabled(projectBusy).Clicked()) {
        deleteProject();
      }
    });
  });
}

// Blank words go out as an empty query. The words are copied, as the field may change before the
// work runs. watchProjectTask comes here too, so its refresh keeps to the words in the field at
// that time.
void App::findProjects() {
  std::string words(base::TrimSpace(projectQuery));
  run([this, words] { state->RefreshProjects(context(), words); });
}

void App::addProject() {
  if (projectBusy) return;
  // Set before the work starts, so a second click is refused while the folder panel is still open.
  projectBusy = true;
  projectErr.clear();
  run([this] {
    std::string folder = pickFolder(locales::ReviewChooseFolder(), locales::ReviewAdd());
    if (folder.empty()) {
      uiUpdate([this] { projectBusy = false; });
      return;
    }
    auto [task, err] = state->DescribeProject(context(), folder, "", /*again=*/false);
    uiUpdate([this, task, err] {
      projectBusy = false;
      projectErr = err;
      // A failed start leaves an earlier watch alone: with task 12 watched and 0 returned, 12
      // stays. A new id takes its place.
      if (task != 0) projectTask = task;
    });
  });
}

void App::watchProjectTask(const appstate::SharedList<zibapi::Task>& tasks) {
  if (projectTask == 0 || !reviewTaskEnded(tasks, projectTask)) return;
  // Cleared before the refresh, so later passes return at the first test; otherwise each pass
  // would start another fetch for the same ended task.
  projectTask = 0;
  findProjects();
}

void App::saveProject() {
  if (projectBusy) return;
  projectBusy = true;
  // Both are copied at the click. With the draft at "/src/new" and previous at "/src/old", the
  // engine replaces the old card instead of keeping two.
  run([this, draft = projectDraft, previous = projectOpen] {
    auto [saved, text] = state->SaveProject(context(), draft, previous);
    uiUpdate([this, saved, text, previous] {
      projectBusy = false;
      projectErr = text;
      // The user may have gone on to another card meanwhile, whose form
      // this answer is not.
      if (saved.Path.empty() || projectOpen != previous) return;
      // Follows the card to its new path; left at the old one, the next save or delete would name
      // a path that is gone.
      projectOpen = saved.Path;
      projectDraft = saved;
    });
  });
}

void App::redescribeProject() {
  if (projectBusy) return;
  projectBusy = true;
  projectErr.clear();
  run([this, path = projectOpen] {
    auto [task, err] = state->DescribeProject(context(), path, "", /*again=*/true);
    uiUpdate([this, path, task, err] {
      projectBusy = false;
      projectErr = err;
      // No task was made, so the form stays open with the error below it.
      if (task == 0) return;
      if (projectOpen == path) projectOpen.clear();
      projectTask = task;
    });
  });
}

void App::deleteProject() {
  if (projectBusy) return;
  projectBusy = true;
  // The path comes from projectOpen, so an edited Path field does not change which card is
  // deleted.
  run([this, path = projectOpen] {
    // The question is put from the background work with projectBusy still set, so the form's
    // buttons stay disabled until it is answered.
    bool yes = ask(locales::ReviewDeleteTitle(), locales::ReviewDeleteQuestion(path),
                   locales::ReviewDeleteDetail(), locales::ReviewDeleteYes());
    std::string err;
    if (yes) err = state->DeleteProject(context(), path);
    uiUpdate([this, path, yes, err] {
      projectBusy = false;
      if (!yes) return;
      if (err.empty()) {
        if (projectOpen == path) projectOpen.clear();
        projectErr.clear();
        return;
      }
      projectErr = err;
    });
  });
}

}  // namespace kuvo::mac
