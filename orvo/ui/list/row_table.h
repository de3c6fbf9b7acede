#pragma once

// rowTable is a list's table of the rows it built, by key: a vector kept in
// key order, whose storage stays with the list from frame to frame. A list
// builds a few dozen rows a frame and fills its tables afresh each time; a
// hash map would allocate an entry for every row of every frame, where this
// allocates nothing once its storage has grown.
//
// Thread contract: that of its owner (the list's frame or state).

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace orvo::ui {

template <class K, class V>
class rowTable {
 public:
  using value_type = std::pair<K, V>;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  // Keeps the storage.
  void clear() { entries_.clear(); }

  // The entry of key k, or end().
  const_iterator find(const K& k) const {
    auto at = std::lower_bound(entries_.begin(), entries_.end(), k, keyBelow);
    return at != entries_.end() && at->first == k ? at : entries_.end();
  }
  bool contains(const K& k) const { return find(k) != entries_.end(); }

  // Gives key k the value v, adding the entry in its place; a key past the
  // last one, as rows laid out in order come, is appended.
  void set(const K& k, V v) {
    auto at = entries_.empty() || entries_.back().first < k
                  ? entries_.end()
                  : std::lower_bound(entries_.begin(), entries_.end(), k, keyBelow);
    if (at != entries_.end() && at->first == k) {
      at->second = std::move(v);
    } else {
      entries_.emplace(at, k, std::move(v));
    }
  }

  // Drops key k's entry, if any.
  void erase(const K& k) {
    auto at = find(k);
    if (at != entries_.end()) entries_.erase(at);
  }

  // Refills the table with n entries: fill(i, entry) writes the i-th into
  // an entry kept from before where there is one, so that its own storage
  // (a key's text) is reused too. Of the entries of one key, the one that
  // `before` orders first stays.
  template <class Fill, class Before>
  void refill(size_t n, Fill fill, Before before) {
    entries_.resize(n);
    for (size_t i = 0; i < n; i++) fill(i, entries_[i]);
    std::sort(entries_.begin(), entries_.end(), [&](const value_type& a, const value_type& b) {
      return a.first != b.first ? a.first < b.first : before(a.second, b.second);
    });
    auto repeats =
        std::unique(entries_.begin(), entries_.end(),
                    [](const value_type& a, const value_type& b) { return a.first == b.first; });
    entries_.erase(repeats, entries_.end());
  }

 private:
  static bool keyBelow(const value_type& e, const K& k) { return e.first < k; }

  std::vector<value_type> entries_;
};

}  // namespace orvo::ui
