#include "apps/mac/internal/appstate/task_revisions.h"

#include <atomic>
#include <utility>

namespace kuvo::appstate {

std::shared_ptr<const TaskRevisionList> RevisionsOf(
    std::shared_ptr<const std::vector<zibapi::Task>> tasks, const TaskRevisionList* before) {
  // One counter for the process: numbers from two states never meet.
  static std::atomic<uint64_t> next{1};
  auto out = std::make_shared<TaskRevisionList>();
  out->of = std::move(tasks);
  static const std::vector<zibapi::Task> none;
  const std::vector<zibapi::Task>& now = out->of ? *out->of : none;
  const std::vector<zibapi::Task>& was = before && before->of ? *before->of : none;
  TaskBefore find(was);
  out->numbers.reserve(now.size());
  for (size_t i = 0; i < now.size(); i++) {
    const zibapi::Task& task = now[i];
    const size_t j = find.Find(i, task.ID);
    out->numbers.push_back(j < was.size() && was[j] == task ? before->numbers[j] : next++);
  }
  return out;
}

}  // namespace kuvo::appstate
