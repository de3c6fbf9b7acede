/*
 * Drives a harness of stacked cards frame by frame and checks what becomes of a card that is no
 * longer built. The usual path is to settle the cards, change the card list, run one frame that
 * starts the exits, then run timed frames and read the ghosts, the transition records and the
 * engine's state. Changing the list has no effect until the next frame, so expected positions and
 * opacities are measured from that removal frame.
 */
#include "orvo/ui/motion/exit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/motion/transition_test_support.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// Sets only Y, yet the expected values include a fade to 0: at progress 0.875 a card from y 20
// shows y 28.75 and opacity 0.125.
const Motion kFadeDown{.Y = 10};

// A null record table counts as having no record.
bool hasRecord(const transitionHarness& h, uint64_t id) {
  return h.rt->transitions != nullptr && h.rt->transitions->trans.contains(id);
}

// Three settled 100 x 20 cards with keys 1, 2, 3 and the transition t.
void threeCards(transitionHarness& h, const ElementTransition& t) {
  // The cards stack from y 0, so key 2 rests at y 20 and key 3 at y 40; later expectations build
  // on these positions.
  h.cards = {{.key = 1, .t = t}, {.key = 2, .t = t}, {.key = 3, .t = t}};
  h.frame(milliseconds(0));
  h.frame(milliseconds(16));
}

// Edits only the list; the element leaves in the next frame.
void removeKey(transitionHarness& h, int key) {
  std::erase_if(h.cards, [&](const card& k) { return k.key == key; });
}

// The opacity field counts only when opacitySet is true; without it a node is opaque.
float shownOpacity(const node* n) { return n->opacitySet ? n->opacity : 1; }

TEST(Exit, AnElementWithoutExitGoesAtOnce) {
  transitionHarness h;
  threeCards(h, {});
  // The id is taken while the card is still built, since afterwards there is no live card to ask.
  uint64_t id = h.at(2)->id;
  removeKey(h, 2);
  h.frame(milliseconds(16));
  EXPECT_TRUE(h.ghosts().empty());
  EXPECT_FALSE(hasRecord(h, id));
}

TEST(Exit, AGhostFadesAndMovesBeneathItsLiveSiblings) {
  transitionHarness h;
  threeCards(h, {.Exit = kFadeDown});
  uint64_t id = h.at(2)->id;
  removeKey(h, 2);
  h.frame(milliseconds(16));
  ASSERT_EQ(h.ghosts().size(), 1u);
  node* g = h.ghosts()[0];
  // The ghost keeps the element's id, which is also the key of its transition record.
  EXPECT_EQ(g->id, id);
  EXPECT_EQ(g->leaving, 1);
  EXPECT_TRUE(h.column()->ghosts);
  EXPECT_TRUE(g->ghostCopy);
  EXPECT_EQ(g->y, 20);
  // The removal frame shows the exit at progress 0: the old place and full opacity.
  EXPECT_EQ(shownOpacity(g), 1);
  EXPECT_EQ(h.rt->transitions->trans.at(h.at(3)->id)->target.y, 20)
      << "the siblings are laid out without it at once (and glide there)";
  EXPECT_TRUE(h.rt->animating);
  h.frame(milliseconds(100));
  g = h.ghosts().at(0);
  // Progress is 0.875 after 100 ms: 10 * 0.875 = 8.75 down, and 1 - 0.875 = 0.125 opacity.
  EXPECT_NEAR(g->y, 20 + 8.75f, 1e-3);
  EXPECT_NEAR(shownOpacity(g), 0.125f, 1e-3);
  // At 200 ms the exit has run, and the ghost, its record and the parent's ghosts mark must go in
  // the same frame.
  h.frame(milliseconds(100));
  EXPECT_TRUE(h.ghosts().empty());
  EXPECT_FALSE(hasRecord(h, id));
  EXPECT_FALSE(h.column()->ghosts);
}

TEST(Exit, GhostsFollowTheirOldOrder) {
  transitionHarness h;
  threeCards(h, {.Exit = kFadeDown});
  uint64_t first = h.at(1)->id, third = h.at(3)->id;
  // Keeping only the middle card makes ghosts on both sides of a live one, so an order taken from
  // the live list would not do.
  h.cards = {{.key = 2, .t = ElementTransition{.Exit = kFadeDown}}};
  h.frame(milliseconds(16));
  std::vector<node*> ghosts = h.ghosts();
  ASSERT_EQ(ghosts.size(), 2u);
  EXPECT_EQ(ghosts[0]->id, first);
  EXPECT_EQ(ghosts[1]->id, third);
  EXPECT_EQ(h.column()->first, h.at(2)) << "attached after the live children";
}

// Each row changes the timing or the environment, then states whether a ghost appears and, if so,
// its y and opacity 100 ms after the removal frame.
TEST(Exit, TimingAndWhatStopsAnExit) {
  struct row {
    const char* name;
    ElementTransition t;
    std::function<void(transitionHarness&)> before;  // before the removal frame
    bool ghost;
    float y = 0, opacity = 0;  // 100 ms in
  };
  auto none = [](transitionHarness&) {};
  // The Linear row reaches y 25 and opacity 0.5, half of the way, so its run lasts 200 ms. The
  // eased rows stand at 0.875 at the same moment.
  const row rows[] = {
      {"default timing", {.Exit = kFadeDown}, none, true, 28.75f, 0.125f},
      {"ExitDuration -1", {.ExitDuration = milliseconds(-1), .Exit = kFadeDown}, none, false},
      {"ExitDuration 0 with ExitEase: the layout duration, eased",
       {.ExitEase = Linear, .Exit = kFadeDown},
       none,
       true,
       25,
       0.5f},
      {"DisableAnimations",
       {.Exit = kFadeDown},
       [](transitionHarness& h) { h.rt->instantFrame = h.rt->frame + 1; },
       false},
      {"a window resize still lets it leave",
       {.Exit = kFadeDown},
       [](transitionHarness& h) { h.host.windowSize.w = 500; },
       true,
       28.75f,
       0.125f},
      {"reduced: only the fade",
       {.Exit = kFadeDown},
       [](transitionHarness& h) { h.reduceMotion(true); },
       true,
       20,
       0.125f},
      {"reduced: a collapse goes at once",
       {.Exit = Motion{.Collapse = true}},
       [](transitionHarness& h) { h.reduceMotion(true); },
       false},
      {"reduced: neither fade nor blur goes at once",
       {.Exit = Motion{.Y = 10, .Opacity = 1}},
       [](transitionHarness& h) { h.reduceMotion(true); },
       false},
  };
  // A new harness for each row keeps reduced motion, window size and instant frames from reaching
  // the next one.
  for (const row& r : rows) {
    transitionHarness h;
    threeCards(h, r.t);
    removeKey(h, 2);
    r.before(h);
    h.frame(milliseconds(16));
    ASSERT_EQ(h.ghosts().size(), r.ghost ? 1u : 0u) << r.name;
    if (!r.ghost) continue;
    h.frame(milliseconds(100));
    EXPECT_NEAR(h.ghosts().at(0)->y, r.y, 1e-3) << r.name;
    EXPECT_NEAR(shownOpacity(h.ghosts()[0]), r.opacity, 1e-3) << r.name;
  }
}

TEST(Exit, ChildExitReplacesTheMotionOfChildrenWithAnExit) {
  transitionHarness h;
  h.cards = {{.key = 1, .t = ElementTransition{.Exit = kFadeDown}},
             {.key = 2, .t = ElementTransition{}}};
  // Opacity 1 takes the fade out of the parent's motion, so a fading ghost would reveal that the
  // card's own exit was used.
  h.childExit = Motion{.X = 40, .Opacity = 1};
  h.frame(milliseconds(0));
  h.frame(milliseconds(16));
  h.cards.clear();
  h.frame(milliseconds(16));
  ASSERT_EQ(h.ghosts().size(), 1u) << "the card without Exit went at once";
  h.frame(milliseconds(100));
  // 40 * 0.875 = 35 sideways, with none of the card's own Y offset.
  EXPECT_NEAR(h.ghosts()[0]->x, 35, 1e-3);
  EXPECT_EQ(h.ghosts()[0]->y, 0);
  EXPECT_EQ(shownOpacity(h.ghosts()[0]), 1);
}

TEST(Exit, AParentLeavesWithACopyOfItsChild) {
  transitionHarness h;
  const ElementTransition t{.Exit = kFadeDown};
  // Parent and child both register an exit, but only the parent may become a ghost of its own.
  h.cards = {{.key = 1, .t = t, .children = {{.key = 10, .t = t}}}, {.key = 2}};
  h.frame(milliseconds(0));
  h.frame(milliseconds(16));
  uint64_t child = h.at(10)->id;
  h.cards.erase(h.cards.begin());
  h.frame(milliseconds(16));
  ASSERT_EQ(h.ghosts().size(), 1u);
  node* copy = h.ghosts()[0]->first;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->id, child);
  EXPECT_TRUE(copy->ghostCopy);
  // Only the root of a ghost is marked as leaving; the nodes copied below it are not.
  EXPECT_EQ(copy->leaving, 0);
  EXPECT_FALSE(hasRecord(h, child)) << "its parent is gone: the child's own exit cannot run";
}

TEST(Exit, AnElementAddedBackReturnsFromItsFadedState) {
  transitionHarness h;
  threeCards(h, {.Exit = kFadeDown});
  std::vector<card> all = h.cards;
  removeKey(h, 2);
  h.frame(milliseconds(16));
  h.frame(milliseconds(100));
  h.cards = all;
  h.frame(milliseconds(16));
  EXPECT_TRUE(h.ghosts().empty());
  // The exit had reached 0.125, so one frame of return stays below 0.5; a card built anew at rest
  // would show 1.
  EXPECT_LT(shownOpacity(h.at(2)), 0.5f) << "from where the exit had taken it";
  EXPECT_GT(h.at(2)->y, 20);
  h.frame(milliseconds(250));
  EXPECT_EQ(shownOpacity(h.at(2)), 1);
  EXPECT_EQ(h.at(2)->y, 20);
}

TEST(Exit, AGhostIsNeitherModalNorInteractive) {
  transitionHarness h;
  threeCards(h, {.Exit = kFadeDown});
  h.cards[1].focusable = true;
  h.extra = [&](context&) {
    // This also runs in frames without card 2, hence the null check.
    if (node* n = h.at(2)) n->flags |= kFlagModal;
  };
  h.frame(milliseconds(16));
  removeKey(h, 2);
  h.frame(milliseconds(16));
  ASSERT_EQ(h.ghosts().size(), 1u);
  const node& g = *h.ghosts()[0];
  EXPECT_EQ(g.flags & (kFlagModal | kFlagFocusable), 0u);
  EXPECT_TRUE(g.ignoreInput);
  EXPECT_FALSE(g.rare().inputFn);
  EXPECT_EQ(h.rt->modal, 0u);
}

TEST(Exit, AnEnteringSiblingWaitsForTheGhostsAndGetsItsFocusBack) {
  transitionHarness h;
  threeCards(h, {.Exit = kFadeDown});
  removeKey(h, 2);
  h.cards.push_back(
      {.key = 4, .t = ElementTransition{.Enter = Motion{}, .AfterExits = true}, .focusable = true});
  h.frame(milliseconds(16));
  ASSERT_EQ(h.ghosts().size(), 1u);
  EXPECT_NE(h.at(4)->flags & kFlagInvisible, 0u);
  // Cards 1 and 3 fill 0 to 40, so the hidden card already holds the next place.
  EXPECT_EQ(h.at(4)->y, 40) << "its space is taken at once";
  uint64_t id = h.at(4)->id;
  // Focus is set by hand on the hidden card; the next frame must take it away yet remember it for
  // the card's return.
  h.rt->focused = id;
  h.frame(milliseconds(16));
  EXPECT_NE(h.at(4)->flags & kFlagInvisible, 0u);
  EXPECT_EQ(h.rt->focused, 0u) << "no focus while it cannot be seen";
  h.frame(milliseconds(200));
  EXPECT_TRUE(h.ghosts().empty());
  EXPECT_EQ(h.at(4)->flags & kFlagInvisible, 0u);
  EXPECT_EQ(shownOpacity(h.at(4)), 0) << "then it enters";
  EXPECT_EQ(h.rt->focused, id) << "and gets its focus back";
  h.frame(milliseconds(250));
  EXPECT_EQ(shownOpacity(h.at(4)), 1);
}

TEST(Exit, ALeavingElementKeepsItsLocalValuesOpenUntilItsGhostGoes) {
  transitionHarness h;
  threeCards(h, {.Exit = kFadeDown});
  int closed = 0;
  // Added straight to the element's state, so the counter shows when, and how often, the close
  // function runs.
  h.at(2)->st->closes.push_back([&] {
    closed++;
    return base::Error();
  });
  removeKey(h, 2);
  h.frame(milliseconds(16));
  h.frame(milliseconds(16));
  EXPECT_EQ(closed, 0) << "held while the ghost shows";
  h.frame(milliseconds(250));
  // One more frame leaves time for the released close function to run; a count of 1 also rules out
  // a second call.
  h.frame(milliseconds(16));
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace orvo::ui
