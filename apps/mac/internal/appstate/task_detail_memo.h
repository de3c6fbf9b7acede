#pragma once

// Package-private: what the state model keeps of the open task's last read.
// A report that streams on a task makes the state read the task again for
// each chunk, and the engine sends the whole timeline each time, ten
// thousand entries of a long task for the one entry that grew. The memo
// keeps the last reply's text and the detail the state stored of it: an
// entry of the next reply that is byte for byte the entry at its place last
// time is that detail's entry, not decoded again (and not even copied where
// the timeline is made of one readers let go of: record_pool.h), and the
// reply says how many entries at the timeline's start it kept, so that the
// state's comparison with the read before starts there.
//
//   TaskDetailMemo::Taken taken = memo.Take(reply, held);   // held: the detail stored now
//   ... store taken.detail as `stored` ...
//   memo.Keep(stored);
//
// Thread contract: one caller at a time, from Take to Keep; the details it
// is given are immutable.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/appstate/element_memo.h"
#include "apps/mac/internal/appstate/record_pool.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "base/error.h"

namespace kuvo::appstate {

class TaskDetailMemo {
 public:
  struct Taken {
    zibapi::TaskDetail detail;
    // Entries at the start of the timeline copied from the detail held,
    // which equal its entries there; 0 when it was not the one kept.
    size_t kept = 0;
  };

  // Reads a task's reply, taking unchanged entries from `held` only when it
  // is the detail kept of the last reply taken (Keep), and keeps the reply.
  // Fails as decoding the whole reply fails: ErrMalformedResponse with the
  // cause.
  // A spare, when given, is a timeline readers let go of (its entries
  // numbered as Numbers numbered them), changed into the new one where
  // its numbers differ rather than every entry copied.
  [[nodiscard]] base::Result<Taken> Take(std::string reply,
                                         const std::shared_ptr<const zibapi::TaskDetail>& held,
                                         std::optional<TaskDetailPool::Spare> spare = std::nullopt);
  // The detail the state stored of the reply last taken; none when it
  // stored nothing (the task was closed meanwhile).
  void Keep(const std::shared_ptr<const zibapi::TaskDetail>& stored) { entries_.Keep(stored); }

  // The numbers of the last reply's entries (ElementMemo::Numbers).
  const std::vector<uint64_t>& Numbers() const { return entries_.Numbers(); }

  // Entries decoded so far rather than copied, and those copied: what a
  // test counts.
  int64_t Decoded() const { return entries_.Decoded(); }
  int64_t Copied() const { return copied_; }

 private:
  // The whole reply read as one record, which forgets the last reply.
  base::Result<Taken> decodeWhole(std::string_view reply);

  // The last reply's timeline and the detail stored of it.
  ElementMemo<zibapi::TaskTimelineEntry, zibapi::TaskDetail> entries_;
  int64_t copied_ = 0;
};

}  // namespace kuvo::appstate
