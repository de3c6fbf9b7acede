#include "apps/mac/shell/retired_lists.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/go.h"

namespace kuvo::mac {

void retiredLists::hold(std::shared_ptr<const void> list) {
  if (list == nullptr) return;
  if (std::ranges::find(held_, list) != held_.end()) return;
  held_.push_back(std::move(list));
}

void retiredLists::sweep() {
  // A count of one is this reference alone: no other holder is left to copy
  // it again, so the count cannot rise behind this check.
  auto alone = std::ranges::partition(held_, [](const auto& list) { return list.use_count() > 1; });
  if (alone.empty()) return;
  std::vector<std::shared_ptr<const void>> gone(std::make_move_iterator(alone.begin()),
                                                std::make_move_iterator(alone.end()));
  held_.erase(alone.begin(), alone.end());
  letGo += static_cast<int64_t>(gone.size());
  base::Go([gone = std::move(gone)]() mutable { gone.clear(); });
}

}  // namespace kuvo::mac
