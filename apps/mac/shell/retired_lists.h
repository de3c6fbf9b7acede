#pragma once

// retiredLists keeps the large immutable lists of the snapshots the frames
// have shown (the task list, the open task's detail, the sessions) until it
// is the only holder left, then lets them go on a pool thread. The caches a
// frame rebuilds drop their old lists in the middle of the build, and the
// last of those references used to free the list there: ten thousand task
// records, 14 MB, took 4 ms of the frame after each new list.
//
// Thread contract: UI thread only; the lists themselves are freed on a pool
// thread, which only this gave them to.

#include <cstdint>
#include <memory>
#include <vector>

namespace kuvo::mac {

class retiredLists {
 public:
  // Holds list (a null one is ignored, one already held is held once).
  void hold(std::shared_ptr<const void> list);
  // Hands the lists nothing else holds to a pool thread to be freed.
  void sweep();
  size_t held() const { return held_.size(); }
  int64_t letGo = 0;  // lists handed to the pool, for the tests that count work

 private:
  std::vector<std::shared_ptr<const void>> held_;
};

}  // namespace kuvo::mac
