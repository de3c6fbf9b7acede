#pragma once

// How a new version of a list the engine hands out relates to the one
// before, record by record. The state model decodes every record afresh, so
// nothing is shared between two versions: the column tells records apart by
// their ids and compares only what its order and rows read, and moves the
// few that differ instead of sorting thousands again.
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
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kuvo::mac {

// kept: by index before, the index now of the same record, -1 when it went
// or changed; placed: the indices now of the records that came or changed,
// ascending; gone: how many records before went or changed.
struct listChanges {
  std::vector<ptrdiff_t> kept;
  std::vector<size_t> placed;
  size_t gone = 0;
};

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
  const size_t aligned = i;
  if (aligned < before.size() || aligned < now.size()) {
    std::unordered_map<decltype(idOf(before[0])), size_t> at;
    at.reserve(before.size() - aligned);
    for (size_t j = aligned; j < before.size(); j++) {
      if (!at.emplace(idOf(before[j]), j).second) return std::nullopt;
    }
    for (; i < now.size(); i++) {
      auto found = at.find(idOf(now[i]));
      if (found != at.end() && same(before[found->second], now[i])) {
        out.kept[found->second] = static_cast<ptrdiff_t>(i);
        at.erase(found);
      } else {
        out.placed.push_back(i);
      }
    }
  }
  out.gone = static_cast<size_t>(std::count(out.kept.begin(), out.kept.end(), -1));
  if (out.placed.size() + out.gone > most) return std::nullopt;
  return out;
}

// The records of refs (addresses in before) that were kept, as addresses in
// now, in refs' order: no record is read, so the cost is the length of refs
// alone, not the reading of thousands of records.
template <class T>
std::vector<const T*> keptRefs(const std::vector<const T*>& refs, const std::vector<T>& before,
                               const std::vector<T>& now, const listChanges& changes) {
  std::vector<const T*> out;
  out.reserve(refs.size());
  for (const T* record : refs) {
    const ptrdiff_t at = changes.kept[static_cast<size_t>(record - before.data())];
    if (at >= 0) out.push_back(now.data() + at);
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
