#pragma once

// Package-private: the lists the state model handed out, taken back once
// every reader has let go of them. The engine resends a whole list for any
// change: while a report streams, a task list of ten thousand records comes
// for every chunk, in which one record moved, and the open task's timeline of
// as many entries, in which one entry grew. A list no one reads any more
// holds the records of a version a few chunks old, each with a number that
// tells its revision (records of one number are equal): changed where its
// numbers differ from the current list's, it is the next list, where
// building one afresh copies ten thousand records and freeing the old one
// lets them go again.
//
//   std::shared_ptr<const Made> list = pool->Share(std::move(made));
//   pool->Numbered(list, numbers);                 // once numbered
//   ... readers let go of list ...
//   std::optional<Pool::Spare> spare = pool->Take(size);
//
// Made is what is shared (a task list, a task's detail); its records are
// the vector RecordsOf(made) gives (the list itself, the detail's timeline).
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
#include <utility>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"

namespace kuvo::appstate {

// The records of what a pool shares; null for none.
inline std::vector<zibapi::Task>* RecordsOf(std::vector<zibapi::Task>& tasks) { return &tasks; }
inline std::vector<zibapi::TaskTimelineEntry>* RecordsOf(zibapi::TaskDetail& detail) {
  return detail.Timeline ? &*detail.Timeline : nullptr;
}

template <class Made, class Record>
class RecordPool : public std::enable_shared_from_this<RecordPool<Made, Record>> {
 public:
  // A list let go of: its records, with their numbers, by index.
  struct Spare {
    std::vector<Record> records;
    std::vector<uint64_t> numbers;
  };

  // Keeps at most `spares` lists let go of; the others are freed.
  static std::shared_ptr<RecordPool> Make(size_t spares) {
    return std::shared_ptr<RecordPool>(new RecordPool(spares));
  }

  // made shared out as immutable; when its last holder lets go of it, its
  // records come back here (once numbered) rather than being freed.
  std::shared_ptr<const Made> Share(std::unique_ptr<Made> made) {
    return std::shared_ptr<const Made>(made.release(), giveBack{.pool = this->weak_from_this()});
  }
  // The numbers of the records of a list Share made, by index: a list let
  // go of comes back only with its numbers. Nothing for a list made
  // otherwise, or numbers of another length.
  void Numbered(const std::shared_ptr<const Made>& list, const std::vector<uint64_t>& numbers) {
    giveBack* back = std::get_deleter<giveBack>(list);
    const std::vector<Record>* records = back != nullptr ? recordsOf(*list) : nullptr;
    if (records == nullptr || numbers.size() != records->size()) return;
    std::lock_guard lock(mu_);
    back->numbers = numbers;
    back->numbered = true;
  }
  // A list of `size` records let go of, taken out of the pool; nothing when
  // there is none. Lists of other sizes are freed: a list that changed its
  // length does not take them back while a report streams.
  std::optional<Spare> Take(size_t size) { return take(&size); }
  // Any list let go of, whatever its length.
  std::optional<Spare> TakeAny() { return take(nullptr); }

  // How many lists came back, and how many were freed instead: what tests
  // count.
  int64_t Returned() const {
    std::lock_guard lock(mu_);
    return returned_;
  }
  int64_t Freed() const {
    std::lock_guard lock(mu_);
    return freed_;
  }

 private:
  explicit RecordPool(size_t spares) : most_(spares) {}

  static const std::vector<Record>* recordsOf(const Made& made) {
    return RecordsOf(const_cast<Made&>(made));
  }

  // What a list shared out is let go of by: its records go back to the
  // pool, if the pool is still there and the list was numbered.
  struct giveBack {
    std::weak_ptr<RecordPool> pool;
    std::vector<uint64_t> numbers;  // written under the pool's lock
    bool numbered = false;

    void operator()(Made* made) {
      std::unique_ptr<Made> owned(made);
      std::shared_ptr<RecordPool> to = pool.lock();
      if (to == nullptr) return;
      std::vector<uint64_t> taken;
      {
        std::lock_guard lock(to->mu_);
        if (numbered) taken = std::move(numbers);
      }
      to->back(*owned, std::move(taken));
    }
  };

  void back(Made& made, std::vector<uint64_t> numbers) {
    std::vector<Record>* records = RecordsOf(made);
    std::lock_guard lock(mu_);
    if (records != nullptr && spares_.size() < most_ && !numbers.empty() &&
        numbers.size() == records->size()) {
      spares_.push_back(Spare{.records = std::move(*records), .numbers = std::move(numbers)});
      returned_++;
      return;
    }
    freed_++;
    // Freed by the caller, outside the lock: ten thousand records take a
    // while.
  }

  std::optional<Spare> take(const size_t* size) {
    std::vector<Spare> others;
    std::optional<Spare> taken;
    {
      std::lock_guard lock(mu_);
      std::vector<Spare> kept;
      for (Spare& spare : spares_) {
        if (size != nullptr && spare.records.size() != *size) {
          others.push_back(std::move(spare));
        } else if (!taken) {
          taken = std::move(spare);
        } else {
          kept.push_back(std::move(spare));
        }
      }
      spares_ = std::move(kept);
      freed_ += static_cast<int64_t>(others.size());
    }
    return taken;
  }

  const size_t most_;
  mutable std::mutex mu_;
  std::vector<Spare> spares_;
  int64_t returned_ = 0;
  int64_t freed_ = 0;
};

// The task lists of "tasks" frames, and the open task's details.
using TaskListPool = RecordPool<std::vector<zibapi::Task>, zibapi::Task>;
using TaskDetailPool = RecordPool<zibapi::TaskDetail, zibapi::TaskTimelineEntry>;

}  // namespace kuvo::appstate
