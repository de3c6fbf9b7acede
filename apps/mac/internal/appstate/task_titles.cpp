/*
 * Builds a fresh map in one pass over the list, then gives it up for the kept one when the two
 * compare equal.
 */
#include "apps/mac/internal/appstate/task_titles.h"

namespace kuvo::appstate {

std::shared_ptr<const TaskTitleMap> TitlesOf(const std::vector<zibapi::Task>& tasks,
                                             const std::shared_ptr<const TaskTitleMap>& kept) {
  TaskTitleMap titles;
  titles.reserve(tasks.size());
  for (const zibapi::Task& task : tasks) {
    // try_emplace leaves an entry that is there alone, so a later title never replaces the first.
    if (!task.Title.empty()) titles.try_emplace(task.ID, task.Title);
  }
  if (kept && *kept == titles) return kept;
  return std::make_shared<const TaskTitleMap>(std::move(titles));
}

}  // namespace kuvo::appstate
