#pragma once

// Frames of the real engine (build, layout with its transitions and exits,
// commit, paint) over a recording host and a fake clock, for the tests of
// layout transitions, exits and colour fades. The view is a column of
// keyed boxes described by `cards`; each frame leaves the built nodes in
// `built` by key, valid until the next frame.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/motion/transition.h"

namespace orvo::ui {

// One box of the column.
struct card {
  int key = 0;
  float w = 100, h = 20;
  float left = 0;  // left margin
  Color bg;
  std::vector<shadow> shadows;
  std::optional<ElementTransition> t;
  std::vector<card> children;
  bool hidden = false;
  bool focusable = false;
};

class transitionHarness {
 public:
  transitionHarness();
  // Advances the clock by after and runs one full frame.
  void frame(std::chrono::milliseconds after);
  // The parent column of the cards, as built in the last frame.
  node* column() const { return column_; }
  // The card built under key in the last frame; null when it was not.
  node* at(int key) const;
  // The ghosts attached to the column in the last frame, in child order.
  std::vector<node*> ghosts() const;
  void reduceMotion(bool on);

  frametest::recordingHost host;
  base::FakeClock clock;
  std::unique_ptr<engine> rt;
  std::vector<card> cards;
  bool row = false;                     // the column lays its cards out as a row
  bool buildColumn = true;              // false: the column is not built at all
  std::optional<Motion> childExit;      // the column's ChildExit
  std::function<void(context&)> extra;  // runs after the cards

 private:
  void buildCard(context& c, const card& k);
  node* column_ = nullptr;
  std::map<int, node*> built_;
};

}  // namespace orvo::ui
