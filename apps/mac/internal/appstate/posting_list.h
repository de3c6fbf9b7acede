#pragma once

// PostingList: the documents of one word, ascending, as WordIndex keeps them.
// Documents are numbered in the order of the history they index, which grows
// at both ends: new records above every number held, pages of older history
// below them. So that a page put in front costs the page rather than the
// list, the list is two runs: a high one, a plain vector that grows upward,
// and a low one that grows downward into room kept below its first entry.
// When that room runs out the low run moves to a buffer of twice its size,
// so each entry put in front is moved once more on average, however long the
// high run is.
//
//   PostingList list;
//   list.Add(std::vector<uint32_t>{7, 9});  // the high run
//   list.Add(std::vector<uint32_t>{3, 5});  // the low run: 7 and 9 stay put
//   for (std::span<const uint32_t> run : list.Runs()) ...;  // 3 5, then 7 9
//
// Thread contract: a value; not synchronised.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kuvo::appstate {

class PostingList {
 public:
  size_t size() const { return lowSize() + high_.size(); }
  bool empty() const { return size() == 0; }
  // The lowest and highest document; the list must not be empty.
  uint32_t front() const { return lowSize() != 0 ? low_[lowAt_] : high_.front(); }
  uint32_t back() const { return high_.empty() ? low_.back() : high_.back(); }
  uint32_t operator[](size_t i) const {
    const size_t low = lowSize();
    return i < low ? low_[lowAt_ + i] : high_[i - low];
  }
  // The two runs, each ascending, the low one first; valid until the list
  // changes.
  std::array<std::span<const uint32_t>, 2> Runs() const {
    return {std::span<const uint32_t>(low_).subspan(lowAt_), std::span<const uint32_t>(high_)};
  }

  // Adds doc; false when it is held already.
  bool Insert(uint32_t doc) {
    if (high_.empty() ? lowSize() == 0 || low_.back() < doc : high_.back() < doc) {
      high_.push_back(doc);
      return true;
    }
    if (lowSize() != 0 && doc <= low_.back()) {
      auto at =
          std::lower_bound(low_.begin() + static_cast<std::ptrdiff_t>(lowAt_), low_.end(), doc);
      if (*at == doc) return false;
      low_.insert(at, doc);
      return true;
    }
    auto at = std::lower_bound(high_.begin(), high_.end(), doc);
    if (at != high_.end() && *at == doc) return false;
    high_.insert(at, doc);
    return true;
  }

  // Removes doc; false when it is not held. The entries moved to close the
  // gap are added to *moved when given.
  bool Erase(uint32_t doc, size_t* moved = nullptr) {
    const size_t held = size();
    const size_t shifted = EraseAll(std::span<const uint32_t>(&doc, 1));
    if (moved != nullptr) *moved += shifted;
    return size() != held;
  }

  // Removes the documents of `docs` (ascending, each once) that it holds,
  // in one pass over each run from the first of them rather than one pass
  // per document. Returns the entries moved to close the gaps.
  size_t EraseAll(std::span<const uint32_t> docs) {
    if (docs.empty() || empty()) return 0;
    // Documents numbered one after another (a timeline's entries, added
    // together) are one stretch of each run.
    if (docs.back() - docs.front() + 1 == docs.size()) {
      return eraseRange(low_, lowAt_, docs.front(), docs.back()) +
             eraseRange(high_, 0, docs.front(), docs.back());
    }
    return eraseFrom(low_, lowAt_, docs) + eraseFrom(high_, 0, docs);
  }

  // Adds documents, ascending and none held: above every one held they go
  // on the high run's end, below every one on the low run's front, and
  // among them the two runs are merged into one. Returns the entries written
  // or moved to do it, the low run's moves to a bigger buffer included.
  size_t Add(std::span<const uint32_t> docs) {
    if (docs.empty()) return 0;
    if (empty() || back() < docs.front()) {
      const size_t moved = high_.size() + docs.size() > high_.capacity() ? high_.size() : 0;
      high_.insert(high_.end(), docs.begin(), docs.end());
      return moved + docs.size();
    }
    if (docs.back() < front()) return prepend(docs);
    // A page among the documents held (not one history grows by): the runs
    // become one.
    std::vector<uint32_t> all;
    all.reserve(size() + docs.size());
    for (std::span<const uint32_t> run : Runs()) all.insert(all.end(), run.begin(), run.end());
    const auto held = static_cast<std::ptrdiff_t>(all.size());
    all.insert(all.end(), docs.begin(), docs.end());
    std::inplace_merge(all.begin(), all.begin() + held, all.end());
    high_ = std::move(all);
    low_.clear();
    lowAt_ = 0;
    return high_.size();
  }

 private:
  size_t lowSize() const { return low_.size() - lowAt_; }

  // Removes the documents first to last of run[from..]; returns the entries
  // moved.
  static size_t eraseRange(std::vector<uint32_t>& run, size_t from, uint32_t first, uint32_t last) {
    auto begin =
        std::lower_bound(run.begin() + static_cast<std::ptrdiff_t>(from), run.end(), first);
    auto end = std::upper_bound(begin, run.end(), last);
    if (begin == end) return 0;
    const auto moved = static_cast<size_t>(run.end() - end);
    run.erase(begin, end);
    return moved;
  }

  // Closes run[from..]'s gaps where the documents of docs were; the low run
  // shrinks from its end, which keeps its room below. Returns the entries
  // moved.
  static size_t eraseFrom(std::vector<uint32_t>& run, size_t from, std::span<const uint32_t> docs) {
    auto out =
        std::lower_bound(run.begin() + static_cast<std::ptrdiff_t>(from), run.end(), docs.front());
    auto gone = docs.begin();
    size_t moved = 0;
    for (auto in = out; in != run.end(); ++in) {
      gone = std::lower_bound(gone, docs.end(), *in);
      if (gone != docs.end() && *gone == *in) continue;
      if (out != in) {
        *out = *in;
        ++moved;
      }
      ++out;
    }
    run.erase(out, run.end());
    return moved;
  }

  size_t prepend(std::span<const uint32_t> docs) {
    const size_t held = lowSize();
    if (docs.size() <= lowAt_) {
      lowAt_ -= docs.size();
      std::copy(docs.begin(), docs.end(), low_.begin() + static_cast<std::ptrdiff_t>(lowAt_));
      return docs.size();
    }
    // Room below as large as the run will then be.
    const size_t room = held + docs.size();
    std::vector<uint32_t> grown(room + docs.size() + held);
    std::copy(docs.begin(), docs.end(), grown.begin() + static_cast<std::ptrdiff_t>(room));
    std::copy(low_.begin() + static_cast<std::ptrdiff_t>(lowAt_), low_.end(),
              grown.begin() + static_cast<std::ptrdiff_t>(room + docs.size()));
    low_ = std::move(grown);
    lowAt_ = room;
    return docs.size() + held;
  }

  std::vector<uint32_t> low_;  // the low run from lowAt_, room below it
  size_t lowAt_ = 0;
  std::vector<uint32_t> high_;
};

}  // namespace kuvo::appstate
