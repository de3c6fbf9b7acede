#pragma once

// labelTable maps normalized link or footnote labels to values in two flat
// arrays: the entries in the order they were added, and an open-addressed
// index of slots (a hash and an entry number each, probed linearly), with a
// byte per slot beside them that tells an empty slot from a likely match. A
// document may hold tens of thousands of labels; a node per label, as a
// standard hash map makes, scatters them over the heap so that nearly every
// lookup misses the cache, where the entries here are read in the order they
// were written, and a label that is not there (half the labels a text asks
// for, often) is mostly told from the byte array alone, which stays in the
// cache long after the slots (8 bytes each) no longer do. Private to the parser
// package; one owner, one thread.
//
// Once the slots no longer fit in the cache, each addition that probes them
// at once waits for a miss. add() therefore only appends; the entries added
// since are indexed together at the next call that reads the table, in one
// pass whose slot reads are fetched ahead and do not wait on each other.
//
//   labelTable<int> notes;
//   notes.tryEmplace("NOTE", 12);
//   notes.add("OTHER", 14);
//   if (const int* block = notes.find("NOTE")) ...

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvo::markdown::parser::detail {

template <class V>
class labelTable {
 public:
  struct entry {
    std::string key;
    V value;
    std::uint64_t hash = 0;
  };

  // The value stored under key; nullptr when there is none. The pointer
  // lasts until the next call that adds or removes.
  V* find(std::string_view key) {
    std::size_t k = entryOf(key);
    return k == kNone ? nullptr : &entries_[k].value;
  }
  const V* find(std::string_view key) const {
    std::size_t k = entryOf(key);
    return k == kNone ? nullptr : &entries_[k].value;
  }

  // Adds key with value unless the key is there already; answers the value
  // stored under key and whether it was added now.
  std::pair<V*, bool> tryEmplace(std::string_view key, V value) {
    settle();
    std::uint64_t h = hashOf(key);
    if (std::size_t at = slotOf(key, h); at != kNone)
      return {&entries_[slots_[at].entry - 1].value, false};
    if (2 * (entries_.size() + 1) > slots_.size()) grow(entries_.size() + 1);
    entries_.push_back(entry{std::string(key), std::move(value), h});
    place(h, static_cast<std::uint32_t>(entries_.size()));
    indexed_ = entries_.size();
    return {&entries_.back().value, true};
  }

  // Adds key with value unless the key is there already, as tryEmplace does,
  // but answers nothing: the key is looked for when the table is next read,
  // and a key added twice keeps its first value.
  void add(std::string_view key, V value) {
    // At most as many additions wait as the table holds (or kBatch), so that
    // a key added again and again takes bounded room.
    if (entries_.size() - indexed_ >= std::max(indexed_, kBatch)) settle();
    entries_.push_back(entry{std::string(key), std::move(value), hashOf(key)});
  }

  // Removes the entries for which keep(entry&) is false (it may move out of
  // those); the rest keep their order. The index is made again only when
  // something went.
  template <class Pred>
  void keepIf(Pred keep) {
    settle();
    std::size_t before = entries_.size();
    std::erase_if(entries_, [&](entry& e) { return !keep(e); });
    if (entries_.size() == before) return;
    indexed_ = entries_.size();
    reindex();
  }

  // Empties the table, keeping its arrays' room.
  void clear() {
    entries_.clear();
    slots_.clear();
    tags_.clear();
    indexed_ = 0;
    next_ = 0;
  }

  std::size_t size() const {
    settle();
    return entries_.size();
  }
  bool empty() const { return entries_.empty(); }
  // The entries in the order they were added.
  typename std::vector<entry>::const_iterator begin() const {
    settle();
    return entries_.begin();
  }
  typename std::vector<entry>::const_iterator end() const {
    settle();
    return entries_.end();
  }

  // Slots read by lookups and additions since the table was made: about one
  // per call while the hashes spread well.
  std::uint64_t probes() const { return probes_; }

 private:
  // The upper half of the hash tells keys apart without reading an entry; the
  // lower half chooses the first slot.
  struct slot {
    std::uint32_t check = 0;
    std::uint32_t entry = 0;  // entry index + 1; 0 for an empty slot
  };
  static constexpr std::size_t kNone = ~std::size_t{0};
  static constexpr std::size_t kBatch = 1024;

  static std::uint64_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
  static std::uint32_t checkOf(std::uint64_t h) { return static_cast<std::uint32_t>(h >> 32); }
  // A slot's byte: 0 when empty, else the top seven bits of its hash.
  static std::uint8_t tagOf(std::uint64_t h) { return static_cast<std::uint8_t>(0x80 | (h >> 57)); }

  // The index of key's entry; kNone when it is absent. Labels are mostly
  // looked up in the order they were added (notes are numbered as they are
  // referenced, and mostly defined in that order), so the entry after the
  // last one found is tried before the slots, whose reads miss the cache.
  std::size_t entryOf(std::string_view key) const {
    settle();
    std::uint64_t h = hashOf(key);
    if (next_ < entries_.size()) {
      probes_++;
      const entry& e = entries_[next_];
      if (e.hash == h && e.key == key) return next_++;
    }
    std::size_t at = slotOf(key, h);
    if (at == kNone) return kNone;
    next_ = slots_[at].entry;
    return slots_[at].entry - 1;
  }

  // The slot holding key; kNone when it is absent.
  std::size_t slotOf(std::string_view key, std::uint64_t h) const {
    if (slots_.empty()) return kNone;
    std::size_t mask = slots_.size() - 1;
    std::uint8_t tag = tagOf(h);
    for (std::size_t at = h & mask;; at = (at + 1) & mask) {
      probes_++;
      std::uint8_t t = tags_[at];
      if (t == 0) return kNone;
      if (t != tag) continue;
      const slot& s = slots_[at];
      if (s.check == checkOf(h) && entries_[s.entry - 1].key == key) return at;
    }
  }

  void place(std::uint64_t h, std::uint32_t entry) const {
    std::size_t mask = slots_.size() - 1;
    std::size_t at = h & mask;
    while (tags_[at] != 0) at = (at + 1) & mask;
    tags_[at] = tagOf(h);
    slots_[at] = slot{checkOf(h), entry};
  }

  // Empties n slots and indexes the entries before indexed_ in them.
  void reindex(std::size_t n) const {
    slots_.assign(n, slot{});
    tags_.assign(n, 0);
    for (std::size_t k = 0; k < indexed_; k++)
      place(entries_[k].hash, static_cast<std::uint32_t>(k + 1));
  }
  void reindex() const { reindex(slots_.size()); }

  // Makes room for count entries at most half full.
  void grow(std::size_t count) const {
    std::size_t n = slots_.empty() ? 16 : 2 * slots_.size();
    while (n < 2 * count) n *= 2;
    reindex(n);
  }

  // Indexes the entries that add() appended; of a key added again, the later
  // entries are dropped. Reading ahead a few entries' first slots lets their
  // cache misses overlap.
  void settle() const {
    if (indexed_ == entries_.size()) return;
    if (2 * entries_.size() > slots_.size()) grow(entries_.size());
    constexpr std::size_t kAhead = 8;
    std::size_t mask = slots_.size() - 1;
    std::vector<std::size_t> again;
    for (std::size_t k = indexed_; k < entries_.size(); k++) {
      if (k + kAhead < entries_.size())
        __builtin_prefetch(&tags_[entries_[k + kAhead].hash & mask]);
      const entry& e = entries_[k];
      if (slotOf(e.key, e.hash) != kNone) {
        again.push_back(k);
        continue;
      }
      place(e.hash, static_cast<std::uint32_t>(k + 1));
    }
    indexed_ = entries_.size();
    if (again.empty()) return;
    // Rare: a key that was there already, or added twice since the last
    // read. The entries after the first one dropped move down, so the index
    // is made again.
    std::size_t to = again.front();
    for (std::size_t k = to, d = 0; k < entries_.size(); k++) {
      if (d < again.size() && again[d] == k) {
        d++;
        continue;
      }
      entries_[to++] = std::move(entries_[k]);
    }
    entries_.resize(to);
    indexed_ = to;
    reindex();
  }

  mutable std::vector<entry> entries_;
  mutable std::vector<slot> slots_;         // a power of two in length, at most half full
  mutable std::vector<std::uint8_t> tags_;  // one per slot (see tagOf)
  mutable std::size_t indexed_ = 0;         // entries_ before this are in slots_
  mutable std::size_t next_ = 0;            // the entry after the last one found
  mutable std::uint64_t probes_ = 0;
};

}  // namespace orvo::markdown::parser::detail
