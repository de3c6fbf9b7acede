#pragma once

// The new-task page's pure pieces: the folders its folder menu lists and the
// words of a form error.
//
//   for (const std::string& dir : newTaskDirs(*snap.TaskDirs, app.recentDirs)) ...
//   ui::Text(ctx, taskFormError(app.taskFormErr));
//
// Thread contract: pure functions; any thread. The page itself is
// App::newTaskPane (ui_new_task.cpp, UI thread).

#include <string>
#include <string_view>
#include <vector>

namespace kuvo::mac {

// The engine's task folders in their order, then this run's that they do
// not hold.
std::vector<std::string> newTaskDirs(const std::vector<std::string>& taskDirs,
                                     const std::vector<std::string>& recent);
// The text of the form error: the lock's "l10n:" codes in words, any other
// text as it stands.
std::string taskFormError(std::string_view err);

}  // namespace kuvo::mac
