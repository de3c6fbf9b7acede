#pragma once

// The top of a task's page (App::taskHeader): the fold arrow, the title and
// the header buttons, the fact line and the plan while unfolded, the notes
// and the team chip always. Two switches of the task page apply to every
// task and live in "task-page.json" in the preference folder: the folded
// header and the "Open in Terminal" button.
//
//   app.loadTaskPage();                       // at start and when the file changes
//   taskPageText({.HeaderFolded = true});     // "{\"headerFolded\":true}\n"
//
// Thread contract: the text functions are pure (any thread); App's switches
// and views belong to the UI thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "apps/mac/internal/zibapi/records/records_tasks.h"

namespace kuvo::mac {

class App;

// The task page's switches; both off by default.
struct taskPagePrefs {
  bool HeaderFolded = false;  // the header hides its fact line and plan
  bool ShowTerminal = false;  // the header offers "Open in Terminal"

  bool operator==(const taskPagePrefs&) const = default;
};

// "~/.config/kuvo/task-page.json" under home; empty when home is unknown.
std::string defaultTaskPageFile(const std::string& home);
// The file's bytes: one JSON object without its false members, and a line
// feed. Empty when both switches are off (the file is removed then).
std::string taskPageText(const taskPagePrefs& prefs);
// The switches a file holds, member by member: an unknown member is ignored,
// a member of another type leaves its switch off, text that is not a JSON
// object leaves both off.
taskPagePrefs readTaskPage(std::string_view text);

// "›" while folded, "⌄" otherwise.
std::string_view foldChevron(bool folded);
// The task's word, "#<id>" and, when known, how long ago it last moved:
// "Running · #7 · 3m ago".
std::string taskMeta(App& app, int64_t taskID, const zibapi::Task& task);

}  // namespace kuvo::mac
