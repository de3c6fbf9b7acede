#pragma once

// Package-private: the task lists the state model handed out, taken back
// once every reader has let go of them. The engine sends its whole list for
// any change, so while a report streams a list of ten thousand records comes
// for every chunk, in which one record moved. A list no one reads any more
// holds the records of a version a few chunks old: changed where its
// records' revision numbers differ from the list's that is current, it is
// the next list, where building one afresh copies ten thousand records and
// freeing the old one lets them go again.
//
//   SharedList<zibapi::Task> list = pool->Share(std::move(records));
//   pool->Numbered(list, revisions->numbers);      // once numbered
//   ... readers let go of list ...
//   std::optional<TaskListPool::Spare> spare = pool->Take(size);
//
// A list shared out is immutable while any reader holds it: only one that
// every reader let go of comes back, and a list taken out is a new list once
// shared again, with an identity of its own.
//
// Thread contract: every method may be called from any thread; a list's last
// holder may let go of it on any thread, the pool alive or not.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "apps/mac/internal/appstate/state_areas.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"

namespace kuvo::appstate {

class TaskListPool : public std::enable_shared_from_this<TaskListPool> {
 public:
  // A list let go of, with the revision numbers of its records, by index.
  struct Spare {
    std::unique_ptr<std::vector<zibapi::Task>> tasks;
    std::vector<uint64_t> numbers;
  };

  // Keeps at most `spares` lists let go of; the others are freed.
  static std::shared_ptr<TaskListPool> Make(size_t spares);

  // tasks shared out as an immutable list; when its last holder lets go of
  // it, it comes back here (once numbered) rather than being freed.
  SharedList<zibapi::Task> Share(std::unique_ptr<std::vector<zibapi::Task>> tasks);
  // The revision numbers of a list Share made, by index: a list let go of
  // comes back only with its numbers. Nothing for a list made otherwise.
  void Numbered(const SharedList<zibapi::Task>& list, const std::vector<uint64_t>& numbers);
  // A list of `size` records let go of, taken out of the pool; nothing when
  // there is none. Lists of other sizes are freed: a list that changed its
  // length does not take it back while a report streams.
  std::optional<Spare> Take(size_t size);

  // How many lists came back, and how many were freed instead: what tests count.
  int64_t Returned() const;
  int64_t Freed() const;

 private:
  explicit TaskListPool(size_t spares) : most_(spares) {}
  struct giveBack;
  void back(std::vector<zibapi::Task>* tasks, std::vector<uint64_t> numbers);

  const size_t most_;
  mutable std::mutex mu_;
  std::vector<Spare> spares_;
  int64_t returned_ = 0;
  int64_t freed_ = 0;
};

}  // namespace kuvo::appstate
