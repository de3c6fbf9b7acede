#pragma once

// A number for each revision of a task record the state model hands out.
// The engine sends the whole list whenever any task changes, and the state
// model decodes every record afresh, so two versions of the list share no
// record: a reader that kept what it made of an earlier version would read
// all of both to find the few records that moved. A record equal in every
// field to the one of its id in the version before keeps that one's number;
// any other takes a number no record had before in this process. Records of
// one number are equal in whichever versions they stand, so such a reader
// compares numbers and reads only the records of numbers it has not seen.
//
//   revisions = RevisionsOf(stored, earlier.get());
//
// Thread contract: a list of numbers is immutable once made and may be read
// from any thread; RevisionsOf may run on any thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_tasks.h"

namespace kuvo::appstate {

struct TaskRevisionList {
  // The version numbered, kept alive with its numbers: a reader checks that
  // a snapshot's numbers are those of the snapshot's list.
  std::shared_ptr<const std::vector<zibapi::Task>> of;
  std::vector<uint64_t> numbers;  // by index into *of
};

// The numbers of tasks' records, taken from before where a record of the
// same id is equal; before may be null (every record takes a new number).
// Never null.
std::shared_ptr<const TaskRevisionList> RevisionsOf(
    std::shared_ptr<const std::vector<zibapi::Task>> tasks, const TaskRevisionList* before);

}  // namespace kuvo::appstate
