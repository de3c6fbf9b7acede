#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/effect_layer.h"
#include "orvo/ui/paint/opacity_group.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/transform.h"

namespace orvo::ui {
namespace {

// Fills the optional stages with recorders for one test and restores the
// process's slots afterwards.
class PaintStages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The setters below fill the real slots on their first use; fill them
    // now, so that they do not replace the recorders.
    linkGroups();
    installEffects();
    saved_ = stages();
    h.rt.steps.transformAt = transformAt;
  }
  void TearDown() override { stages() = saved_; }
  void frame() {
    h.layout();
    h.rt.commit(h.c.root, 400, 300);
    paint(h.rt, h.c.root, 400, 300, 1);
  }
  layoutHarness h;
  std::vector<std::string> calls;

 private:
  paintStages saved_;
};

TEST_F(PaintStages, OpacityGroupsWrapFadedSubtrees) {
  stages().groupBegin = [&](Painter& p, node& e, groupMark& mark) {
    calls.push_back("begin " + e.extra().label);
    mark.ops = p.s->Ops.size();
    return e.extra().label != "cached";  // a cached group is drawn from its layer
  };
  stages().groupEnd = [&](Painter& p, node& e, const groupMark& mark) {
    calls.push_back("end " + e.extra().label + " " + std::to_string(p.s->Ops.size() - mark.ops));
  };
  h.begin(400, 300);
  auto faded = [&](const char* name, float opacity) {
    node* n = h.box()->Height(20)->Background(Color{255, 0, 0, 255})->Opacity(opacity)->Label(name);
    h.children(n, [&] { h.box()->Height(10)->Background(Color{0, 0, 255, 255}); });
  };
  faded("faded", 0.5f);
  faded("cached", 0.5f);
  faded("opaque", 1);
  h.box()->Height(20)->Background(Color{0, 255, 0, 255})->Opacity(0.5f)->Label("childless");
  frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"begin faded", "end faded 2", "begin cached"}));
  // Nothing of the cached group was painted flat.
  EXPECT_EQ(h.rt.scene.Ops.size(), 2u + 2u + 1u);
}

TEST_F(PaintStages, EffectLayersAndZOrderTakeOver) {
  stages().paintEffect = [&](Painter&, node& e) { return e.extra().label == "effect"; };
  stages().paintByZ = [&](Painter&, node& e) { calls.push_back("z " + e.extra().label); };
  h.begin(400, 300);
  node* layered = h.box()->Height(20)->Background(Color{255, 0, 0, 255})->Label("effect");
  h.children(layered, [&] { h.box()->Height(10)->Background(Color{0, 0, 255, 255}); });
  node* stacked = h.box()->Height(20)->Label("stack");
  stacked->zOrder = true;
  h.children(stacked, [&] { h.box()->Height(10)->Background(Color{0, 255, 0, 255}); });
  frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"z stack"}));
  EXPECT_TRUE(h.rt.scene.Ops.empty());  // both subtrees were left to their stages
}

}  // namespace
}  // namespace orvo::ui
