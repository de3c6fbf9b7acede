// Shared-element flights on the real frame loop with a fake clock. Unless
// a case says otherwise, element A (key 1) sits at (20, 20), 100 x 100, and
// is replaced in the next frame by element B (key 2) at (220, 120); both
// carry match key 7. Flights take the default 200 ms on EaseOut, whose
// value at x is 1 - (1 - x)^3.

#include "orvo/ui/motion/match.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "orvo/internal/raster/image.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/motion/match_test_support.h"
#include "orvo/ui/motion/text_morph.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

constexpr Color kMatchBlue{37, 99, 235, 255};
constexpr Color kMatchRed{220, 38, 38, 255};

float eased(float x) { return 1 - (1 - x) * (1 - x) * (1 - x); }
// The opacity field counts only when opacitySet is true; an element that never set one is opaque.
float opacityOf(const node* n) { return n->opacitySet ? n->opacity : 1; }

// A has no radius and B has 20, so a radius strictly between the two on B can only come from
// mixing the looks of both.
piece pieceA(const ElementTransition& t) {
  return {.key = 1, .x = 20, .y = 20, .bg = kMatchBlue, .t = t};
}
piece pieceB(const ElementTransition& t) {
  return {.key = 2, .x = 220, .y = 120, .bg = kMatchRed, .radius = 20, .t = t};
}

// Shows A for two frames, then B instead.
void replaceAByB(flightWindow& w, const ElementTransition& a, const ElementTransition& b) {
  w.pieces = {pieceA(a)};
  w.frame();
  w.frame();
  w.pieces = {pieceB(b)};
  w.frame();
}

TEST(Flight, ALiftedFlightCrossFadesWithTheOldElementsCopy) {
  flightWindow w;
  replaceAByB(w, flying(7), flying(7));
  ASSERT_EQ(w.copies().size(), 1u);
  EXPECT_TRUE(w.at(2)->lift);
  // The flight's first frame stands at p = 0: B is already laid out for (220, 120), yet must be
  // drawn at A's corner, or it would flash at its destination for one frame.
  EXPECT_EQ(w.drawn(*w.at(2)), std::make_pair(20.0f, 20.0f));
  EXPECT_EQ(opacityOf(w.at(2)), 0) << "it fades in under the copy";
  EXPECT_EQ(opacityOf(w.copies()[0]), 1);

  struct sample {
    int after;  // ms since the previous sample
    float x;    // time fraction of the flight
    float copyOpacity;
  };
  // Half way is p = 0.5 (x = 0.206); at p = 0.95 (x = 0.632) the copy is gone.
  const sample samples[] = {{30, 0.15f, 1}, {70, 0.5f, (0.875f - 0.5f) / 0.45f}, {40, 0.7f, 1}};
  for (const sample& s : samples) {
    // The steps add up to 30, 100 and 140 ms of the 200, which gives x = 0.15, 0.5 and 0.7.
    w.frame(milliseconds(s.after));
    SCOPED_TRACE(::testing::Message() << "at x = " << s.x);
    float p = eased(s.x);
    node* b = w.at(2);
    ASSERT_EQ(w.copies().size(), 1u);
    node* copy = w.copies()[0];
    auto [bx, by] = w.drawn(*b);
    EXPECT_NEAR(bx, 20 + 200 * p, 1e-3);
    EXPECT_NEAR(by, 20 + 100 * p, 1e-3);
    EXPECT_NEAR(w.drawn(*copy).first, bx, 1e-3) << "the copy travels along";
    // The copy stays opaque up to p = 0.5 and is gone from p = 0.95 on. The three samples give q =
    // 0 (clamped), (0.875 - 0.5) / 0.45 = 0.833 and 1 (clamped), so the copy's opacity is 1, 0.167
    // and 0.
    float q = std::clamp((p - 0.5f) / 0.45f, 0.0f, 1.0f);
    EXPECT_NEAR(opacityOf(copy), 1 - q, 1e-4);
    // B fades in along a quarter circle that reaches 1 at p = 0.5, just where the copy starts to
    // fade, so one of the two is opaque from then on until B stands alone. At p = 0.386, u =
    // -0.228 and the opacity is 0.974.
    float u = std::min(2 * p, 1.0f) - 1;
    EXPECT_NEAR(opacityOf(b), std::sqrt(1 - u * u), 1e-4);
    EXPECT_NEAR(b->radius[0], 20 * p, 1e-3) << "its look goes from A's to its own";
    EXPECT_TRUE(b->lift && copy->lift);
    EXPECT_EQ(b->x, std::round(b->x)) << "laid out on the pixel grid, the rest in its transform";
  }

  // This brings the total to 200 ms, the full length. The box and radius are compared exactly from
  // here on, because a landed element must carry its own values and no rounding left over from the
  // mix.
  w.frame(milliseconds(60));
  node* b = w.at(2);
  EXPECT_FALSE(b->lift);
  EXPECT_EQ(std::make_pair(b->x, b->y), std::make_pair(220.0f, 120.0f));
  EXPECT_EQ(b->radius[0], 20);
  EXPECT_TRUE(w.copies().empty());
  EXPECT_TRUE(w.manager().flights.empty());
  EXPECT_FALSE(b->st->trec->matching);
}

// The copy of a flying text leaves its ancestors behind and keeps the style
// it had from them, the decorations that few elements set included.
TEST(Flight, AFlyingTextsCopyKeepsTheStyleItInherited) {
  flightWindow w;
  piece text{.key = 1, .w = 100, .h = 30, .text = "cat", .t = flying(7)};
  // The underline is set on the parent box and not on the text. The next view drops both, so the
  // copy can show it only if the inherited style was written onto the copy itself.
  w.pieces = {{.key = 10, .x = 20, .y = 20, .h = 30, .underline = true, .children = {text}}};
  w.frame();
  w.frame();
  w.pieces = {{.key = 2, .x = 200, .w = 100, .h = 30, .text = "dog", .t = flying(7)}};
  w.frame();
  ASSERT_EQ(w.copies().size(), 1u);
  textStyle style = resolvedText(*w.copies()[0]);
  // Both the set bit and the value count: without the bit, the style would read as not given and a
  // new ancestor's could take its place.
  EXPECT_NE(style.set & kTextUnderline, 0u);
  EXPECT_TRUE(style.underline);
  EXPECT_EQ(style.color, (Color{0, 0, 0, 255}));
}

// Without Fly the layout box itself moves, with fractions and no transform: at 30 ms x is 20 + 200
// * 0.386 = 97.2. B is seen with its own look from the first frame, since there is no copy to fade
// against.
TEST(Flight, AMatchWithoutFlyAnimatesTheBoxInPlace) {
  flightWindow w;
  ElementTransition match{.Match = Key(7)};
  replaceAByB(w, match, match);
  w.frame(milliseconds(30));
  node* b = w.at(2);
  EXPECT_NEAR(b->x, 20 + 200 * eased(0.15f), 1e-3);
  EXPECT_NEAR(b->y, 20 + 100 * eased(0.15f), 1e-3);
  EXPECT_FALSE(b->lift);
  EXPECT_TRUE(w.copies().empty());
  EXPECT_FALSE(b->opacitySet);
  EXPECT_EQ(b->radius[0], 20) << "no look is mixed";
  EXPECT_TRUE(w.manager().lifted.empty());
}

// B shows at its own box at once: nothing lifted, no copy, no flight.
void expectNoFlight(flightWindow& w) {
  node* b = w.at(2);
  EXPECT_EQ(std::make_pair(b->x, b->y), std::make_pair(220.0f, 120.0f));
  EXPECT_FALSE(b->lift);
  EXPECT_TRUE(w.copies().empty());
  EXPECT_TRUE(w.manager().flights.empty());
}

TEST(Flight, NoFlightStarts) {
  struct scenario {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; whatever a scenario
    // needs it sets on the window it is given.
    void (*run)(flightWindow& w);
  };
  const scenario scenarios[] = {
      {"reduced motion",
       [](flightWindow& w) {
         w.rt->prefs.ReduceMotion = true;
         replaceAByB(w, flying(7), flying(7));
       }},
      {"an instant frame",
       [](flightWindow& w) {
         w.pieces = {pieceA(flying(7))};
         w.frame();
         // The view marks its frame as instant while it is being built, so this must be set before
         // the frame in which B appears.
         w.disable = true;
         w.pieces = {pieceB(flying(7))};
         w.frame();
       }},
      {"a key no element carried for two frames",
       [](flightWindow& w) {
         w.pieces = {pieceA(flying(7))};
         w.frame();
         // A key's record outlives its last element by one frame. Two empty frames are therefore
         // needed to drop it; after a single one B would still find A's box and fly.
         w.pieces = {};
         w.frame();
         w.frame();
         w.pieces = {pieceB(flying(7))};
         w.frame();
       }},
      {"a jump: a negative Duration starts and ends in one frame",
       [](flightWindow& w) {
         replaceAByB(w, flying(7), flying(7, {.Duration = base::Duration(-1)}));
       }},
      {"a running flight under reduced motion",
       [](flightWindow& w) {
         replaceAByB(w, flying(7), flying(7));
         // Makes sure there is a flight to stop, otherwise the case would pass without testing
         // anything. A failing ASSERT leaves only this lambda, and expectNoFlight still runs
         // afterwards.
         ASSERT_EQ(w.manager().flights.size(), 1u);
         w.rt->prefs.ReduceMotion = true;
         w.frame();
       }},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    flightWindow w;
    s.run(w);
    expectNoFlight(w);
  }
}

// The alpha of the rendered last frame at a point.
uint8_t alphaAt(const flightWindow& w, float x, float y) {
  raster::Image img =
      raster::NewImage(static_cast<int>(w.rt->scene.Width), static_cast<int>(w.rt->scene.Height));
  raster::Render(&img, w.rt->scene);
  return img.At(static_cast<int>(x), static_cast<int>(y))[3];
}

TEST(Flight, LiftedElementsOfTheOverlayArePaintedAboveTheirOwnLayer) {
  flightWindow w;
  w.overlay = true;
  replaceAByB(w, flying(7), flying(7));
  w.frame(milliseconds(100));
  node* b = w.at(2);
  ASSERT_TRUE(b->lift);
  const matches& m = w.manager();
  // The order of this list matters: the copy comes first and B second, so B is painted over it.
  ASSERT_EQ(m.lifted.size(), 2u);
  EXPECT_EQ(m.lifted[1].e, b);
  EXPECT_EQ(m.lifted[1].layer, b) << "B is a layer of the overlay itself";
  EXPECT_EQ(m.lifted[0].layer, b) << "the copy is painted with B's layer, under B";

  raster::Image img =
      raster::NewImage(static_cast<int>(w.rt->scene.Width), static_cast<int>(w.rt->scene.Height));
  raster::Render(&img, w.rt->scene);
  auto [x, y] = w.drawn(*b);
  // Half way in time p = 0.875, so B's corner is at (195, 107.5) and the sampled pixel, 50 further
  // in, is near the middle of the 100 x 100 card, far from its rounded corners.
  const uint8_t* centre = img.At(static_cast<int>(x + 50), static_cast<int>(y + 50));
  EXPECT_GT(centre[3], 200) << "painted once, by the overlay, after its layer";
}

TEST(Flight, ACardDrawnThroughItsOwnLayerIsPaintedWhenLifted) {
  flightWindow w;
  piece b = pieceB(flying(7));
  b.cached = true;
  w.pieces = {pieceA(flying(7))};
  w.frame();
  w.frame();
  w.pieces = {b};
  w.frame();
  // Late in the flight, where the old element's copy has faded out.
  w.frame(milliseconds(140));
  // At x = 0.7 the flight is at p = 0.973, past the 0.95 where the copy vanishes, so an opaque
  // pixel has to come from B's kept layer and cannot be A's copy showing through.
  node* n = w.at(2);
  ASSERT_TRUE(n->lift);
  auto [x, y] = w.drawn(*n);
  EXPECT_GT(alphaAt(w, x + 60, y + 60), 200);
}

// The same element grows from 100 x 100 to 300 x 200 without a match key. It is laid out at the
// final size at once and the transform makes up the difference: at p = 0.875 the scales are 275 /
// 300 = 0.917 and 187.5 / 200 = 0.9375.
TEST(Flight, ALayoutTransitionWithScaledContentScalesInsteadOfLayingOut) {
  flightWindow w;
  ElementTransition scaled{.ScaleContent = true};
  w.pieces = {{.key = 1, .x = 20, .y = 20, .t = scaled}};
  w.frame();
  w.frame();
  w.pieces = {{.key = 1, .x = 20, .y = 20, .w = 300, .h = 200, .t = scaled}};
  w.frame();
  w.frame(milliseconds(100));
  float p = eased(0.5f);
  node* n = w.at(1);
  EXPECT_EQ(std::make_pair(n->w, n->h), std::make_pair(300.0f, 200.0f));
  EXPECT_NEAR(n->rare().transform.m.A, (100 + 200 * p) / 300, 1e-5);
  EXPECT_NEAR(n->rare().transform.m.D, (100 + 100 * p) / 200, 1e-5);
  EXPECT_NEAR(w.drawn(*n).first, 20, 1e-3);
}

TEST(Flight, TheFirstOfTwoElementsWithANewKeyOwnsItAndNeitherFlies) {
  flightWindow w;
  // A frame with an unrelated element comes first, so key 7 has no record when B and its rival
  // both bring it in the same frame.
  w.pieces = {{.key = 3}};
  w.frame();
  piece c = pieceB(flying(7));
  c.key = 4;
  c.x = 20;
  w.pieces = {pieceB(flying(7)), c};
  w.frame();
  w.frame();
  const matches& m = w.manager();
  ASSERT_EQ(m.matched.count(Key(7)), 1u);
  // Elements are compared by id, since node pointers hold only for the frame that built them while
  // the id carries over.
  EXPECT_EQ(m.matched.at(Key(7))->id, w.at(2)->id);
  EXPECT_TRUE(m.flights.empty());
  EXPECT_FALSE(w.at(2)->lift || w.at(4)->lift);
}

TEST(Flight, AnOldElementStillPresentTravelsAlongAndReturnsHome) {
  flightWindow w;
  w.pieces = {pieceA(flying(7))};
  w.frame();
  w.pieces = {pieceA(flying(7)), pieceB(flying(7))};
  w.frame();
  w.frame(milliseconds(100));
  float p = eased(100.0f / 200);
  node* a = w.at(1);
  node* b = w.at(2);
  EXPECT_TRUE(a->lift && b->lift);
  EXPECT_TRUE(w.copies().empty()) << "A itself is the source";
  EXPECT_NEAR(w.drawn(*a).first, 20 + 200 * p, 1e-3);
  // No clamp is needed here: p = 0.875 lies between 0.5 and 0.95, which leaves A at 1 - 0.375 /
  // 0.45 = 0.167, the same fade a copy would get.
  EXPECT_NEAR(opacityOf(a), 1 - (p - 0.5f) / 0.45f, 1e-4);
  EXPECT_NEAR(w.drawn(*b).first, 20 + 200 * p, 1e-3);

  // 100 + 120 = 220 ms is past the end of the flight. A is still in the view and must drop
  // everything the flight put on it: lift, offset and faded opacity.
  w.frame(milliseconds(120));
  // Fetched again because the frame just run has rebuilt the nodes; b above is stale for the same
  // reason and is looked up anew below.
  a = w.at(1);
  EXPECT_FALSE(a->lift);
  EXPECT_EQ(std::make_pair(a->x, a->y), std::make_pair(20.0f, 20.0f));
  EXPECT_EQ(opacityOf(a), 1);
  EXPECT_TRUE(w.manager().flights.empty());
  EXPECT_EQ(w.manager().matched.at(Key(7))->id, w.at(2)->id) << "B keeps the key";
}

TEST(Flight, AFlightContinuesOnItsCopyInsideTheParentsExitGhost) {
  flightWindow w;
  w.pieces = {pieceA(flying(7))};
  w.frame();
  piece parent{
      .key = 10, .x = 200, .y = 100, .w = 150, .h = 150, .t = ElementTransition{.Exit = Motion{}}};
  parent.children = {{.key = 2, .bg = kMatchRed, .t = flying(7)}};
  w.pieces = {parent};
  w.frame();
  w.frame(milliseconds(50));
  w.pieces = {};
  w.frame();
  // The flight has now run 50 + 16 + 34 = 100 ms, half its length, although its destination left
  // the view after 50 ms. The 16 is the default step of the frame before.
  w.frame(milliseconds(34));

  node* ghost = nullptr;
  for (node* c = w.rt->c.root->first; c != nullptr; c = c->next)
    if (c->leaving != 0 && c->first != nullptr) ghost = c;
  ASSERT_NE(ghost, nullptr);
  node* copy = ghost->first;
  float p = eased(100.0f / 200);
  float fade = opacityOf(ghost);
  EXPECT_LT(fade, 1) << "the parent's exit fades";
  EXPECT_TRUE(copy->lift);
  // B sits at its parent's left edge, so the flight goes from 20 to 200 and stands at 20 + 180 *
  // 0.875 = 177.5. The copy is drawn there even though it hangs inside a ghost at 200.
  EXPECT_NEAR(w.drawn(*copy).first, 20 + (200 - 20) * p, 1e-3);
  EXPECT_NEAR(opacityOf(copy), fade, 1e-4) << "B is opaque after half way, times the fade";
  ASSERT_EQ(w.manager().flights.size(), 1u);

  // At 210 ms the flight is over, while the exit, begun at 66 ms, is 144 ms in. The two end
  // independently, so the ghost's child has to settle into B's final look on its own.
  w.frame(milliseconds(110));
  ASSERT_NE(ghost->parent, nullptr) << "the exit still runs";
  EXPECT_TRUE(w.manager().flights.empty());
  EXPECT_FALSE(copy->lift);
  EXPECT_EQ(copy->opacity, 1) << "the copy shows the destination's look";
  EXPECT_EQ(copy->radius[0], 0);
}

TEST(Flight, AnInterruptedFlightResumesFromItsCurrentBoxAndLook) {
  flightWindow w;
  replaceAByB(w, flying(7), flying(7));
  w.frame(milliseconds(100));
  float p = eased(0.5f);
  // Taken by value, because the record under key 7 goes on to describe the next flight as soon as
  // C appears.
  matchBox was = w.manager().matched.at(Key(7))->box;
  EXPECT_NEAR(was.x, 20 + 200 * p, 1e-3);

  w.pieces = {{.key = 3, .x = 20, .y = 200, .bg = kMatchBlue, .radius = 4, .t = flying(7)}};
  w.frame();
  node* c = w.at(3);
  EXPECT_TRUE(c->lift);
  auto [cx, cy] = w.drawn(*c);
  // C starts from the box of the last frame shown, (195, 107.5), and not from where B would have
  // been 16 ms later, so nothing jumps on screen.
  EXPECT_NEAR(cx, was.x, 1e-3);
  EXPECT_NEAR(cy, was.y, 1e-3);
  EXPECT_NEAR(c->radius[0], 20 * p, 1e-3) << "from the look B showed";
  ASSERT_EQ(w.copies().size(), 1u) << "B's copy travels along";
}

TEST(Flight, ScaledContentKeepsItsLayoutAndItsCorners) {
  flightWindow w;
  ElementTransition scaled = flying(7, {.ScaleContent = true});
  w.pieces = {{.key = 1, .x = 20, .y = 20, .bg = kMatchBlue, .radius = 8, .t = scaled}};
  w.frame();
  w.frame();
  w.pieces = {
      {.key = 2, .x = 60, .y = 60, .w = 300, .h = 200, .bg = kMatchRed, .radius = 8, .t = scaled}};
  w.frame();
  w.frame(milliseconds(100));
  float p = eased(0.5f);
  float W = 100 + 200 * p, H = 100 + 100 * p;
  node* b = w.at(2);
  EXPECT_EQ(std::make_pair(b->w, b->h), std::make_pair(300.0f, 200.0f));
  EXPECT_NEAR(b->rare().transform.m.A, W / 300, 1e-5);
  EXPECT_NEAR(b->rare().transform.m.D, H / 200, 1e-5);
  // The transform scales the corners too, so the radius is divided by the mean of both scales to
  // look about 8 on screen: 16 / (0.917 + 0.9375) = 8.63.
  EXPECT_NEAR(b->radius[0], 8 * 2 / (W / 300 + H / 200), 1e-4);
  EXPECT_NEAR(w.drawn(*b).first, 20 + 40 * p, 1e-3) << "the top-left corner stays in place";
}

TEST(Flight, MorphingTextsFlyWithoutACopy) {
  for (bool stays : {false, true}) {
    SCOPED_TRACE(stays ? "A stays" : "A goes");
    flightWindow w;
    piece a{.key = 1,
            .x = 20,
            .y = 20,
            .w = 100,
            .h = 30,
            .text = "cat",
            .morph = true,
            .t = flying(7)};
    piece b{.key = 2,
            .x = 200,
            .y = 150,
            .w = 100,
            .h = 30,
            .text = "cart",
            .morph = true,
            .t = flying(7)};
    w.pieces = {a};
    w.frame();
    w.frame();
    w.pieces = {b};
    // A goes in front of B, so the old text is built first and both carry key 7 in the same frame.
    if (stays) w.pieces.insert(w.pieces.begin(), a);
    w.frame();
    // The first frame with B starts the morph and this one gives it 16 ms to move, without which
    // its progress could not be above 0.
    w.frame();
    node* bn = w.at(2);
    EXPECT_TRUE(w.copies().empty());
    EXPECT_TRUE(bn->lift);
    ASSERT_NE(bn->st->crec, nullptr);
    const contentRec& C = *bn->st->crec;
    EXPECT_EQ(C.oldText, "cat");
    ASSERT_NE(C.morph, nullptr);
    EXPECT_EQ(C.morph->toFrame, w.rt->frame);
    EXPECT_GT(C.k.value, 0) << "the morph runs with the flight";
    if (stays) {
      EXPECT_NE(w.at(1)->flags & kFlagInvisible, 0u) << "the old text is not shown";
    }
  }
}

TEST(Flight, AMorphChangedBackReversesAndAThirdTextStartsFromFrozenGlyphs) {
  for (const char* third : {"cat", "dog"}) {
    SCOPED_TRACE(third);
    flightWindow w;
    w.pieces = {{.key = 1, .w = 100, .h = 30, .text = "cat", .morph = true, .t = flying(7)}};
    w.frame();
    w.frame();
    w.pieces = {
        {.key = 2, .x = 200, .w = 100, .h = 30, .text = "cart", .morph = true, .t = flying(7)}};
    w.frame();
    w.frame(milliseconds(50));
    w.frame(milliseconds(50));
    // Copied out as a number, since the record belongs to B and B is gone after the next frame.
    double was = w.at(2)->st->crec->k.value;
    ASSERT_GT(was, 0);
    ASSERT_LT(was, 1);

    w.pieces = {
        {.key = 3, .y = 100, .w = 100, .h = 30, .text = third, .morph = true, .t = flying(7)}};
    w.frame();
    const contentRec& C = *w.at(3)->st->crec;
    ASSERT_NE(C.morph, nullptr);
    // Compared as strings, because == on two character pointers would compare addresses. Going
    // back to "cat" runs the same morph the other way: had it stood at 0.6, it would go on from
    // 0.4. "dog" is neither end of it and needs a new morph from 0.
    if (std::string(third) == "cat") {
      EXPECT_NEAR(C.k.value, 1 - was, 1e-9) << "from where the morph stood";
      EXPECT_FALSE(C.morph->snapped);
    } else {
      EXPECT_EQ(C.k.value, 0);
      EXPECT_TRUE(C.morph->snapped) << "the in-between glyphs, without old backgrounds";
      EXPECT_FALSE(C.morph->from.empty());
    }
  }
}

TEST(Flight, RecordsAreRecycledAndNothingIsLeftAfterTheKeysGo) {
  flightWindow w;
  // Each frame brings a new key on the same element: 100, then 101, then 102. When 102 arrives,
  // 100 has been unused for a whole frame and gives up its record, which leaves 101 and 102.
  for (int k = 0; k < 3; k++) {
    w.pieces = {{.key = 1, .t = flying(100 + k)}};
    w.frame();
  }
  const matches& m = w.manager();
  EXPECT_EQ(m.matched.size(), 2u) << "the previous frame's key lives one frame more";
  EXPECT_EQ(m.spare.size(), 0u) << "the third key took the first one's record";
  w.pieces = {};
  // Two empty frames are needed, because 102 was still carried in the last one and lives on
  // through the first.
  w.frame();
  w.frame();
  EXPECT_TRUE(m.matched.empty());
  EXPECT_EQ(m.spare.size(), 2u);
  w.pieces = {{.key = 1, .t = flying(200)}};
  w.frame();
  EXPECT_EQ(m.spare.size(), 1u) << "a new key takes a spare record";
}

}  // namespace
}  // namespace orvo::ui
