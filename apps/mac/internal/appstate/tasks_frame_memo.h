#pragma once

// Package-private: what the state model keeps of the last "tasks" frame. The
// engine sends the whole task list whenever any task changes, so a report
// that streams resends ten thousand records for each chunk of one of them.
// The memo keeps the last frame's text and the list the state stored of it:
// an element of the next frame that is byte for byte the element at its
// place last time is that list's record, neither decoded nor compared field
// by field again, and the frame says at which places the rest stand, so
// that what reads the new list against the old reads only those. Those
// records alone come decoded, for the state to put into a list (the one
// held, copied, or one let go of: record_pool.h).
//
//   TasksFrameMemo::Taken taken = memo.Take(data, held);   // held: the list stored now
//   ... store the list taken stands for (Whole) as `stored` ...
//   memo.Keep(stored);
//
// Thread contract: one caller at a time (the event stream's thread); the
// lists it is given and hands out are immutable.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "apps/mac/internal/appstate/element_memo.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "base/error.h"

namespace kuvo::appstate {

// How a new task list stands to one before it: when base is set, the new
// list has base's length and equals *base but at the places in changed
// (ascending), which may hold equal records written otherwise.
struct TasksDelta {
  std::shared_ptr<const std::vector<zibapi::Task>> base;
  std::vector<size_t> changed;

  // The places that changed when the new list is read against `list`; null
  // when this delta is not against that list.
  const std::vector<size_t>* ChangedAgainst(
      const std::shared_ptr<const std::vector<zibapi::Task>>& list) const {
    return base != nullptr && base == list ? &changed : nullptr;
  }
};

class TasksFrameMemo {
 public:
  struct Taken {
    // With delta.base set, the records decoded at the places in
    // delta.changed, in its order: the frame's list is delta.base's records
    // with these in their places, and the rest need not be copied out of it.
    // Without, the whole list.
    std::vector<zibapi::Task> tasks;
    TasksDelta delta;  // against the list held, when it was the one kept
  };

  // Reads a frame's payload, taking unchanged records from `held` only when
  // it is the list kept of the last frame taken (Keep). Fails as the whole
  // payload's decoding fails (DecodeRecord of zibapi::TaskList).
  [[nodiscard]] base::Result<Taken> Take(
      std::string_view data, const std::shared_ptr<const std::vector<zibapi::Task>>& held);
  // The list a frame taken stands for, whole, its records moved out of
  // taken (its delta stays): what to store where no list to change in place
  // is at hand.
  static std::vector<zibapi::Task> Whole(Taken& taken);
  // The list the state stored of the frame last taken.
  void Keep(const std::shared_ptr<const std::vector<zibapi::Task>>& stored) {
    elements_.Keep(stored);
  }
  // Records decoded so far rather than copied: what a test counts.
  int64_t Decoded() const { return elements_.Decoded(); }

 private:
  // The whole payload read as one record, which forgets the last frame.
  base::Result<Taken> decodeWhole(std::string_view data);

  // The last frame's elements and the list stored of them.
  ElementMemo<zibapi::Task, std::vector<zibapi::Task>> elements_;
};

}  // namespace kuvo::appstate
