/*
 * Runs keyed boxes through whole frames on a fake clock and compares the boxes shown with worked
 * numbers. The usual path is two settled frames, a change to a card, one 16 ms frame that starts
 * the move, then longer frames that sample it. Nodes are rebuilt by each frame, so the tests fetch
 * them again with at() after frame(). Many tests loop over a table of rows, with a fresh harness
 * for each row so that no record carries over. The flip test and the end of the timing test need
 * no frames and call the helpers directly.
 */
#include "orvo/ui/motion/transition.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/motion/transition_test_support.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// The record of the element id of n.
transition* recordOf(const transitionHarness& h, const node* n) {
  // Null stands for three cases: no node, no transition store in the engine yet, or no record
  // under the node's id. The store owns the record, so the pointer is good only until the record
  // is dropped.
  if (n == nullptr || h.rt->transitions == nullptr) return nullptr;
  auto found = h.rt->transitions->trans.find(n->id);
  return found == h.rt->transitions->trans.end() ? nullptr : found->second.get();
}

// Two settled frames of the cards, then `change` and frames at 0, 100 and
// 200 ms after it; returns the card's x at those three.
std::array<float, 3> sampleMove(transitionHarness& h, const std::function<void()>& change,
                                const std::function<float(const node&)>& read) {
  // The box needs a settled position before the change, since one without a record has nothing to
  // glide from and would simply appear at its new place.
  h.frame(milliseconds(0));
  h.frame(milliseconds(16));
  change();
  std::array<float, 3> out{};
  // These 16 ms do not count towards the move: it starts in the frame that first lays out the
  // change, so the first sample still shows the old place unless the change jumps.
  h.frame(milliseconds(16));
  out[0] = read(*h.at(1));
  h.frame(milliseconds(100));
  out[1] = read(*h.at(1));
  h.frame(milliseconds(100));
  out[2] = read(*h.at(1));
  return out;
}

// Half way through 200 ms the default curve has covered 0.875 of the way, so a move from 0 to 50
// stands at 43.75, where the linear one stands at 25.
TEST(LayoutTransition, MovesAlongTheTiming) {
  struct row {
    const char* name;
    ElementTransition t;
    std::array<float, 3> x;  // NAN: strictly between the ends
  };
  const row rows[] = {
      {"default: 200 ms on EaseOut", {}, {0, 43.75f, 50}},
      {"Duration -1 jumps", {.Duration = milliseconds(-1)}, {50, 50, 50}},
      {"linear 200 ms",
       {.Animation = Animation{.Duration = milliseconds(200), .Ease = Linear}},
       {0, 25, 50}},
      {"the zero Animation is the default spring", {.Animation = Animation{}}, {0, NAN, NAN}},
  };
  for (const row& r : rows) {
    transitionHarness h;
    h.cards = {{.key = 1, .t = r.t}};
    auto x = sampleMove(
        h, [&] { h.cards[0].left = 50; }, [](const node& n) { return n.x; });
    for (size_t i = 0; i < 3; i++) {
      // NAN compares unequal to everything, itself included, so these cells have to be picked out
      // with isnan before any comparison.
      if (std::isnan(r.x[i])) {
        EXPECT_GT(x[i], 0) << r.name << " sample " << i;
        EXPECT_LT(x[i], 50) << r.name << " sample " << i;
      } else {
        EXPECT_NEAR(x[i], r.x[i], 1e-3) << r.name << " sample " << i;
      }
    }
  }
  // The spring's 500 ms explain the open cells of the last row above: 200 ms into the move it has
  // not arrived yet.
  transition spring;
  spring.t.Animation = Animation{};
  EXPECT_EQ(spring.duration(), milliseconds(500));
  // Assigning a whole new value also clears the Animation set before. A negative Duration reads as
  // zero from duration(), while animation() still hands on the negative value that marks a jump.
  spring.t = {.Duration = milliseconds(-1)};
  EXPECT_EQ(spring.duration(), base::Duration::zero());
  EXPECT_EQ(spring.animation().Duration, base::Duration(-1));
}

// The same 0.875 applies to each chosen group: the width reaches 100 + 0.875 * 100 = 187.5 and the
// height 20 + 0.875 * 20 = 37.5. A group left out has its final value at once, as the height of 40
// in the first row shows.
TEST(LayoutTransition, ChosenGroupsAnimateAndTheOthersJump) {
  struct row {
    const char* name;
    ElementTransition t;
    float w, h;  // 100 ms into a change from 100 x 20 to 200 x 40
  };
  const row rows[] = {
      {"Width alone", {.Width = true}, 187.5f, 40},
      {"Size", {.Size = true}, 187.5f, 37.5f},
      {"Position alone", {.Position = true}, 200, 40},
  };
  for (const row& r : rows) {
    transitionHarness h;
    h.cards = {{.key = 1, .t = r.t}};
    h.frame(milliseconds(0));
    h.frame(milliseconds(16));
    h.cards[0].w = 200;
    h.cards[0].h = 40;
    h.frame(milliseconds(16));
    h.frame(milliseconds(100));
    EXPECT_NEAR(h.at(1)->w, r.w, 1e-3) << r.name;
    EXPECT_NEAR(h.at(1)->h, r.h, 1e-3) << r.name;
  }
}

// Each cause strikes while the box is on its way and must finish the move in the very next frame.
// That frame lies 66 ms into the 200 ms, where an undisturbed move would be at about 35.
TEST(LayoutTransition, JumpsMidFlight) {
  struct row {
    const char* name;
    std::function<void(transitionHarness&)> cause;
  };
  const row rows[] = {
      {"window resize", [](transitionHarness& h) { h.host.windowSize.w = 500; }},
      {"DisableAnimations", [](transitionHarness& h) { h.rt->instantFrame = h.rt->frame + 1; }},
      {"reduced motion", [](transitionHarness& h) { h.reduceMotion(true); }},
  };
  for (const row& r : rows) {
    transitionHarness h;
    h.cards = {{.key = 1, .t = ElementTransition{}}};
    h.frame(milliseconds(0));
    h.frame(milliseconds(16));
    h.cards[0].left = 50;
    h.frame(milliseconds(16));
    h.frame(milliseconds(50));
    // Guards the row: had the box arrived already, the checks below would pass without any jump.
    ASSERT_LT(h.at(1)->x, 50) << r.name;
    r.cause(h);
    h.frame(milliseconds(16));
    EXPECT_EQ(h.at(1)->x, 50) << r.name;
    // Reaching 50 is not enough; the record must also have no group left in motion, or later
    // frames would go on animating.
    EXPECT_EQ(recordOf(h, h.at(1))->moving, 0) << r.name;
  }
}

// Card 2 joins in the second frame, below or beside card 1, which is 100 x 20. Its resting place
// is therefore y 20 in a column and x 100 in a row, and the table gives the box of its first
// frame. A Y of 20 starts it at 20 + 20 = 40, and an XPercent of -100 at 0 - 200 = -200, its own
// width to the left.
TEST(LayoutTransition, EntersUnderAnExistingParent) {
  struct row {
    const char* name;
    Motion m;
    bool reduce = false, rowParent = false, newParent = false;
    float x = 0, y = 20, w = 200, h = 20;  // the first shown box
    float opacity = 1;                     // 1: not set
    bool clips = false;
  };
  const row rows[] = {
      {"fade and move", {.Y = 20}, false, false, false, 0, 40, 200, 20, 0},
      {"under a new parent nothing enters", {.Y = 20}, false, false, true},
      {"XPercent -100 from one width to the left",
       {.XPercent = -100, .Opacity = 1},
       false,
       false,
       false,
       -200},
      {"reduced: only the fade", {.Y = 20}, true, false, false, 0, 20, 200, 20, 0},
      {"reduced: no fade, no enter", {.Y = 20, .Opacity = 1}, true},
      {"reduced: a collapse does not run", {.Collapse = true}, true},
      {"collapse in a column grows the height",
       {.Opacity = 1, .Collapse = true},
       false,
       false,
       false,
       0,
       20,
       200,
       0,
       1,
       true},
      {"collapse in a row grows the width",
       {.Opacity = 1, .Collapse = true},
       false,
       true,
       false,
       100,
       0,
       0,
       20,
       1,
       true},
  };
  for (const row& r : rows) {
    transitionHarness h;
    h.reduceMotion(r.reduce);
    h.row = r.rowParent;
    // Without the column in the first frame, the parent is as new as card 2 in the second one,
    // which is what keeps the enter motion from running.
    h.buildColumn = !r.newParent;
    h.cards = {{.key = 1}};
    h.frame(milliseconds(0));
    h.buildColumn = true;
    h.cards.push_back({.key = 2, .w = 200, .t = ElementTransition{.Enter = r.m}});
    h.frame(milliseconds(16));
    node* n = h.at(2);
    EXPECT_NEAR(n->x, r.x, 1e-3) << r.name;
    EXPECT_NEAR(n->y, r.y, 1e-3) << r.name;
    EXPECT_NEAR(n->w, r.w, 1e-3) << r.name;
    EXPECT_NEAR(n->h, r.h, 1e-3) << r.name;
    // opacity carries a meaning only while opacitySet is true, so an unset one is read as fully
    // opaque.
    EXPECT_EQ(n->opacitySet ? n->opacity : 1, r.opacity) << r.name;
    EXPECT_EQ((n->flags & (kFlagClipX | kFlagClipY)) != 0, r.clips) << r.name;
    // The default 200 ms are over here. The enter motion must leave no trace: the full height is
    // back and the opacity is unset again, not set to 1.
    h.frame(milliseconds(200));
    n = h.at(2);
    EXPECT_EQ(n->h, 20) << r.name << ": at rest";
    EXPECT_FALSE(n->opacitySet) << r.name << ": at rest";
  }
}

// An axis is mirrored only where placed differs from attach on that axis, and then both its points
// and its percentage change sign. After a horizontal flip X goes from 5 to -5 and XPercent from
// -100 to 100, while Y stays 7.
TEST(LayoutTransition, FlipMirrorsTheFlippedAxes) {
  node n;
  n.attach = packAttachment(6, 0);
  const Motion m{.X = 5, .Y = 7, .XPercent = -100, .YPercent = 10, .Flip = true};
  EXPECT_EQ(mirrored(m, n).XPercent, -100) << "not placed: no flip";
  n.placed = n.attach;
  EXPECT_EQ(mirrored(m, n).X, 5) << "placed as asked";
  n.placed = flipped(n.attach, /*horizontal=*/true, /*vertical=*/false);
  EXPECT_EQ(mirrored(m, n).XPercent, 100);
  EXPECT_EQ(mirrored(m, n).X, -5);
  EXPECT_EQ(mirrored(m, n).Y, 7);
  n.placed = flipped(n.attach, /*horizontal=*/false, /*vertical=*/true);
  EXPECT_EQ(mirrored(m, n).Y, -7);
  EXPECT_EQ(mirrored(m, n).YPercent, -10);
  EXPECT_EQ(mirrored(m, n).X, 5);
}

// The card registers its transition while it is built, and extra registers a second one on the
// same node later in the same pass. The first frame after the move tells which one counts: 0 for a
// glide that has just begun, 50 for a jump.
TEST(LayoutTransition, TheLastRegistrationOfAFrameWins) {
  struct row {
    const char* name;
    ElementTransition first, second;
    float x;  // right after the move
  };
  const row rows[] = {
      {"a jump, then the default", {.Duration = milliseconds(-1)}, {}, 0},
      {"the default, then a jump", {}, {.Duration = milliseconds(-1)}, 50},
  };
  for (const row& r : rows) {
    transitionHarness h;
    h.cards = {{.key = 1, .t = r.first}};
    h.extra = [&](context&) { registerTransition(*h.at(1), r.second); };
    h.frame(milliseconds(0));
    h.frame(milliseconds(16));
    h.cards[0].left = 50;
    h.frame(milliseconds(16));
    EXPECT_EQ(h.at(1)->x, r.x) << r.name;
  }
}

// The child is still built under a hidden parent, so at(10) stays non-null and a null record
// really means a dropped one. The state's trec points at the record the store owns, so both must
// go together or trec would dangle.
TEST(LayoutTransition, AHiddenParentDropsTheRecord) {
  transitionHarness h;
  h.cards = {{.key = 1, .children = {{.key = 10, .t = ElementTransition{}}}}};
  h.frame(milliseconds(0));
  h.frame(milliseconds(16));
  ASSERT_NE(recordOf(h, h.at(10)), nullptr);
  EXPECT_EQ(h.at(10)->st->trec, recordOf(h, h.at(10)));
  h.cards[0].hidden = true;
  h.frame(milliseconds(16));
  EXPECT_EQ(recordOf(h, h.at(10)), nullptr);
  EXPECT_EQ(h.at(10)->st->trec, nullptr);
  h.cards[0].hidden = false;
  // The new margin arrives in the frame that shows the child again. A kept record would start a
  // glide from 0 here.
  h.cards[0].children[0].left = 50;
  h.frame(milliseconds(16));
  EXPECT_EQ(h.at(10)->x, 50) << "fresh again: no glide from the old box";
}

// Both the element's answer and the engine's animating flag must rise with the move and fall after
// it; 250 ms is past the default 200 ms.
TEST(LayoutTransition, TransitioningWhileAGroupMoves) {
  transitionHarness h;
  h.cards = {{.key = 1, .t = ElementTransition{}}};
  h.frame(milliseconds(0));
  h.frame(milliseconds(16));
  EXPECT_FALSE(transitioning(*h.at(1)));
  h.cards[0].left = 50;
  h.frame(milliseconds(16));
  EXPECT_TRUE(transitioning(*h.at(1)));
  EXPECT_TRUE(h.rt->animating);
  h.frame(milliseconds(250));
  EXPECT_FALSE(transitioning(*h.at(1)));
  EXPECT_FALSE(h.rt->animating);
}

// The negative mass passes through two settled frames unnoticed, because the spring is first used
// when the box has to move. The dying frame runs in a child process, so this process never sees
// its effects.
TEST(LayoutTransitionDeathTest, BadSpringOptionsStopWhenUsed) {
  transitionHarness h;
  h.cards = {{.key = 1, .t = ElementTransition{.Animation = Animation{.Spring = {.Mass = -1}}}}};
  h.frame(milliseconds(0));
  h.frame(milliseconds(16));
  h.cards[0].left = 50;
  EXPECT_DEATH(h.frame(milliseconds(16)), "ui: spring options must not be negative");
}

}  // namespace
}  // namespace orvo::ui
