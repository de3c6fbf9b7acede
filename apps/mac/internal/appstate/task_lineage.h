#pragma once

// What a task's detail keeps of the details read before it: how many entries
// at the start of its timeline equal theirs, field by field. Every read of a
// task makes all its entries anew, so a page that derived something from an
// earlier detail's timeline learns here where it may go on from, without a
// look at the entries it keeps.
//
//   lineage = TaskLineage::After(stored, storedLineage.get(), *fresh);  // the reading task
//   size_t same = snap.TaskKept ? snap.TaskKept->Keeps(shown) : 0;      // a page
//
// Thread contract: a value, immutable once stored; any thread.

#include <cstddef>
#include <memory>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_task_detail.h"

namespace kuvo::appstate {

class TaskLineage {
 public:
  // The details a lineage remembers: a page that missed more reads than
  // these goes through the whole timeline again.
  static constexpr size_t kDepth = 4;

  // The lineage of now, read after was (whose own lineage is wasLineage, or
  // none); none when was is none or another task. The first `known` entries
  // of now are known to equal was's (its reader copied them) and are not
  // compared again.
  static std::shared_ptr<const TaskLineage> After(std::shared_ptr<const zibapi::TaskDetail> was,
                                                  const TaskLineage* wasLineage,
                                                  const zibapi::TaskDetail& now, size_t known = 0);

  // How many entries at the start of the timeline equal those of earlier;
  // 0 when earlier is none of the details remembered.
  size_t Keeps(const std::shared_ptr<const zibapi::TaskDetail>& earlier) const;

 private:
  struct kept {
    // Weak: a lineage does not hold a long timeline in memory.
    std::weak_ptr<const zibapi::TaskDetail> detail;
    size_t entries = 0;
  };
  std::vector<kept> earlier_;  // the newest first
};

}  // namespace kuvo::appstate
