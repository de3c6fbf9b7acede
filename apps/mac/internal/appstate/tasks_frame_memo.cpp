#include "apps/mac/internal/appstate/tasks_frame_memo.h"

#include <optional>

#include "apps/mac/internal/zibapi/record_codec.h"

namespace kuvo::appstate {

base::Result<TasksFrameMemo::Taken> TasksFrameMemo::decodeWhole(std::string_view data) {
  text_.clear();
  at_.clear();
  kept_.reset();
  fresh_ = false;
  base::Result<zibapi::TaskList> list = zibapi::DecodeRecord<zibapi::TaskList>(data);
  if (!list) return base::Fail(list.error());
  Taken taken{.tasks = std::move(list->Tasks).value_or(std::vector<zibapi::Task>{})};
  decoded_ += static_cast<int64_t>(taken.tasks.size());
  return taken;
}

base::Result<TasksFrameMemo::Taken> TasksFrameMemo::Take(
    std::string_view data, const std::shared_ptr<const std::vector<zibapi::Task>>& held) {
  const std::optional<std::vector<std::string_view>> elements =
      zibapi::ObjectListElements(data, "tasks");
  if (!elements) return decodeWhole(data);
  // The list kept of the last frame, if the state still holds it: a list
  // read since by other means has records the last frame's text may not.
  std::shared_ptr<const std::vector<zibapi::Task>> base = kept_.lock();
  if (base != held || base == nullptr || base->size() != at_.size()) base = nullptr;
  const std::string_view last = text_;
  Taken taken;
  taken.tasks.reserve(elements->size());
  int64_t decoded = 0;
  for (size_t i = 0; i < elements->size(); i++) {
    const std::string_view element = (*elements)[i];
    if (base != nullptr && i < at_.size() && last.substr(at_[i].first, at_[i].second) == element) {
      taken.tasks.push_back((*base)[i]);
      continue;
    }
    base::Result<zibapi::Task> task = zibapi::DecodeRecord<zibapi::Task>(element);
    // The whole payload's reading says what is wrong with it.
    if (!task) return decodeWhole(data);
    taken.tasks.push_back(std::move(*task));
    taken.delta.changed.push_back(i);
    decoded++;
  }
  decoded_ += decoded;
  if (base != nullptr && base->size() == taken.tasks.size()) {
    taken.delta.base = std::move(base);
  } else {
    taken.delta.changed.clear();
  }
  text_.assign(data);
  at_.clear();
  at_.reserve(elements->size());
  for (const std::string_view element : *elements) {
    at_.emplace_back(static_cast<size_t>(element.data() - data.data()), element.size());
  }
  kept_.reset();
  fresh_ = true;
  return taken;
}

void TasksFrameMemo::Keep(const std::shared_ptr<const std::vector<zibapi::Task>>& stored) {
  if (!fresh_) return;
  kept_ = stored;
  fresh_ = false;
}

}  // namespace kuvo::appstate
