#pragma once

// A window for the tests of shared-element flights: the real frame loop
// over a recording host, a fake clock and the text system's test engine.
// The view places the `pieces` absolutely in the root (or, with `overlay`,
// in the overlay root); each frame leaves the built nodes in `at` by key,
// valid until the next frame.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/motion/content_transition.h"
#include "orvo/ui/motion/match.h"
#include "orvo/ui/motion/transition.h"
#include "orvo/ui/style/color.h"

namespace orvo::text {
class System;
}

namespace orvo::ui {

struct piece {
  int key = 0;
  float x = 0, y = 0, w = 100, h = 100;
  Color bg;
  float radius = 0;
  std::optional<float> opacity;
  std::optional<Transform> turn;
  std::string text;  // a text element when not empty
  Color textColor{0, 0, 0, 255};
  bool morph = false;      // a content transition that morphs its text
  bool cached = false;     // painted through a kept layer
  bool underline = false;  // underlines its texts
  std::optional<ElementTransition> t;
  std::vector<piece> children;  // placed in flow, in a column
};

// A flying element: Match on key k, with Fly.
ElementTransition flying(int k, ElementTransition t = {});

class flightWindow {
 public:
  flightWindow();
  ~flightWindow();
  // Advances the clock by after and runs one full frame.
  void frame(std::chrono::milliseconds after = std::chrono::milliseconds(16));
  node* at(int key) const;
  // The root's children that are copies of old elements, in child order.
  std::vector<node*> copies() const;
  matches& manager() const;
  // The top-left corner where n is drawn (its committed transform applied).
  std::pair<float, float> drawn(const node& n) const;

  frametest::recordingHost host;
  base::FakeClock clock;
  std::unique_ptr<text::System> sys;
  std::unique_ptr<engine> rt;
  std::vector<piece> pieces;
  bool overlay = false;  // the pieces go into the overlay root
  bool disable = false;  // the view disables animations in its frames

 private:
  node* build(context& c, const piece& p, bool placed);
  std::map<int, node*> built_;
};

}  // namespace orvo::ui
