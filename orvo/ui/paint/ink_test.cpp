#include <gtest/gtest.h>

#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/transform.h"

namespace orvo::ui {
namespace {

class Ink : public ::testing::Test {
 protected:
  void SetUp() override {
    h.rt.steps.transformAt = transformAt;
    h.begin(400, 300);
  }
  void commitAndPaint() {
    h.layout();
    h.rt.commit(h.c.root, 400, 300);
    h.rt.culled = 0;
    paint(h.rt, h.c.root, 400, 300, 1);
  }
  layoutHarness h;
};

TEST_F(Ink, CoversShadowsTheFocusRingAndChildren) {
  node* parent = h.box()->Width(20)->Height(20)->Margin({10, 0, 0, 10});
  parent->Shadow(2, -3, 4, 1, Color{0, 0, 0, 80});
  node* child = nullptr;
  h.children(parent, [&] { child = h.box()->Width(100)->Height(5); });
  h.rt.paintLook.FocusRingOffset = 2;
  commitAndPaint();
  // Child: no shadow; ring = offset 2 + width 2 + 1 = 5.
  EXPECT_EQ(child->ink, (std::array<float, 4>{5, 5, 115, 20}));
  // Parent: shadow reach 2 + 3 + 4 + 1 = 10, plus the ring's 5, unioned
  // with the child's wider ink.
  EXPECT_EQ(parent->ink, (std::array<float, 4>{-5, -5, 115, 45}));
  EXPECT_FALSE(parent->noCull);
}

// A row far out of a clipping panel is skipped by its ink alone, unless
// something in its subtree paints beyond its box.
TEST_F(Ink, SubtreesOutsideTheClipAreCulledUnlessUntrusted) {
  struct rowCase {
    const char* name;
    void (*mark)(node*);
    uint64_t culled;
  };
  const rowCase cases[] = {
      {"plain", [](node*) {}, 1},
      {"blurred", [](node* n) { n->Blur(2); }, 0},
      {"debug overlay", [](node* n) { n->Debug(); }, 0},
  };
  for (const rowCase& c : cases) {
    SCOPED_TRACE(c.name);
    h.begin(400, 300);
    node* panel = h.box()->Width(100)->Height(50)->ClipY();
    node* inner = nullptr;
    h.children(panel, [&] {
      h.box()->Height(500);
      node* far = h.box()->Height(20)->Background(Color{255, 0, 0, 255});
      h.children(far, [&] { inner = h.box()->Height(10)->Background(Color{0, 255, 0, 255}); });
    });
    c.mark(inner);
    commitAndPaint();
    EXPECT_EQ(h.rt.culled, c.culled);
  }
}

TEST_F(Ink, StaleInkTurnsCullingOff) {
  node* panel = h.box()->Width(100)->Height(50)->ClipY();
  h.children(panel, [&] {
    h.box()->Height(500);
    h.box()->Height(20);
  });
  h.layout();
  h.rt.commit(h.c.root, 400, 300);
  h.rt.inkStale = true;  // a pose moved elements after the commit
  paint(h.rt, h.c.root, 400, 300, 1);
  EXPECT_EQ(h.rt.culled, 0u);
  h.rt.inkStale = false;
  paint(h.rt, h.c.root, 400, 300, 1);
  EXPECT_EQ(h.rt.culled, 1u);
}

}  // namespace
}  // namespace orvo::ui
