#pragma once

// rowTable is a table a list fills with the rows it lays out (a frame's
// row -> position in its rows): a vector kept in key order, whose storage
// stays from frame to frame. A list lays out a few dozen rows a frame and
// fills the table afresh each time; a hash map would allocate an entry for
// every row of every frame, where this allocates nothing once its storage
// has grown, and rows laid out in order are appended.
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

 private:
  static bool keyBelow(const value_type& e, const K& k) { return e.first < k; }

  std::vector<value_type> entries_;
};

}  // namespace orvo::ui
