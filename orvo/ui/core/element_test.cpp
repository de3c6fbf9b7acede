/*
 * Runs real frames through the fixture's build callback, then uses handles after the pass, window
 * or engine they came from is over. A test sets build before runFrame, and results leave the
 * callback through captured locals. Setting rt->consumed inside build forces a second pass, which
 * is how two generations meet within one frame.
 */
#include "orvo/ui/core/element.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {
namespace {

class ElementTest : public frametest::frameFixture {};

TEST_F(ElementTest, AnElementFromAnEarlierPassIsStaleEvenInTheSameFrame) {
  Element kept;
  bool childBuilt = false;
  std::vector<bool> valid;
  build = [&](context& c) {
    node* n = c.newElement(Kind::kBox);
    if (rt->pass == 0) {
      kept = Element::of(n);
      valid.push_back(kept.Valid());
      // buildPass clears this flag before the view runs, so setting it here lasts until runPasses
      // checks it and builds again. The second pass leaves it clear, which ends the loop.
      rt->consumed = true;
      return;
    }
    valid.push_back(kept.Valid());
    kept.Children([&] { childBuilt = true; });
    EXPECT_EQ(kept.node(), nullptr);
  };
  rt->runFrame();
  EXPECT_EQ(valid, (std::vector<bool>{true, false}));
  EXPECT_FALSE(childBuilt);
  EXPECT_FALSE(kept.Valid());  // between frames
}

TEST_F(ElementTest, AnElementOfAClosedWindowDoesNothing) {
  Element kept;
  build = [&](context& c) { kept = Element::of(c.newElement(Kind::kBox)); };
  rt->runFrame();
  // Outside a frame close acts at once and clears the owner's engine pointer; during a frame it
  // would only set closing.
  rt->close();
  EXPECT_FALSE(kept.Valid());
  kept.Key(Key(3)).Children([] { FAIL(); });
  EXPECT_FALSE(Element().Valid());
}

TEST_F(ElementTest, AnElementKeptPastItsEngineDoesNothing) {
  // An engine dropped without close (a harness, a window torn down early):
  // the handle must not reach the freed engine.
  Element kept;
  build = [&](context& c) { kept = Element::of(c.newElement(Kind::kBox)); };
  rt->runFrame();
  Element copy = kept;
  // Here the destructor, not close, clears the owner's pointer. Both handles go dead together yet
  // still compare equal.
  rt.reset();
  EXPECT_FALSE(kept.Valid());
  EXPECT_FALSE(copy.Width(10).Valid());
  kept.Children([] { FAIL(); });
  EXPECT_TRUE(kept == copy);
}

TEST_F(ElementTest, TheGenerationWrapRetiresEveryEarlierHandle) {
  Element before, after;
  build = [&](context& c) {
    node* n = c.newElement(Kind::kBox);
    if (rt->pass == 0) {
      before = Element::of(n);
      rt->consumed = true;
    } else {
      after = Element::of(n);
      EXPECT_EQ(after.gen(), 0u);
      EXPECT_FALSE(before.Valid());
      EXPECT_TRUE(after.Valid());
    }
  };
  rt->epoch = 0xFFFFFFFEull;  // pass 0 takes generation 0xFFFFFFFF, pass 1 wraps to 0
  rt->runFrame();
  // The count is the last pass index plus one, so 2 proves that both branches above ran.
  EXPECT_EQ(rt->passes, 2);
  EXPECT_NE(after.gen(), before.gen());
}

TEST_F(ElementTest, ElementKeyRekeysAPlainElementAndStopsOnAWidget) {
  uint64_t id = 0;
  build = [&](context& c) {
    node* n = c.newElement(Kind::kBox);
    // Key changes the id of the node that already exists, so n->id has to be read after this call.
    Element::of(n).Key(Key("named"));
    id = n->id;
  };
  rt->runFrame();
  EXPECT_EQ(id, keyedId(kRootId, Key("named")));
  build = [&](context& c) {
    node* n = c.newElement(Kind::kBox);
    // The widget name is what sets this node apart from the one in the first frame, where the same
    // Key call succeeds.
    n->moreExtra().widget = "Select";
    Element::of(n).Key(Key("named"));
  };
  EXPECT_DEATH(
      rt->runFrame(),
      "ui: Key on a Select, whose state was initialized: use Context.Key before construction");
}

TEST_F(ElementTest, ContextKeyKeysOnlyTheNextElementAndNothingOutsideAFrame) {
  Context ctx = rt->publicContext;
  ctx.Key(Key(9));  // outside a frame: no effect
  std::vector<uint64_t> ids;
  build = [&](context& c) {
    makeContext(&c).Key(Key(7));
    // The first element uses up the pending key; the second gets an id from its position, 1, and
    // its kind.
    ids.push_back(c.newElement(Kind::kBox)->id);
    ids.push_back(c.newElement(Kind::kBox)->id);
  };
  rt->runFrame();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], keyedId(kRootId, Key(7)));
  EXPECT_EQ(ids[1], childId(kRootId, 1, Kind::kBox));
}

TEST_F(ElementTest, ContextIsValidOnlyInsideAFrameOfAnOpenWindow) {
  Context ctx = rt->publicContext;
  bool inside = false;
  build = [&](context& c) { inside = makeContext(&c).Valid(); };
  rt->runFrame();
  EXPECT_TRUE(inside);
  // Starts as true so that only the answer from the thread can satisfy the check below.
  bool fromTask = true;
  std::thread task([&] { fromTask = ctx.Valid(); });
  task.join();
  EXPECT_FALSE(fromTask);
  // Invalidation depends on the host in the link, not on the engine: close clears only link->rt,
  // so the count still rises to 2, while the destructor clears windowHost as well and the last
  // call changes nothing.
  ctx.Invalidate();
  EXPECT_EQ(host.invalidations, 1);
  rt->close();
  ctx.Invalidate();  // a closed window may still be redrawn until it is gone
  EXPECT_EQ(host.invalidations, 2);
  EXPECT_FALSE(ctx.Valid());
  rt.reset();
  ctx.Invalidate();
  EXPECT_EQ(host.invalidations, 2);
  EXPECT_FALSE(makeContext(nullptr).Valid());
}

}  // namespace
}  // namespace orvo::ui
