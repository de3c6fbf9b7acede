#include "apps/mac/internal/appstate/task_detail_memo.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/record_codec.h"

namespace kuvo::appstate {

base::Result<TaskDetailMemo::Taken> TaskDetailMemo::decodeWhole(std::string_view reply) {
  base::Result<zibapi::TaskDetail> detail = zibapi::DecodeRecord<zibapi::TaskDetail>(reply);
  // As the client words a reply it cannot read.
  if (!detail) {
    entries_.ReadWhole(0);
    return base::Fail(base::WithDetail(zibapi::ErrMalformedResponse(), detail.error().Message()));
  }
  entries_.ReadWhole(detail->Timeline ? detail->Timeline->size() : 0);
  return Taken{.detail = std::move(*detail)};
}

base::Result<TaskDetailMemo::Taken> TaskDetailMemo::Take(
    std::string reply, const std::shared_ptr<const zibapi::TaskDetail>& held,
    std::optional<TaskDetailPool::Spare> spare) {
  const std::optional<zibapi::ListMember> member = entries_.Member(reply, "timeline");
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
  // The detail kept of the last reply, if the state still holds it, and the
  // numbers of its entries, which this reply's reading renumbers.
  const std::shared_ptr<const zibapi::TaskDetail> base = entries_.MadeOfLast(held);
  const std::vector<zibapi::TaskTimelineEntry>* kept =
      base && base->Timeline ? &*base->Timeline : nullptr;
  std::vector<uint64_t> keptNumbers;
  if (kept != nullptr && spare) keptNumbers = entries_.Numbers();
  const size_t count = member->elements.size();
  std::vector<size_t> changed;
  std::optional<std::vector<zibapi::TaskTimelineEntry>> decoded =
      entries_.ReadChanged(std::move(reply), *member, kept != nullptr ? kept->size() : 0, &changed);
  // The whole reply's reading says what is wrong with it.
  if (!decoded) return decodeWhole(reply);
  std::vector<zibapi::TaskTimelineEntry> timeline;
  if (spare && kept != nullptr && keptNumbers.size() == kept->size()) {
    timeline = ReassembleRecords(std::move(spare->records), spare->numbers, *kept, keptNumbers,
                                 changed, std::move(*decoded), count, copied_);
  } else {
    static const std::vector<zibapi::TaskTimelineEntry> none;
    timeline = AssembleRecords(kept != nullptr ? *kept : none, changed, std::move(*decoded), count);
    copied_ += static_cast<int64_t>(count - changed.size());
  }
  // Entries not copied were decoded, so the first of those ends what was
  // copied (nothing, when there was nothing to copy from).
  Taken taken{.detail = std::move(*detail), .kept = changed.empty() ? count : changed.front()};
  taken.detail.Timeline = std::move(timeline);
  return taken;
}

}  // namespace kuvo::appstate
