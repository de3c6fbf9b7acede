#pragma once

// The paragraph height tree of a text area: a binary indexed (Fenwick) tree
// over the paragraphs holding the sums of measured heights and the counts of
// paragraphs not measured yet, each of which counts as `est`. It answers the
// top of a paragraph and the paragraph at a height in O(log P), and takes one
// paragraph's change in O(log P), so that a 20,000-paragraph area types and
// scrolls without summing every height.
//
// Tree entry i (1 to P) stands for paragraph i-1 and covers the lowbit(i)
// paragraphs that end with it; entry 0 stays 0.
// Thread contract: UI thread only, owned by its text area.

#include <cstdint>
#include <utility>
#include <vector>

namespace orvo::ui {

struct paragraph;

struct heights {
  std::vector<double> measured;
  std::vector<int32_t> unknown;
  // The height assumed for each unmeasured paragraph.
  double est = 0;

  // Rebuilds the tree from the paragraphs' cached heights (0: not measured).
  void reset(const std::vector<paragraph>& paras);
  // The y of paragraph p's top; top(P) is the whole text's height.
  double top(int p) const;
  // The measured heights and the count of unmeasured paragraphs before p.
  std::pair<double, int64_t> sums(int p) const;
  // The last paragraph whose top is at most y (0 below the text, the last
  // paragraph beyond it; 0 without paragraphs).
  int at(double y) const;
  // Adds dh to paragraph p's measured height and du to its unmeasured count.
  void add(int p, double dh, int du);

  int count() const { return measured.empty() ? 0 : static_cast<int>(measured.size()) - 1; }
};

}  // namespace orvo::ui
