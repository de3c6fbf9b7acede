#include "apps/mac/internal/appstate/task_detail_memo.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/record_codec.h"

namespace kuvo::appstate {

base::Result<TaskDetailMemo::Taken> TaskDetailMemo::decodeWhole(std::string_view reply) {
  entries_.Forget();
  kept_.reset();
  fresh_ = false;
  base::Result<zibapi::TaskDetail> detail = zibapi::DecodeRecord<zibapi::TaskDetail>(reply);
  // As the client words a reply it cannot read.
  if (!detail) {
    return base::Fail(base::WithDetail(zibapi::ErrMalformedResponse(), detail.error().Message()));
  }
  if (detail->Timeline) wholeDecoded_ += static_cast<int64_t>(detail->Timeline->size());
  return Taken{.detail = std::move(*detail)};
}

base::Result<TaskDetailMemo::Taken> TaskDetailMemo::Take(
    std::string reply, const std::shared_ptr<const zibapi::TaskDetail>& held) {
  const std::optional<zibapi::ListMember> member = zibapi::ObjectListMember(reply, "timeline");
  if (!member) return decodeWhole(reply);
  // The task's own record and any other member, read as the whole reply
  // reads them, with an empty list where the timeline stood.
  std::string rest;
  rest.reserve(reply.size() - member->size + 2);
  const std::string_view text = reply;
  rest.append(text.substr(0, member->at))
      .append("[]")
      .append(text.substr(member->at + member->size));
  base::Result<zibapi::TaskDetail> detail = zibapi::DecodeRecord<zibapi::TaskDetail>(rest);
  if (!detail) return decodeWhole(reply);
  // The detail kept of the last reply, if the state still holds it.
  std::shared_ptr<const zibapi::TaskDetail> base = kept_.lock();
  const std::vector<zibapi::TaskTimelineEntry>* earlier =
      base != nullptr && base == held && base->Timeline ? &*base->Timeline : nullptr;
  if (earlier != nullptr && earlier->size() != entries_.Size()) earlier = nullptr;
  std::vector<size_t> changed;
  std::optional<std::vector<zibapi::TaskTimelineEntry>> timeline =
      entries_.Read(std::move(reply), member->elements, earlier, &changed);
  // The whole reply's reading says what is wrong with it.
  if (!timeline) return decodeWhole(reply);
  Taken taken{.detail = std::move(*detail)};
  if (earlier != nullptr) taken.kept = changed.empty() ? timeline->size() : changed.front();
  taken.detail.Timeline = std::move(*timeline);
  kept_.reset();
  fresh_ = true;
  return taken;
}

void TaskDetailMemo::Keep(const std::shared_ptr<const zibapi::TaskDetail>& stored) {
  if (!fresh_) return;
  kept_ = stored;
  fresh_ = false;
}

}  // namespace kuvo::appstate
