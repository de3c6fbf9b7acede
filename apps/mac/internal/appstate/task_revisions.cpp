/*
 * Numbers a new version of a list against the one before: a record equal to the earlier one of its
 * id inherits that number, and any other draws the next from a process-wide counter. If the caller
 * names the changed places and the lengths agree, the other numbers are copied unread. Places
 * whose numbers differ are collected along the way when both versions have one length.
 */
#include "apps/mac/internal/appstate/task_revisions.h"

#include <atomic>
#include <utility>

namespace kuvo::appstate {

namespace {

// One counter for the process: numbers from two states never meet.
std::atomic<uint64_t> next{1};
// Starts at 1 because 0 in after means there was no earlier list.
std::atomic<uint64_t> nextList{1};

}  // namespace

template <class T>
std::shared_ptr<const RevisionList<T>> RevisionsOf(
    std::shared_ptr<const std::vector<T>> records,
    const std::type_identity_t<RevisionList<T>>* before, const std::vector<size_t>* changedAt) {
  auto out = std::make_shared<RevisionList<T>>();
  out->of = std::move(records);
  // Stands in for a null list; static, so the references to it stay valid.
  static const std::vector<T> none;
  const std::vector<T>& now = out->of ? *out->of : none;
  const std::vector<T>& was = before && before->of ? *before->of : none;
  RecordBefore<T> find(was);
  out->serial = nextList++;
  out->after = before ? before->serial : 0;
  const bool sameLength = before && now.size() == before->numbers.size();
  if (changedAt != nullptr && sameLength && was.size() == now.size()) {
    // Every other record is the one at its place before, and keeps its number.
    out->numbers = before->numbers;
    for (const size_t i : *changedAt) {
      const size_t j = find.Find(i, now[i].ID);
      // Records A and B numbered 5 and 6 that swap places become 6 and 5, with both places in
      // differ.
      out->numbers[i] = j < was.size() && was[j] == now[i] ? before->numbers[j] : next++;
      if (out->numbers[i] != before->numbers[i]) out->differ.push_back(i);
    }
    return out;
  }
  out->numbers.reserve(now.size());
  for (size_t i = 0; i < now.size(); i++) {
    const T& record = now[i];
    const size_t j = find.Find(i, record.ID);
    out->numbers.push_back(j < was.size() && was[j] == record ? before->numbers[j] : next++);
    if (sameLength && out->numbers.back() != before->numbers[i]) out->differ.push_back(i);
  }
  return out;
}

// The template's body is in this file, so another record type needs its own instantiation here.
template std::shared_ptr<const TaskRevisionList> RevisionsOf(
    std::shared_ptr<const std::vector<zibapi::Task>>, const TaskRevisionList*,
    const std::vector<size_t>*);
template std::shared_ptr<const SessionRevisionList> RevisionsOf(
    std::shared_ptr<const std::vector<zibapi::OwnerSession>>, const SessionRevisionList*,
    const std::vector<size_t>*);

}  // namespace kuvo::appstate
