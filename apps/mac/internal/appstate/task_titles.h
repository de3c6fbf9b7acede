#pragma once

// The titles of the task list, by task: the first non-empty title the list
// gives a task. The state model makes a new task list whenever any task
// changes (many times a second while a report streams in), and readers that
// word text from titles alone would otherwise read the whole list to learn
// that none changed: the state model hands out the same map for versions of
// the list that give the same titles, so such a reader compares pointers.
//
//   snap.TaskTitles = TitlesOf(*snap.Tasks, earlier.TaskTitles);
//
// Thread contract: a map is immutable once made and may be read from any
// thread; TitlesOf is a pure function.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_tasks.h"

namespace kuvo::appstate {

using TaskTitleMap = std::unordered_map<int64_t, std::string>;

// The titles of tasks; kept itself when it holds the same titles. Tasks
// without a title have no entry. Never null.
std::shared_ptr<const TaskTitleMap> TitlesOf(const std::vector<zibapi::Task>& tasks,
                                             const std::shared_ptr<const TaskTitleMap>& kept);

}  // namespace kuvo::appstate
