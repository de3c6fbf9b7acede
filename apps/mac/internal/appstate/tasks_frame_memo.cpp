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
  const std::optional<zibapi::ListMember> member = zibapi::ObjectListMember(data, "tasks");
  if (!member) return decodeWhole(data);
  // The list kept of the last frame, if the state still holds it: a list
  // read since by other means has records the last frame's text may not.
  std::shared_ptr<const std::vector<zibapi::Task>> base = elements_.MadeOfLast(held);
  Taken taken;
  std::optional<std::vector<zibapi::Task>> tasks =
      elements_.Read(data, member->elements, base.get(), &taken.delta.changed);
  // The whole payload's reading says what is wrong with it.
  if (!tasks) return decodeWhole(data);
  taken.tasks = std::move(*tasks);
  if (base != nullptr && base->size() == taken.tasks.size()) {
    taken.delta.base = std::move(base);
  } else {
    taken.delta.changed.clear();
  }
  return taken;
}

}  // namespace kuvo::appstate
