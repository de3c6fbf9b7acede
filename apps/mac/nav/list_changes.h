#pragma once

// How a new version of a list the engine hands out relates to the one
// before, record by record. The state model decodes every record afresh, so
// nothing is shared between two versions: the column tells records apart by
// their ids, or by the numbers the state model gives their revisions, and
// compares only what its order and rows read, and moves the few that differ
// instead of sorting thousands again.
//
//   auto changes = listChangesOf(before, now, most, idOf, same);
//   sorted = keptRefs(sorted, before, now, *changes);
//   for (size_t i : changes->placed) placeRef(sorted, &now[i], less, compared);
//
// Thread contract: pure functions, any thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <unordered_map>
#include <vector>

namespace kuvo::mac {

// kept: by index before, the index now of the same record, -1 when it went
// or changed; placed: the indices now of the records that came or changed,
// ascending; gone: how many records before went or changed. renumbered:
// where records come with the numbers of their revisions, the indices now of
// the records kept though their number is new (equal only in what same
// reads), ascending.
struct listChanges {
  std::vector<ptrdiff_t> kept;
  std::vector<size_t> placed;
  size_t gone = 0;
  std::vector<size_t> renumbered;
};

namespace listDetail {

// Matches the records of now at the indices fresh (ascending) with those of
// before at the indices rest, by idOf, into out: one kept while same(before,
// now) holds, the others placed. False when an id stands twice in rest,
// where matching by id says nothing. read counts the records read.
template <class T, class IdOf, class Same, class Fresh, class Rest>
bool matchByID(const std::vector<T>& before, const Rest& rest, const std::vector<T>& now,
               const Fresh& fresh, IdOf idOf, Same same, listChanges& out, int64_t& read) {
  std::unordered_map<decltype(idOf(before[0])), size_t> at;
  at.reserve(std::ranges::size(rest));
  for (size_t j : rest) {
    read++;
    if (!at.emplace(idOf(before[j]), j).second) return false;
  }
  for (size_t i : fresh) {
    read++;
    auto found = at.find(idOf(now[i]));
    if (found != at.end() && same(before[found->second], now[i])) {
      out.kept[found->second] = static_cast<ptrdiff_t>(i);
      at.erase(found);
    } else {
      out.placed.push_back(i);
    }
  }
  return true;
}

// out with gone counted, or nothing when more than most records differ.
inline std::optional<listChanges> atMost(listChanges out, size_t most) {
  out.gone = static_cast<size_t>(std::count(out.kept.begin(), out.kept.end(), -1));
  if (out.placed.size() + out.gone > most) return std::nullopt;
  return out;
}

}  // namespace listDetail

// The changes from before to now, records matched by idOf and kept while
// same(before, now) holds. Nothing when more than most records differ or an
// id stands twice in before, where matching by id says nothing.
template <class T, class IdOf, class Same>
std::optional<listChanges> listChangesOf(const std::vector<T>& before, const std::vector<T>& now,
                                         size_t most, IdOf idOf, Same same) {
  listChanges out;
  out.kept.assign(before.size(), -1);
  // A new version mostly lists the records in the same places: those are
  // matched without a lookup.
  size_t i = 0;
  for (; i < before.size() && i < now.size() && idOf(before[i]) == idOf(now[i]); i++) {
    if (same(before[i], now[i])) {
      out.kept[i] = static_cast<ptrdiff_t>(i);
    } else {
      out.placed.push_back(i);
    }
  }
  int64_t read = 0;
  if (!listDetail::matchByID(before, std::views::iota(i, before.size()), now,
                             std::views::iota(i, now.size()), idOf, same, out, read)) {
    return std::nullopt;
  }
  return listDetail::atMost(std::move(out), most);
}

// The changes from before to now where every record comes with the number
// of its revision (beforeNumbers, nowNumbers, by index), records of one
// number being equal: those are matched by their numbers without being
// read, and only the others are matched by idOf and kept while same holds,
// as listChangesOf does. Nothing when more than most records differ or a
// number or an id stands twice among the records before that are matched
// by it. read counts the records read, of both lists, so that it follows
// what changed rather than the length of the lists.
template <class T, class IdOf, class Same>
std::optional<listChanges> numberedChangesOf(const std::vector<T>& before,
                                             const std::vector<uint64_t>& beforeNumbers,
                                             const std::vector<T>& now,
                                             const std::vector<uint64_t>& nowNumbers, size_t most,
                                             IdOf idOf, Same same, int64_t& read) {
  listChanges out;
  out.kept.assign(before.size(), -1);
  // The few records that came, went or changed in a new version leave the
  // others in the same places before and after them.
  const size_t common = std::min(before.size(), now.size());
  size_t head = 0;
  for (; head < common && beforeNumbers[head] == nowNumbers[head]; head++) {
    out.kept[head] = static_cast<ptrdiff_t>(head);
  }
  size_t tail = 0;
  for (; tail < common - head &&
         beforeNumbers[before.size() - 1 - tail] == nowNumbers[now.size() - 1 - tail];
       tail++) {
    out.kept[before.size() - 1 - tail] = static_cast<ptrdiff_t>(now.size() - 1 - tail);
  }
  // Between them, the records that moved keep their numbers.
  std::unordered_map<uint64_t, size_t> at;
  at.reserve(before.size() - tail - head);
  for (size_t j = head; j < before.size() - tail; j++) {
    if (!at.emplace(beforeNumbers[j], j).second) return std::nullopt;
  }
  std::vector<size_t> fresh;
  for (size_t i = head; i < now.size() - tail; i++) {
    auto found = at.find(nowNumbers[i]);
    if (found != at.end()) {
      out.kept[found->second] = static_cast<ptrdiff_t>(i);
      at.erase(found);
    } else {
      fresh.push_back(i);
      if (fresh.size() > most) return std::nullopt;
    }
  }
  // A record before whose number went is read only to be matched with one
  // that came; with none, it went.
  if (!fresh.empty()) {
    std::vector<size_t> rest;
    rest.reserve(at.size());
    for (const auto& [number, j] : at) rest.push_back(j);
    if (!listDetail::matchByID(before, rest, now, fresh, idOf, same, out, read)) {
      return std::nullopt;
    }
    std::ranges::set_difference(fresh, out.placed, std::back_inserter(out.renumbered));
  }
  return listDetail::atMost(std::move(out), most);
}

// The record at an address in before as an address in now, or null when it
// went; keptRefs: the records of refs that were kept, in refs' order. No
// record is read, so the cost is the length of refs alone, not the reading
// of thousands of records.
template <class T>
const T* keptRef(const T* record, const std::vector<T>& before, const std::vector<T>& now,
                 const listChanges& changes) {
  const ptrdiff_t at = changes.kept[static_cast<size_t>(record - before.data())];
  return at >= 0 ? now.data() + at : nullptr;
}

template <class T>
std::vector<const T*> keptRefs(const std::vector<const T*>& refs, const std::vector<T>& before,
                               const std::vector<T>& now, const listChanges& changes) {
  std::vector<const T*> out;
  out.reserve(refs.size());
  for (const T* record : refs) {
    if (const T* kept = keptRef(record, before, now, changes)) out.push_back(kept);
  }
  return out;
}

// Whether record lies in list's storage: only there does its address name
// one revision of a record, the list being immutable.
template <class T>
bool inListStorage(const std::shared_ptr<const std::vector<T>>& list, const T& record) {
  if (!list || list->empty()) return false;
  std::less<const T*> before;
  return !before(&record, list->data()) && before(&record, list->data() + list->size());
}

// Puts record into refs, which follow less (a strict total order), where
// less has it; compared counts the comparisons that took.
template <class T, class Less>
void placeRef(std::vector<const T*>& refs, const T* record, Less less, int64_t& compared) {
  auto at = std::upper_bound(refs.begin(), refs.end(), record, [&](const T* a, const T* b) {
    compared++;
    return less(a, b);
  });
  refs.insert(at, record);
}

}  // namespace kuvo::mac
