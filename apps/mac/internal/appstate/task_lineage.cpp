/*
 * Measures how far a fresh timeline agrees with the one before it, then carries that bound back
 * through the earlier lineage, so older details need no comparison of their own.
 */
#include "apps/mac/internal/appstate/task_lineage.h"

#include <algorithm>
#include <cstddef>

namespace kuvo::appstate {

std::shared_ptr<const TaskLineage> TaskLineage::After(std::shared_ptr<const zibapi::TaskDetail> was,
                                                      const TaskLineage* wasLineage,
                                                      const zibapi::TaskDetail& now, size_t known) {
  if (was == nullptr || was->Task.ID != now.Task.ID) return nullptr;
  static const std::vector<zibapi::TaskTimelineEntry> kNone;
  const auto& before = was->Timeline ? *was->Timeline : kNone;
  const auto& after = now.Timeline ? *now.Timeline : kNone;
  // Clamped to both sizes, since starting the comparison past either end would be undefined.
  known = std::min({known, before.size(), after.size()});
  const size_t same = static_cast<size_t>(
      std::mismatch(before.begin() + static_cast<std::ptrdiff_t>(known), before.end(),
                    after.begin() + static_cast<std::ptrdiff_t>(known), after.end())
          .first -
      before.begin());
  auto out = std::make_shared<TaskLineage>();
  out->earlier_.push_back({std::move(was), same});
  if (wasLineage != nullptr) {
    for (const kept& k : wasLineage->earlier_) {
      if (out->earlier_.size() == kDepth) break;
      // Entries shared with an older detail hold only as far as both links agree: 80 kept before
      // and 50 now gives 50. Expired details are skipped and take none of the kDepth places.
      if (!k.detail.expired()) out->earlier_.push_back({k.detail, std::min(k.entries, same)});
    }
  }
  return out;
}

size_t TaskLineage::Keeps(const std::shared_ptr<const zibapi::TaskDetail>& earlier) const {
  if (earlier == nullptr) return 0;
  for (const kept& k : earlier_) {
    // Matches by identity, so an equal copy yields 0.
    if (k.detail.lock() == earlier) return k.entries;
  }
  return 0;
}

}  // namespace kuvo::appstate
