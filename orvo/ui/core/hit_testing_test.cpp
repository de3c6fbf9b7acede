// Hit testing through transforms and clips, with trees laid out and
// committed by real frames.

#include <gtest/gtest.h>

#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/paint/transform.h"

namespace orvo::ui {
namespace {

class HitTest : public frametest::frameFixture {
 protected:
  const state& stateOf(uint64_t id) { return *rt->states.at(id); }
  bool hits(uint64_t id, float px, float py) {
    const state& st = stateOf(id);
    return contains(*rt, st, {st.x, st.y, st.w, st.h}, px, py);
  }
};

TEST_F(HitTest, TransformsComposeThroughTheTree) {
  uint64_t inner = 0;
  build = [&](context& c) {
    node* outer = box(c)->Height(100)->Translate(50, 0);
    c.Children(outer, [&] {
      node* n = box(c)->Width(20)->Height(20)->Scale(2, 2)->TransformOrigin(0, 0);
      inner = n->id;
    });
  };
  rt->runFrame();
  const state& st = stateOf(inner);
  // The child's box (0, 0, 20, 20) shows at (50, 0, 40, 40).
  EXPECT_EQ(st.world.Bounds({st.x, st.y, st.w, st.h}), (scene::Rect{50, 0, 40, 40}));
  EXPECT_TRUE(hits(inner, 50, 0));
  EXPECT_TRUE(hits(inner, 89, 39));
  EXPECT_FALSE(hits(inner, 90, 10));  // the right edge is outside
  EXPECT_FALSE(hits(inner, 10, 10));  // where the box lies before transforms
  EXPECT_FALSE(hits(inner, 50, -0.5f));
}

TEST_F(HitTest, RotatedElementIsHitThroughItsInverse) {
  uint64_t id = 0;
  build = [&](context& c) { id = box(c)->Width(100)->Height(20)->Transform(Rotation(90))->id; };
  rt->runFrame();
  // Rotated about its centre (50, 10): it now spans x 40..60, y -40..60.
  EXPECT_TRUE(hits(id, 50, 50));
  EXPECT_FALSE(hits(id, 80, 10));
  EXPECT_FALSE(hits(id, 50, -10));  // inside the element, outside the window
}

TEST_F(HitTest, ClipsOfAncestorsAndLiftedElements) {
  rt->runFrame();
  auto add = [&](uint64_t id, uint64_t parent) -> state& {
    auto st = std::make_unique<state>();
    st->id = id;
    st->parent = parent;
    state& ref = *st;
    rt->states[id] = std::move(st);
    return ref;
  };
  state& clipper = add(9001, 0);
  clipper.clips = true;
  clipper.clipRect = {0, 0, 100, 100};
  clipper.clipRadii = {40, 40, 40, 40};
  state& mid = add(9002, 9001);
  state& leaf = add(9003, 9002);
  leaf.w = leaf.h = 200;
  (void)mid;
  EXPECT_TRUE(hits(9003, 50, 50));
  EXPECT_FALSE(hits(9003, 2, 2));     // cut off by the rounded corner
  EXPECT_FALSE(hits(9003, 150, 50));  // outside the clip rectangle
  leaf.lifted = true;
  EXPECT_TRUE(hits(9003, 2, 2));
  EXPECT_TRUE(hits(9003, 150, 50));
  leaf.lifted = false;
  // The leaf's own rounded clip and hit callback narrow it further.
  leaf.selfClips = true;
  leaf.selfClip = {0, 0, 100, 100};
  leaf.selfRadius = 40;
  EXPECT_FALSE(hits(9003, 95, 95));
  leaf.selfClips = false;
  leaf.hitFn = [](float x, float, scene::Rect) { return x < 30; };
  EXPECT_TRUE(hits(9003, 29, 50));
  EXPECT_FALSE(hits(9003, 31, 50));
  leaf.hitFn = nullptr;
  // A world transform that cannot be inverted cannot be hit.
  leaf.world = scene::Affine{0, 0, 0, 0, 0, 0, 0, 0, true};
  EXPECT_FALSE(hits(9003, 50, 50));
}

}  // namespace
}  // namespace orvo::ui
