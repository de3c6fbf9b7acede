#include "apps/mac/internal/appstate/task_revisions.h"

#include <atomic>
#include <unordered_map>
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
  // Most records stand where they stood; the others are looked up by id,
  // through a map made only when one is needed.
  std::unordered_map<int64_t, size_t> at;
  bool mapped = false;
  out->numbers.reserve(now.size());
  for (size_t i = 0; i < now.size(); i++) {
    const zibapi::Task& task = now[i];
    size_t j = i;
    if (j >= was.size() || was[j].ID != task.ID) {
      if (!mapped) {
        at.reserve(was.size());
        for (size_t k = 0; k < was.size(); k++) at.try_emplace(was[k].ID, k);
        mapped = true;
      }
      auto found = at.find(task.ID);
      j = found == at.end() ? was.size() : found->second;
    }
    out->numbers.push_back(j < was.size() && was[j] == task ? before->numbers[j] : next++);
  }
  return out;
}

}  // namespace kuvo::appstate
