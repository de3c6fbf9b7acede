#include "apps/mac/internal/appstate/tasks_frame_memo.h"

#include <optional>

#include "apps/mac/internal/zibapi/record_codec.h"

namespace kuvo::appstate {

base::Result<TasksFrameMemo::Taken> TasksFrameMemo::decodeWhole(std::string_view data) {
  base::Result<zibapi::TaskList> list = zibapi::DecodeRecord<zibapi::TaskList>(data);
  if (!list) {
    elements_.ReadWhole(0);
    return base::Fail(list.error());
  }
  Taken taken{.tasks = std::move(list->Tasks).value_or(std::vector<zibapi::Task>{})};
  elements_.ReadWhole(taken.tasks.size());
  return taken;
}

base::Result<TasksFrameMemo::Taken> TasksFrameMemo::Take(
    std::string_view data, const std::shared_ptr<const std::vector<zibapi::Task>>& held) {
  // A task list has no field but its tasks: the frame's other members, if
  // any, read as nothing.
  const std::optional<zibapi::ListMember> member = elements_.Member(data, "tasks");
  if (!member) return decodeWhole(data);
  // The list kept of the last frame, if the state still holds it: a list
  // read since by other means has records the last frame's text may not.
  std::shared_ptr<const std::vector<zibapi::Task>> base = elements_.MadeOfLast(held);
  Taken taken;
  std::optional<std::vector<zibapi::Task>> decoded =
      elements_.ReadChanged(data, *member, base ? base->size() : 0, &taken.delta.changed);
  // The whole payload's reading says what is wrong with it.
  if (!decoded) return decodeWhole(data);
  taken.tasks = std::move(*decoded);
  const size_t count = member->elements.size();
  if (base != nullptr && base->size() == count) {
    taken.delta.base = std::move(base);
    return taken;
  }
  if (base != nullptr && taken.tasks.size() != count) {
    // Of another length than the list before: the records kept stand at
    // their places before.
    taken.tasks = AssembleRecords(*base, taken.delta.changed, std::move(taken.tasks), count);
  }
  taken.delta = TasksDelta{};
  return taken;
}

std::vector<zibapi::Task> TasksFrameMemo::Whole(Taken& taken) {
  if (taken.delta.base == nullptr) return std::move(taken.tasks);
  return AssembleRecords(*taken.delta.base, taken.delta.changed, std::move(taken.tasks),
                         taken.delta.base->size());
}

}  // namespace kuvo::appstate
