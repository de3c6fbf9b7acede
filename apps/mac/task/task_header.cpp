/*
 * Draws the top of a task's page and keeps the page's two switches in a small JSON file.
 * loadTaskPage fills taskPage from the file, the views read taskPage while drawing, and a click
 * changes it and calls saveTaskPage, so drawing itself does not read the file. taskPageText and
 * readTaskPage are a pair: what the first writes, the second must read back as the same switches.
 * Loading comes before saving, because it is loadTaskPage that fills in an empty file path.
 */
#include "apps/mac/task/task_header.h"

#include <fmt/format.h>

#include "apps/mac/config/preferences.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/handoffs.h"
#include "apps/mac/team/seats.h"
#include "base/files.h"
#include "base/json.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/startup.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// An idle task whose agent left work running that is not a service reads
// as running: the turn ended but something of it goes on.
bool taskStillRunning(const zibapi::Task& task) {
  // A task that waits for its folder does not read as running, whatever background work it lists.
  if (task.DirWait || task.Status != "idle") return false;
  for (const zibapi::TaskBackground& b : task.Background) {
    // One entry that is not a service is enough: "npm test" makes the task read as running, while
    // a lone "vite" marked as a service does not.
    if (!b.Service) return true;
  }
  return false;
}

// doc must be an object, which readTaskPage checks first. A missing member and one of another type
// both give false, so 1 or "yes" does not turn a switch on; the type is tested before the value is
// taken.
bool headerSwitch(const base::Json& doc, const char* member) {
  auto it = doc.find(member);
  return it != doc.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

std::string defaultTaskPageFile(const std::string& home) {
  return prefFile(home, "task-page.json");
}

std::string taskPageText(const taskPagePrefs& prefs) {
  // The empty text is a signal as well as a value: saveTaskPage turns it into the removal of the
  // file.
  if (!prefs.HeaderFolded && !prefs.ShowTerminal) return "";
  base::Json doc = base::Json::object();
  if (prefs.HeaderFolded) doc["headerFolded"] = true;
  if (prefs.ShowTerminal) doc["showTerminal"] = true;
  return doc.dump() + "\n";
}

taskPagePrefs readTaskPage(std::string_view text) {
  base::Result<base::Json> doc = base::ParseJSON(text);
  if (!doc || !doc->is_object()) return {};
  return {.HeaderFolded = headerSwitch(*doc, "headerFolded"),
          .ShowTerminal = headerSwitch(*doc, "showTerminal")};
}

std::string_view foldChevron(bool folded) { return folded ? "›" : "⌄"; }

std::string taskMeta(App& app, int64_t, const zibapi::Task& task) {
  std::string word = taskRowWord(task).first;
  // An error wins over work left running: a failed task with "npm test" still going reads "Error ·
  // #7".
  if (task.DisplayState == "error") {
    word = locales::TaskHeaderError();
  } else if (taskStillRunning(task)) {
    word = locales::TaskHeaderRunning();
  }
  std::string text = fmt::format("{} · #{}", word, task.ID);
  // Without a known time the line ends at the number, as in "Done · #7", with no dangling
  // separator.
  if (std::string ago = app.relative(taskLastAt(task)); !ago.empty()) text += " · " + ago;
  return text;
}

void App::loadTaskPage() {
  if (files.taskPage.empty()) files.taskPage = taskPageDefault;
  // Reset before the file is read, so that a file that is gone or cannot be read leaves both
  // switches off instead of keeping their last values.
  taskPage = {};
  if (files.taskPage.empty()) return;
  base::Result<std::string> text = base::ReadFileCapped(files.taskPage, 64 << 10);
  if (!text) return;
  taskPage = readTaskPage(*text);
}

void App::saveTaskPage() {
  std::string text = taskPageText(taskPage);
  if (!text.empty()) text.pop_back();  // the writer adds the line feed
  // With both switches off text is empty, and the file is removed rather than left behind empty.
  writePreference(files.taskPage, text, text.empty(), atDefault::kRemove);
}

void App::taskHeader(const ui::Context& ctx, int64_t taskID, bool found,
                     const appstate::Snapshot& snap, const zibapi::Task& task) {
  const palette& p = colors(ctx);
  // Read once for the whole build: a click on the arrow below changes taskPage in the middle of
  // it, and the rest of this header must still be drawn in the state it began with.
  const bool folded = taskPage.HeaderFolded;
  ui::Element column = ui::Column(ctx);
  if (folded) {
    column.Padding({10, 28, 10, 28});
  } else {
    column.Padding({20, 28, 14, 28});
  }
  column.FillWidth().Gap(6).BorderWidth({0, 0, 1, 0}).BorderColor(p.line).Children([&] {
    ui::Row(ctx).Gap(10).AlignItems(ui::kAlignCenter).FillWidth().Children([&] {
      taskHeaderFold(ctx, folded);
      // The title of an unknown task uses the taskID argument, because task may then be all
      // defaults, with 0 as its ID.
      std::string title = found ? task.Title.str() : locales::TaskHeaderTask(taskID);
      // The title takes what the buttons leave: from no width of its own and
      // at no minimum, a long title, or a link or hash wider than the page,
      // is cut where it must be rather than squeezing the buttons or pushing
      // them out of the window.
      ui::Element t = ui::Text(ctx, title)
                          .Bold()
                          .TextColor(p.inkStrong)
                          .Grow(1)
                          .Basis(0)
                          .MinWidth(0)
                          .Selectable();
      if (folded) {
        t.FontSize(15).SingleLine();
      } else {
        t.FontSize(20).LineHeight(1.3f);
      }
      taskHeaderButtons(ctx, taskID, found, queuedItems(snap, taskID), task);
    });
    if (!folded) {
      // The facts are left out for an unknown task, whose default values would read as "#0".
      if (found) taskMetaLine(ctx, taskMeta(*this, taskID, task), task.Usage);
      taskPlanView(ctx, task);
    }
    taskHeaderNotes(ctx, taskID, task);
    taskTeam(ctx, task, snap);
  });
}

void App::taskHeaderFold(const ui::Context& ctx, bool folded) {
  const palette& p = colors(ctx);
  std::string label = folded ? locales::TaskHeaderShow() : locales::TaskHeaderFold();
  ui::Element button = ui::ButtonBase(ctx).Size(22, 22).Radius({6}).Label(label).Tooltip(label);
  if (button.Hovered()) button.Background(p.hover);
  button.Children([&] {
    // The automatic margins centre the glyph in the 22 by 22 button.
    ui::Text(ctx, foldChevron(folded)).FontSize(15).TextColor(p.ink3).Margin({ui::Auto});
  });
  if (button.Clicked()) {
    taskPage.HeaderFolded = !taskPage.HeaderFolded;
    saveTaskPage();
  }
}

void App::taskPageSettings(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  seatSection(ctx, locales::TaskHeaderPage(), locales::TaskHeaderPageNote(), [&] {
    ui::Row(ctx).FillWidth().Gap(12).Padding({14}).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Column(ctx).Grow(1).Gap(3).Children([&] {
        ui::Text(ctx, locales::TaskHeaderTerminal()).FontSize(13).TextColor(p.ink);
        ui::Text(ctx, locales::TaskHeaderTerminalNote()).FontSize(12).TextColor(p.ink2);
      });
      // The switch works on a copy; taskPage and the file change only when it reports a change.
      bool on = taskPage.ShowTerminal;
      if (ui::Switch(ctx, &on).Label(locales::TaskHeaderTerminalLabel()).Changed()) {
        taskPage.ShowTerminal = on;
        saveTaskPage();
        // The switch changes the header of task pages, not this settings row alone, so the windows
        // are asked to redraw.
        invalidateWindows();
      }
    });
  });
}

}  // namespace kuvo::mac
