#pragma once

// How a new version of a list the engine hands out relates to the one
// before, record by record. The state model decodes every record afresh, so
// nothing is shared between two versions: the column tells records apart by
// their ids, or by the numbers the state model gives their revisions, and
// compares only what its order and rows read, and moves the few that differ
// instead of sorting thousands again.
//
//   auto changes = listChangesOf(before, now, most, idOf, same);
//   moveRefs(sorted, before, now, *changes);
//   for (size_t i : changes->placed) placeRef(sorted, &now[i], less, compared);
//
// Thread contract: pure functions, any thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kuvo::mac {

// kept: by index before, the index now of the same record, -1 when it went
// or changed; placed: the indices now of the records that came or changed,
// ascending; gone: how many records before went or changed. renumbered:
// where records come with the numbers of their revisions, the indices now of
// the records kept though their number is new (equal only in what same
// reads), ascending. inPlace: every record stands at its own index, kept
// there or changed there (then placed), and kept is left empty: the engine
// sends its whole list again for a change to one record.
struct listChanges {
  std::vector<ptrdiff_t> kept;
  std::vector<size_t> placed;
  size_t gone = 0;
  std::vector<size_t> renumbered;
  bool inPlace = false;

  // kept[j], whichever way it is held.
  ptrdiff_t keptAt(size_t j) const {
    if (!inPlace) return kept[j];
    return std::ranges::binary_search(placed, j) ? -1 : static_cast<ptrdiff_t>(j);
  }
  // Calls gone(j) for the index before of each record that went or changed.
  template <class F>
  void eachGone(F gone) const {
    if (inPlace) {
      for (size_t j : placed) gone(j);
      return;
    }
    for (size_t j = 0; j < kept.size(); j++) {
      if (kept[j] < 0) gone(j);
    }
  }
};

namespace listDetail {

// Matches the records of now at the indices fresh (ascending) with those of
// before at the indices rest, by idOf: one kept while same(before, now)
// holds, told to keep(index before, index now), the others placed. False
// when an id stands twice in rest, where matching by id says nothing. read
// counts the records read.
template <class T, class IdOf, class Same, class Fresh, class Rest, class Keep>
bool matchByID(const std::vector<T>& before, const Rest& rest, const std::vector<T>& now,
               const Fresh& fresh, IdOf idOf, Same same, Keep keep, std::vector<size_t>& placed,
               int64_t& read) {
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
      keep(found->second, i);
      at.erase(found);
    } else {
      placed.push_back(i);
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
  auto keep = [&out](size_t j, size_t at) { out.kept[j] = static_cast<ptrdiff_t>(at); };
  if (!listDetail::matchByID(before, std::views::iota(i, before.size()), now,
                             std::views::iota(i, now.size()), idOf, same, keep, out.placed, read)) {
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
// what changed rather than the length of the lists. differ, when given for
// lists of one length, holds the indices (ascending) at which the numbers
// differ, as the numbering found them: the numbers elsewhere are not read.
template <class T, class IdOf, class Same>
std::optional<listChanges> numberedChangesOf(const std::vector<T>& before,
                                             const std::vector<uint64_t>& beforeNumbers,
                                             const std::vector<T>& now,
                                             const std::vector<uint64_t>& nowNumbers, size_t most,
                                             IdOf idOf, Same same, int64_t& read,
                                             const std::vector<size_t>* differ = nullptr) {
  listChanges out;
  const bool told = differ != nullptr && before.size() == now.size();
  // The few records that came, went or changed in a new version leave the
  // others in the same places before and after them.
  size_t head = 0;
  size_t tail = 0;
  if (!told) {
    const size_t common = std::min(before.size(), now.size());
    while (head < common && beforeNumbers[head] == nowNumbers[head]) head++;
    while (tail < common - head &&
           beforeNumbers[before.size() - 1 - tail] == nowNumbers[now.size() - 1 - tail]) {
      tail++;
    }
  }
  // Calls f(index) for the indices of a list of size between the records
  // kept in place: those the numbers differ at, or those between head and
  // tail.
  auto between = [&](size_t size, auto f) {
    if (told) {
      for (size_t j : *differ) {
        if (!f(j)) return false;
      }
      return true;
    }
    for (size_t j = head; j < size - tail; j++) {
      if (!f(j)) return false;
    }
    return true;
  };
  // Between them, the records that moved keep their numbers. What they
  // match is gathered apart, and the table of places for every record made
  // only when some record moved: mostly every one stands where it stood.
  std::vector<std::pair<size_t, size_t>> moved;  // (index before, index now)
  std::unordered_map<uint64_t, size_t> at;
  at.reserve(told ? differ->size() : before.size() - tail - head);
  if (!between(before.size(), [&](size_t j) { return at.emplace(beforeNumbers[j], j).second; })) {
    return std::nullopt;
  }
  std::vector<size_t> fresh;
  if (!between(now.size(), [&](size_t i) {
        auto found = at.find(nowNumbers[i]);
        if (found != at.end()) {
          moved.emplace_back(found->second, i);
          at.erase(found);
          return true;
        }
        fresh.push_back(i);
        return fresh.size() <= most;
      })) {
    return std::nullopt;
  }
  // A record before whose number went is read only to be matched with one
  // that came; with none, it went.
  if (!fresh.empty()) {
    std::vector<size_t> rest;
    rest.reserve(at.size());
    for (const auto& [number, j] : at) rest.push_back(j);
    auto keep = [&moved](size_t j, size_t i) { moved.emplace_back(j, i); };
    if (!listDetail::matchByID(before, rest, now, fresh, idOf, same, keep, out.placed, read)) {
      return std::nullopt;
    }
    std::ranges::set_difference(fresh, out.placed, std::back_inserter(out.renumbered));
  }
  // In place: every record between kept at its index, so that the records
  // before left over stand where the ones placed stand now, and of the
  // same ids (read already to match them): changed there.
  if (before.size() == now.size() &&
      std::ranges::all_of(moved, [](const auto& m) { return m.first == m.second; }) &&
      std::ranges::all_of(out.placed, [&](size_t i) { return idOf(before[i]) == idOf(now[i]); })) {
    out.inPlace = true;
    out.gone = out.placed.size();
    if (out.placed.size() + out.gone > most) return std::nullopt;
    return out;
  }
  out.kept.assign(before.size(), -1);
  if (told) {
    for (size_t j = 0; j < before.size(); j++) out.kept[j] = static_cast<ptrdiff_t>(j);
    for (size_t j : *differ) out.kept[j] = -1;
  } else {
    for (size_t j = 0; j < head; j++) out.kept[j] = static_cast<ptrdiff_t>(j);
    for (size_t k = 0; k < tail; k++) {
      out.kept[before.size() - 1 - k] = static_cast<ptrdiff_t>(now.size() - 1 - k);
    }
  }
  for (const auto& [j, i] : moved) out.kept[j] = static_cast<ptrdiff_t>(i);
  return listDetail::atMost(std::move(out), most);
}

// The record at an address in before as an address in now, or null when it
// went; moveRefs: refs keep the records that were kept, in their order, at
// their addresses in now. No record is read, so the cost is the length of
// refs alone, not the reading of thousands of records; refs are moved where
// they lie, which a list thousands long, in memory the state model's
// decoding left cold, pays for twice when written anew.
template <class T>
const T* keptRef(const T* record, const std::vector<T>& before, const std::vector<T>& now,
                 const listChanges& changes) {
  const ptrdiff_t at = changes.keptAt(static_cast<size_t>(record - before.data()));
  return at >= 0 ? now.data() + at : nullptr;
}

// How many records changed where they stand are looked for among refs one
// by one, each a read of the refs, rather than every ref tested once.
inline constexpr size_t kFewChanged = 8;

template <class T>
void moveRefs(std::vector<const T*>& refs, const std::vector<T>& before, const std::vector<T>& now,
              const listChanges& changes) {
  // The few records changed where they stand go, to be placed again.
  if (changes.inPlace && changes.placed.size() <= kFewChanged) {
    // Every record stands at its index: every address moves by the one
    // distance between the lists, an addition per ref rather than an index
    // worked out of each (a division by the record's size) and back.
    const auto from = reinterpret_cast<std::uintptr_t>(before.data());
    const auto to = reinterpret_cast<std::uintptr_t>(now.data());
    for (const T*& record : refs) {
      record = reinterpret_cast<const T*>(reinterpret_cast<std::uintptr_t>(record) - from + to);
    }
    for (size_t i : changes.placed) std::erase(refs, now.data() + i);
    return;
  }
  size_t out = 0;
  for (const T* record : refs) {
    if (const T* kept = keptRef(record, before, now, changes)) refs[out++] = kept;
  }
  refs.resize(out);
}

// Records by address into one list, ordered by their holder. A new list
// that holds every record at its own index moves every address by one
// distance: the refs keep it apart and add it as they are read (shift),
// rather than thousands of refs written anew in memory the state model's
// decoding left cold, for each new list of a stream of them. Reading yields
// addresses; a change goes through refs(), which adds the distance first.
template <class T>
class shiftedRefs {
 public:
  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = const T*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = const T*;

    iterator() = default;
    iterator(typename std::vector<const T*>::const_iterator at, std::uintptr_t shift)
        : at_(at), shift_(shift) {}
    const T* operator*() const { return shifted(*at_, shift_); }
    const T* operator[](difference_type n) const { return shifted(at_[n], shift_); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) { return iterator(at_++, shift_); }
    iterator& operator--() {
      --at_;
      return *this;
    }
    iterator operator--(int) { return iterator(at_--, shift_); }
    iterator& operator+=(difference_type n) {
      at_ += n;
      return *this;
    }
    iterator& operator-=(difference_type n) {
      at_ -= n;
      return *this;
    }
    friend iterator operator+(iterator i, difference_type n) { return i += n; }
    friend iterator operator+(difference_type n, iterator i) { return i += n; }
    friend iterator operator-(iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const iterator& a, const iterator& b) { return a.at_ - b.at_; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const iterator& a, const iterator& b) { return a.at_ <=> b.at_; }

   private:
    typename std::vector<const T*>::const_iterator at_;
    std::uintptr_t shift_ = 0;
  };

  shiftedRefs() = default;
  shiftedRefs(std::initializer_list<const T*> refs) : refs_(refs) {}

  size_t size() const { return refs_.size(); }
  bool empty() const { return refs_.empty(); }
  const T* operator[](size_t i) const { return shifted(refs_[i], shift_); }
  const T* front() const { return (*this)[0]; }
  const T* back() const { return (*this)[size() - 1]; }
  iterator begin() const { return iterator(refs_.begin(), shift_); }
  iterator end() const { return iterator(refs_.end(), shift_); }

  void push_back(const T* record) { refs().push_back(record); }
  void reserve(size_t n) { refs_.reserve(n); }
  void clear() {
    refs_.clear();
    shift_ = 0;
  }
  // Every ref, as read from now on, lies `bytes` further on, modulo 2^64
  // (a distance back wraps).
  void shift(std::uintptr_t bytes) { shift_ += bytes; }
  // Takes out the ref to record, if it holds one, without adding the
  // distance to the others: only the refs after it move.
  void erase(const T* record) {
    auto at = std::find(refs_.begin(), refs_.end(), shifted(record, -shift_));
    if (at != refs_.end()) refs_.erase(at);
  }
  // Puts record in before the first ref for which stop holds (a ref read as
  // an address), every ref before it not: a binary search of an order.
  template <class Stop>
  void insertBefore(const T* record, Stop stop) {
    auto at = std::partition_point(begin(), end(), [&](const T* r) { return !stop(r); });
    refs_.insert(refs_.begin() + (at - begin()), shifted(record, -shift_));
  }
  // The refs as addresses, to be changed in place.
  std::vector<const T*>& refs() {
    if (shift_ != 0) {
      for (const T*& record : refs_) record = shifted(record, shift_);
      written_ += static_cast<int64_t>(refs_.size());
      shift_ = 0;
    }
    return refs_;
  }
  // How many refs were written to add a distance, for the tests that count
  // work.
  int64_t written() const { return written_; }

 private:
  static const T* shifted(const T* record, std::uintptr_t shift) {
    return reinterpret_cast<const T*>(reinterpret_cast<std::uintptr_t>(record) + shift);
  }

  std::vector<const T*> refs_;
  std::uintptr_t shift_ = 0;
  int64_t written_ = 0;
};

// moveRefs of refs held shifted: a list changed in place only shifts them,
// and the few records changed where they stand are looked for by address,
// a read of the refs, none written but those after each that goes.
template <class T>
void moveRefs(shiftedRefs<T>& refs, const std::vector<T>& before, const std::vector<T>& now,
              const listChanges& changes) {
  if (changes.inPlace) {
    refs.shift(reinterpret_cast<std::uintptr_t>(now.data()) -
               reinterpret_cast<std::uintptr_t>(before.data()));
    if (changes.placed.empty()) return;
    if (changes.placed.size() <= kFewChanged) {
      for (size_t i : changes.placed) refs.erase(now.data() + i);
      return;
    }
    std::vector<const T*>& held = refs.refs();
    std::erase_if(held, [&](const T* record) {
      return std::ranges::binary_search(changes.placed, static_cast<size_t>(record - now.data()));
    });
    return;
  }
  moveRefs(refs.refs(), before, now, changes);
}

template <class T, class Less>
void placeRef(shiftedRefs<T>& refs, const T* record, Less less, int64_t& compared) {
  refs.insertBefore(record, [&](const T* r) {
    compared++;
    return less(record, r);
  });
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
