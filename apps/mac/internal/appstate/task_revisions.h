#pragma once

// A number for each revision of a record of the task list and of the
// sessions list the state model hands out. The engine sends a whole list
// whenever any record changes, and the state model decodes every record
// afresh, so two versions of a list share no record: a reader that kept what
// it made of an earlier version would read all of both to find the few
// records that moved. A record equal in every field to the one of its id in
// the version before keeps that one's number; any other takes a number no
// record had before in this process. Records of one number are equal in
// whichever versions they stand, so such a reader compares numbers and reads
// only the records of numbers it has not seen.
//
//   revisions = RevisionsOf(stored, earlier.get());
//
// Thread contract: a list of numbers is immutable once made and may be read
// from any thread; RevisionsOf may run on any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_sessions.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"

namespace kuvo::appstate {

template <class T>
struct RevisionList {
  // The version numbered, kept alive with its numbers: a reader checks that
  // a snapshot's numbers are those of the snapshot's list.
  std::shared_ptr<const std::vector<T>> of;
  std::vector<uint64_t> numbers;  // by index into *of
  // This list of numbers among all made in this process, and the one it was
  // numbered after (0: none). Where both versions are of one length, the
  // indices at which their numbers differ, ascending, as numbering found
  // them: a reader that holds the list before learns what moved without
  // reading the numbers of thousands of records, which the decoding thread
  // has just written and another core reads slowly.
  uint64_t serial = 0;
  uint64_t after = 0;
  std::vector<size_t> differ;
};

// The indices at which the numbers of now differ from those of before, when
// now was numbered right after before and both are of one length; null
// otherwise, where a reader compares the numbers itself.
template <class T>
const std::vector<size_t>* DifferAfter(const RevisionList<T>& now, const RevisionList<T>& before) {
  const bool following = before.serial != 0 && now.after == before.serial;
  return following && now.numbers.size() == before.numbers.size() ? &now.differ : nullptr;
}

using TaskRevisionList = RevisionList<zibapi::Task>;
using SessionRevisionList = RevisionList<zibapi::OwnerSession>;

// What a record's id is looked up by: a text id is viewed in the list, which
// outlives the lookup, rather than copied.
template <class T>
using RecordKey = std::conditional_t<std::is_same_v<decltype(T::ID), std::string>, std::string_view,
                                     decltype(T::ID)>;

// Finds, for the records of a new version of a list taken in any order, the
// record of the same id in the version before. Most records stand where they
// stood, so the same place is tried first, and an index by id is made only
// when a record is not there: a list of thousands costs its length rather
// than its square.
template <class T>
class RecordBefore {
 public:
  explicit RecordBefore(const std::vector<T>& was) : was_(was) {}
  // Where in the list before the first record with id stands, tried first
  // at place i; was.size() when none has it.
  size_t Find(size_t i, RecordKey<T> id) {
    if (i < was_.size() && RecordKey<T>(was_[i].ID) == id) return i;
    if (!mapped_) {
      at_.reserve(was_.size());
      for (size_t k = 0; k < was_.size(); k++) at_.try_emplace(RecordKey<T>(was_[k].ID), k);
      mapped_ = true;
    }
    auto found = at_.find(id);
    return found == at_.end() ? was_.size() : found->second;
  }

 private:
  const std::vector<T>& was_;
  std::unordered_map<RecordKey<T>, size_t> at_;
  bool mapped_ = false;
};
using TaskBefore = RecordBefore<zibapi::Task>;

// The numbers of records' revisions, taken from before where a record of the
// same id is equal; before may be null (every record takes a new number).
// When the caller knows that records has the length of before's list and
// equals it but at the places in changedAt (ascending), only those are read.
// Never null.
template <class T>
std::shared_ptr<const RevisionList<T>> RevisionsOf(
    std::shared_ptr<const std::vector<T>> records,
    const std::type_identity_t<RevisionList<T>>* before,
    const std::vector<size_t>* changedAt = nullptr);

extern template std::shared_ptr<const TaskRevisionList> RevisionsOf(
    std::shared_ptr<const std::vector<zibapi::Task>>, const TaskRevisionList*,
    const std::vector<size_t>*);
extern template std::shared_ptr<const SessionRevisionList> RevisionsOf(
    std::shared_ptr<const std::vector<zibapi::OwnerSession>>, const SessionRevisionList*,
    const std::vector<size_t>*);

}  // namespace kuvo::appstate
